// Helpers for the indexed-table and work-area tests: small tables written by the table writer, indexes
// made for them, walks in index order, and tables and indexes that record what happens to them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "lists/sort_spill.h"
#include "support/temp_dir.h"
#include "util/text.h"
#include "writer/dbf_writer.h"

namespace itest {

// Index builds create the paged lists' spill file; it is closed and erased before the program's static
// objects go (the program itself does it in an exit hook).
class SpillFileCleanup : public ::testing::Environment {
 public:
  void TearDown() override { dbf::releaseSpillFile(); }
};
inline const bool kSpillFileCleanupRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new SpillFileCleanup);
  return true;
}();

using dbf::writer::FieldSpec;

// The staff table most tests use: ID N(6), NAME C(12), CITY C(10), SALARY N(9,2), HIRED D, ACTIVE L.
inline std::vector<FieldSpec> staffFields() {
  return {{"ID", 'N', 6, 0},     {"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0},
          {"SALARY", 'N', 9, 2}, {"HIRED", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}};
}

struct Staff {
  std::string name, city, salary, hired;
};

inline std::vector<Staff> someStaff() {
  return {
      {"MILLER", "BERN", "1200.50", "19990101"}, {"ADAMS", "ZUG", "-300.00", "20000229"},
      {"BAKER", "BASEL", "", ""},                {"ADAMS", "AARAU", "85000.00", "19850615"},
      {"YOUNG", "BERN", "-1200.75", "20231231"}, {"CLARK", "CHUR", "0.00", "19000101"},
      {"ADAMS", "BERN", "42.00", "20100310"},
  };
}

// Writes <dir>/<name>.DBF with the staff records (ids from 1); answers the name to open it by.
inline std::string writeStaffTable(const dbftest::TempDir& dir, const std::string& name,
                                   const std::vector<Staff>& staff = someStaff(), uint8_t version = 0x03) {
  dbf::writer::TableOptions options;
  options.version = version;
  std::vector<dbf::writer::RecordSpec> records;
  int id = 0;
  for (const Staff& s : staff)
    records.push_back({{std::to_string(++id), s.name, s.city, s.salary, s.hired, "T"}, false});
  dbf::writer::writeDbfFile(dir.file(name + ".DBF"), staffFields(), records, options);
  return dir.file(name);
}

// Makes an index for `expression` beside the table (through createIndex); answers its name.
inline std::string makeIndex(dbf::IndexedTable& table, const dbftest::TempDir& dir, const std::string& name,
                             const std::string& expression) {
  dbf::createIndex(table, dir.file(name), expression);
  return dir.file(name);
}

// Record numbers in the table's current order: goTo(-3), then skip(1) until eof.
inline std::vector<int32_t> recordsInOrder(dbf::IndexedTable& table) {
  std::vector<int32_t> order;
  for (table.goTo(dbf::kMoveFirst); !table.eof && !table.bof; table.skip(1)) order.push_back(table.recNo);
  return order;
}

inline std::vector<int32_t> recordsBackwards(dbf::IndexedTable& table) {
  std::vector<int32_t> order;
  for (table.goTo(dbf::kMoveLast); !table.eof && !table.bof; table.skip(-1)) order.push_back(table.recNo);
  return order;
}

// Every entry of an index in key order: (key bytes, record number).
inline std::vector<std::pair<std::string, int32_t>> entries(dbf::NdxIndex& index) {
  std::vector<std::pair<std::string, int32_t>> list;
  for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0; r = index.skipKey(dbf::kSkipNext))
    list.emplace_back(index.currentKey, r);
  return list;
}

inline void expectConsistent(dbf::IndexedTable& table, dbf::TableIndex& index) {
  dbf::IndexCheckResult result = dbf::checkIndex(table, index);
  EXPECT_TRUE(result.ok()) << index.fileName << ": " << result.problem;
}

inline void expectAllConsistent(dbf::IndexedTable& table) {
  for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
    if (dbf::TableIndex* index = table.indexAt(slot)) expectConsistent(table, *index);
  }
}

// A table whose error() records the report and returns, as a replaced error operation may.
class RecordingTable : public dbf::IndexedTable {
 public:
  using IndexedTable::IndexedTable;
  void error(int code, int info) override { errors.emplace_back(code, info); }
  std::vector<std::pair<int, int>> errors;
};

// An index that counts the pages it reads and writes (after opening).
class CountingIndex : public dbf::TableIndex {
 public:
  using TableIndex::TableIndex;
  void readBlock(int64_t offset, void* buffer, int64_t count) override {
    ++reads;
    TableIndex::readBlock(offset, buffer, count);
  }
  void writeBlock(int64_t offset, const void* buffer, int64_t count) override {
    ++writes;
    TableIndex::writeBlock(offset, buffer, count);
  }
  int reads = 0;
  int writes = 0;
};

}  // namespace itest
