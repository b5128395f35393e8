// Record form tests: an in-memory console, the date and work-area layers as the program starts them
// (four-digit years), and small tables written by the table writer into a scratch directory and opened
// in work area 1.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/record_form.h"
#include "areas/work_areas.h"
#include "lists/sort_spill.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "util/dates.h"
#include "writer/dbf_writer.h"
#include "util/text.h"
#include "writer/dbt_writer.h"

namespace dbf {

namespace key = platform::key;
using platform::KeyStroke;
using writer::FieldSpec;

class FormTest : public ::testing::Test {
 protected:
  FormTest() : use_(con_) {
    testing_hooks::setSpillDirectories(dir_.path(), dir_.path());
    initDateSettings();
    setCenturyOn(true);
    areas::initWorkAreas();
    areas::selectArea(1);
  }
  ~FormTest() override {
    areas::closeAll();
    resetDateSettings();
    releaseSpillFile();
    testing_hooks::setSpillDirectories("", "");
  }

  // Writes <dir>/<name>.DBF (and, for a memo table, <name>.DBT holding `memos`, whose blocks the
  // records' memo fields name as "#1", "#2"... in their values) and opens it in area 1.
  std::string openTable(const std::vector<FieldSpec>& fields, std::vector<writer::RecordSpec> records,
                        uint8_t version = 0x03, const std::vector<std::string>& memos = {},
                        const std::string& name = "T") {
    if (version == 0x83 || version == 0x8B) {
      const auto layout = static_cast<writer::DbtLayout>(version);
      const auto blocks = writer::writeDbtFile(dir_.file(name + ".DBT"), layout, memos);
      for (auto& record : records)
        for (std::string& value : record.values)
          if (value.size() > 1 && value[0] == '#')
            value = writer::memoFieldText(blocks[static_cast<size_t>(std::stoi(value.substr(1)) - 1)]);
    }
    writer::TableOptions options;
    options.version = version;
    writer::writeDbfFile(dir_.file(name + ".DBF"), fields, records, options);
    table_ = dir_.file(name);
    areas::useTable(table_);
    return table_;
  }

  static std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string dbfBytes() const { return fileBytes(table_ + ".DBF"); }
  std::string dbtBytes() const { return fileBytes(table_ + ".DBT"); }

  // The stored bytes of record n as the file holds them (deletion mark first).
  std::string storedRecord(int32_t n) const {
    AreaTable& t = areas::currentTable();
    return dbfBytes().substr(static_cast<size_t>(t.recordOffset(n)), t.recordSize);
  }
  // The record buffer, deletion mark first.
  static std::string bufferBytes() {
    AreaTable& t = areas::currentTable();
    return std::string(t.recordBuffer.begin(), t.recordBuffer.begin() + t.recordSize);
  }

  void keys(std::initializer_list<KeyStroke> strokes) { con_.pushKeys(strokes); }
  void type(const std::string& text) { con_.typeText(text); }

  // Runs the form on record n; answers whether it ended asking to move on (outcome_ says more).
  bool runOn(int32_t n, RecordForm::Mode mode = RecordForm::Mode::kEdit) {
    areas::goTo(n);
    return runForm(mode);
  }
  // Runs the form on the current record.
  bool runForm(RecordForm::Mode mode = RecordForm::Mode::kEdit) {
    outcome_ = form_.run(mode);
    return outcome_.moveOn;
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  RecordForm form_;
  RecordForm::Outcome outcome_;
  std::string table_;
};

}  // namespace dbf
