// Helpers for the Browse tests: tables written by the table writer, indexes made for them, and a fixture
// that starts the layers as the program does (four-digit years), opens a table in work area 1 and draws
// on the in-memory console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/work_areas.h"
#include "base/data_file.h"
#include "index/index_maintenance.h"
#include "index/indexed_table_support.h"
#include "lists/sort_spill.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "util/dates.h"
#include "writer/dbf_writer.h"

namespace browsetest {

using dbf::writer::FieldSpec;
using dbf::writer::RecordSpec;

// People: NAME C(10), AGE N(5), BORN D.
inline std::vector<FieldSpec> peopleFields() { return {{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"BORN", 'D', 8, 0}}; }

// Record r (from 1) of a people table of `count`: names that sort in the opposite order of the records.
inline RecordSpec person(int r, int count) {
  char name[16];
  std::snprintf(name, sizeof name, "P%06d", count + 1 - r);
  char born[16];
  std::snprintf(born, sizeof born, "19%02d%02d%02d", 50 + r % 50, 1 + r % 12, 1 + r % 28);
  return {{name, std::to_string(r), born}, r % 10 == 3};  // records 3, 13, 23 ... are marked deleted
}

class BrowseFixture : public ::testing::Test {
 protected:
  BrowseFixture() : use_(con_) {
    dbf::testing_hooks::setSpillDirectories(dir_.path(), dir_.path());
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    dbf::setCenturyOn(true);
    dbf::areas::initWorkAreas();
    dbf::areas::selectArea(1);
  }
  ~BrowseFixture() override {
    dbf::areas::closeAll();
    dbf::releaseSpillFile();
    dbf::testing_hooks::setSpillDirectories("", "");
    dbf::resetDateSettings();
  }

  // Writes <dir>/<name>.DBF; answers the name to open it by.
  std::string writeTable(const std::string& name, const std::vector<FieldSpec>& fields,
                         const std::vector<RecordSpec>& records) {
    dbf::writer::writeDbfFile(dir_.file(name + ".DBF"), fields, records, {});
    return dir_.file(name);
  }
  std::string writePeople(const std::string& name, int count) {
    std::vector<RecordSpec> records;
    for (int r = 1; r <= count; ++r) records.push_back(person(r, count));
    return writeTable(name, peopleFields(), records);
  }
  // Makes an index for `expression` beside the table; answers its name.
  std::string makeIndex(const std::string& table, const std::string& name, const std::string& expression) {
    dbf::IndexedTable maker(table);
    maker.open();
    dbf::createIndex(maker, dir_.file(name), expression);
    return dir_.file(name);
  }
  // Opens the table in work area 1, with `index` as its master when given.
  static void openInArea(const std::string& table, const std::string& index = "") {
    dbf::areas::useTable(table);
    if (!index.empty()) dbf::areas::setIndex(index);
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
};

}  // namespace browsetest
