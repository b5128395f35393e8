// Helpers for the tests that fail a table's update at every write: a small table with a memo field and
// two indexes, and what every file holds, read afresh by other objects (and the memo file's free chain
// walked by hand), so a test can tell "as before", "as after" and "damaged" apart.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "index/ndx_check.h"
#include "indexed_table_support.h"
#include "memo/memo_test_support.h"
#include "platform/write_faults.h"
#include "support/temp_dir.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

namespace failtest {

// NAME C(10): 25 keys fill a node, so the 25 records of the table fill the root leaf and an insertion
// splits it and adds a root. CITY C(30): 12 keys a node, a tree of two levels, its last leaf far from
// full.
constexpr int kRecords = 25;
constexpr int kNotes = 3;  // field number of NOTES

inline std::string nameOf(int r) { return "N" + std::to_string(100 + 3 * r); }
inline std::string cityOf(int r) { return "CITY" + std::to_string(10 + r % 9); }
inline std::string notesOf(int r) {
  return r % 4 == 0 ? std::string() : "Notes of record " + std::to_string(r) + "\r\n";
}

// Writes T.DBF, T.DBT and the indexes TNAME and TCITY into `dir`.
inline void writeTable(const dbftest::TempDir& dir, uint8_t version) {
  using namespace dbf::writer;
  std::vector<std::string> texts;
  for (int r = 1; r <= kRecords; ++r) texts.push_back(notesOf(r));
  std::vector<uint32_t> blocks =
      writeDbtFile(dir.file("T.DBT"), version == 0x83 ? DbtLayout::kDbase3 : DbtLayout::kDbase4, texts);
  std::vector<RecordSpec> records;
  for (int r = 1; r <= kRecords; ++r)
    records.push_back({{nameOf(r), cityOf(r), memoFieldText(blocks[static_cast<size_t>(r - 1)])}, false});
  TableOptions options;
  options.version = version;
  writeDbfFile(dir.file("T.DBF"), {{"NAME", 'C', 10, 0}, {"CITY", 'C', 30, 0}, {"NOTES", 'M', 10, 0}}, records,
               options);
  dbf::IndexedTable table(dir.file("T"));
  table.open();
  dbf::createIndex(table, dir.file("TNAME"), "NAME");
  dbf::createIndex(table, dir.file("TCITY"), "CITY");
}

inline void copyFiles(const dbftest::TempDir& from, const dbftest::TempDir& to) {
  for (const char* name : {"T.DBF", "T.DBT", "TNAME.NDX", "TCITY.NDX"})
    std::filesystem::copy_file(from.file(name), to.file(name), std::filesystem::copy_options::overwrite_existing);
}

inline std::string indexList(const dbftest::TempDir& dir) { return dir.file("TNAME") + "," + dir.file("TCITY"); }

inline std::string linesText(dbf::StringItemCollection& lines) {
  std::string text;
  for (int i = 0; i < lines.count(); ++i) text += lines.at(i)->text + "\n";
  return text;
}

// Problems of a dBASE IV free chain: a run outside the file, a loop, runs overlapping each other or a
// memo some record names (given as first block and block count).
inline std::vector<std::string> freeChainProblems(const std::string& dbtPath,
                                                  const std::vector<std::pair<uint32_t, uint32_t>>& memos) {
  std::string file = memotest::readFile(dbtPath);
  std::vector<std::string> problems;
  const auto end = static_cast<uint32_t>((file.size() + 511) / 512);
  std::vector<int> owner(end, 0);  // 0 free of claims, 1 a memo, 2 a free run
  for (const auto& [first, count] : memos) {
    for (uint32_t b = first; b < first + count && b < end; ++b) owner[b] = 1;
  }
  uint32_t cur = memotest::get32(file, 0);
  for (uint32_t runs = 0; cur != end; ++runs) {
    if (cur < 1 || cur > end || runs > end) {
      problems.push_back("the chain reaches block " + std::to_string(cur) + " (file of " + std::to_string(end) + ")");
      break;
    }
    uint32_t length = memotest::get32(file, static_cast<size_t>(cur) * 512 + 4);
    if (length < 1 || cur + length > end) {
      problems.push_back("the run at " + std::to_string(cur) + " has length " + std::to_string(length));
      break;
    }
    for (uint32_t b = cur; b < cur + length; ++b) {
      if (owner[b] != 0) problems.push_back("free block " + std::to_string(b) + " is also in use");
      owner[b] = 2;
    }
    cur = memotest::get32(file, static_cast<size_t>(cur) * 512);
  }
  return problems;
}

// What the files hold, read by objects of their own. Records are compared without their memo fields'
// block numbers (a memo saved again may land elsewhere), with the memo's text instead.
struct TableState {
  int32_t headerCount = 0;
  std::vector<std::string> records;  // deletion mark and non-memo fields, then the memo's text
  std::vector<std::multiset<std::pair<std::string, int32_t>>> entries;  // per index
  std::vector<std::string> problems;  // anything unsound found on the way
  bool operator==(const TableState& other) const {
    return headerCount == other.headerCount && records == other.records && entries == other.entries;
  }
};

inline TableState readState(const dbftest::TempDir& dir) {
  TableState state;
  std::string dbf = memotest::readFile(dir.file("T.DBF"));
  state.headerCount = static_cast<int32_t>(memotest::get32(dbf, 4));
  dbf::IndexedTable table(dir.file("T"));
  table.open();
  table.openIndexList(indexList(dir));
  if (state.headerCount != table.countRecords())
    state.problems.push_back("the header counts " + std::to_string(state.headerCount) + " records, the file holds " +
                             std::to_string(table.countRecords()));
  std::vector<std::pair<uint32_t, uint32_t>> memos;
  for (int32_t r = 1; r <= table.countRecords(); ++r) {
    table.goTo(r);
    std::string record(reinterpret_cast<const char*>(table.recordBuffer.data()), 41);  // mark, NAME, CITY
    table.readMemoField("NOTES");
    record += "|" + linesText(*table.memo()->lines);
    if (const dbf::DbtMemo* memo = table.memo(); memo->firstBlock > 0)
      memos.emplace_back(static_cast<uint32_t>(memo->firstBlock), static_cast<uint32_t>(memo->blockCount));
    state.records.push_back(record);
  }
  for (int slot = 1; slot <= 2; ++slot) {
    dbf::TableIndex& index = *table.indexAt(slot);
    dbf::IndexCheckResult check = dbf::checkIndex(table, index);
    if (!check.ok()) state.problems.push_back(index.fileName + ": " + check.problem);
    auto list = itest::entries(index);
    state.entries.emplace_back(list.begin(), list.end());
  }
  if (table.version == 0x8B) {
    for (const std::string& p : freeChainProblems(dir.file("T.DBT"), memos)) state.problems.push_back(p);
  }
  return state;
}

inline std::string describe(const TableState& state) {
  std::string text = "header count " + std::to_string(state.headerCount) + ", " + std::to_string(state.records.size()) +
                     " records";
  for (const std::string& p : state.problems) text += "\n  " + p;
  return text;
}

// Every lock the update took has been released.
inline void expectNoLockHeld(dbf::IndexedTable& table) {
  EXPECT_FALSE(table.locked);
  EXPECT_EQ(table.lockDepth, 0);
  if (table.memo()) {
    EXPECT_FALSE(table.memo()->locked);
  }
  for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
    if (dbf::TableIndex* index = table.indexAt(slot)) {
      EXPECT_FALSE(index->locked) << index->fileName;
    }
  }
}

}  // namespace failtest
