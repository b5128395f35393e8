// Remembered index positions: going back to an entry costs one page read per level (none when the index
// is on it already) and never a walk along a long run of equal keys; an entry that another program's
// update moved is still found; a search that finds nothing leaves the position alone; a rewrite that
// keeps the key reads no index page.
#include <gtest/gtest.h>

#include "index/indexed_table_support.h"
#include "index/ndx_test_support.h"

namespace {

using dbf::IndexedTable;
using dbf::IndexPosition;
using itest::CountingIndex;

constexpr int kRecords = 3000;

class NdxPositionTest : public ::testing::Test {
 protected:
  // Two records in three live in BERN, a run of 2000 equal keys; the others in cities that sort before it.
  void SetUp() override {
    std::vector<itest::Staff> staff;
    for (int i = 0; i < kRecords; ++i)
      staff.push_back({"N" + std::to_string(i), i % 3 ? "BERN" : "A" + std::to_string(i), "1.00", "20200101"});
    tableName = itest::writeStaffTable(dir, "CITIES", staff);
    IndexedTable maker(tableName);
    maker.open();
    indexName = itest::makeIndex(maker, dir, "BYCITY", "CITY");
  }

  // Opens the table with the counted index as its master; answers the index.
  static CountingIndex& openCounted(IndexedTable& table, const std::string& name) {
    table.open();
    auto counted = std::make_unique<CountingIndex>(table, name);
    CountingIndex& index = *counted;
    table.addIndex(std::move(counted));
    index.setFlushMode(dbf::kFlushNever);
    return index;
  }

  dbftest::TempDir dir;
  std::string tableName, indexName;
};

TEST_F(NdxPositionTest, ARememberedPositionComesBackWithOnePageReadPerLevel) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  std::vector<std::pair<IndexPosition, int32_t>> kept;  // a position and the record after it
  std::vector<int32_t> order;
  for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0; r = index.skipKey(dbf::kSkipNext)) {
    order.push_back(r);
    if (!kept.empty() && kept.back().second == 0) kept.back().second = r;
    if (order.size() == 5 || order.size() == 1700 || order.size() == 2600 || order.size() == kRecords)
      kept.emplace_back(index.entryPosition(), 0);
  }
  ASSERT_EQ(order.size(), static_cast<size_t>(kRecords));
  const int depth = index.path().depth();
  ASSERT_GE(depth, 3);

  for (const auto& [position, next] : kept) {
    SCOPED_TRACE(position.recNo);
    index.skipKey(dbf::kSkipFirst);
    index.reads = 0;
    ASSERT_TRUE(index.restorePosition(position));
    EXPECT_LE(index.reads, depth + 1);  // the pages of the path, and the header of a shared file
    EXPECT_EQ(index.currentRecNo, position.recNo);
    index.reads = 0;
    EXPECT_TRUE(index.restorePosition(position));
    EXPECT_EQ(index.reads, 0) << "the index is on the entry already";
    EXPECT_EQ(index.skipKey(dbf::kSkipNext), next);  // the walk goes on from there
  }
}

TEST_F(NdxPositionTest, AnEntryMovedByAnotherProgramIsStillFound) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  int32_t firstBern = index.find("BERN");
  IndexPosition position = index.entryPosition();
  ASSERT_EQ(position.recNo, firstBern);
  int32_t second = index.skipKey(dbf::kSkipNext);

  // Another program files keys just in front of the run: the entry's slot in its leaf moves.
  IndexedTable other(tableName);
  other.open();
  other.openIndexList(indexName);
  for (int i = 0; i < 30; ++i) {
    other.blankRecord();
    other.putField("CITY", "AZZZ");
    other.appendRecord();
  }
  index.skipKey(dbf::kSkipLast);
  ASSERT_TRUE(index.restorePosition(position));
  EXPECT_EQ(index.currentRecNo, firstBern);
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), second);
  itest::expectConsistent(other, *other.master());
}

TEST_F(NdxPositionTest, TheLastEntryOfItsRunIsFoundInOneDescent) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  table.goTo(4);  // record 4 lives in A3
  table.putField("CITY", "BERN");
  table.writeCurrent();  // files it behind the 2000 BERN entries
  index.find("BERN");
  const int depth = index.path().depth();
  const std::pair<int32_t, bool> kCases[] = {{2, false}, {3000, false}, {4, true}};  // 2 and 3000 are inside
  for (const auto& [recNo, quick] : kCases) {
    SCOPED_TRACE(recNo);
    index.skipKey(dbf::kSkipFirst);
    index.reads = 0;
    EXPECT_EQ(index.locateEntryQuickly("BERN", recNo), quick);
    EXPECT_LE(index.reads, depth + 1);
    if (quick) {
      EXPECT_EQ(index.currentRecNo, recNo);
    }
    index.skipKey(dbf::kSkipFirst);
    index.reads = 0;
    ASSERT_TRUE(index.restorePosition(index.positionFor("BERN", recNo)));  // walks the run only for record 2
    EXPECT_EQ(index.currentRecNo, recNo);
    if (quick) {
      EXPECT_LE(index.reads, depth + 1);
    }
  }
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 0) << "4 is the last entry";
}

TEST_F(NdxPositionTest, ASearchThatFindsNothingLeavesThePositionAlone) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  index.find("A300");
  int32_t at = index.currentRecNo;
  int32_t next = index.skipKey(dbf::kSkipNext);
  index.skipKey(dbf::kSkipPrevious);
  for (const char* missing : {"ZZ", "AB", "BERNE"}) {
    EXPECT_EQ(index.findOrStay(missing), 0) << missing;
    EXPECT_EQ(index.currentRecNo, at);
  }
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), next);
  EXPECT_EQ(index.findOrStay("BE"), 2) << "a prefix finds the first key it begins";
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 3);
}

TEST_F(NdxPositionTest, ARewriteThatKeepsTheKeyReadsNoIndexPage) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  table.goTo(dbf::kMoveFirst);
  table.skip(1500);  // inside the BERN run
  int32_t at = table.recNo;
  table.putField("NAME", "CHANGED");
  index.reads = index.writes = 0;
  table.writeCurrent();
  EXPECT_EQ(index.reads, 0);
  EXPECT_EQ(index.writes, 0);
  EXPECT_EQ(index.currentRecNo, at);
  table.skip(1);
  EXPECT_EQ(table.recNo, at + (at % 3 == 2 ? 1 : 2)) << "the walk goes on from the record written";
  itest::expectConsistent(table, index);
}

TEST_F(NdxPositionTest, ARewriteThatMovesTheRecordTheIndexStandsOnReadsOnlyItsPath) {
  IndexedTable table(tableName);
  CountingIndex& index = openCounted(table, indexName);
  index.find("BERN");
  const int depth = index.path().depth();
  table.goTo(dbf::kMoveFirst);
  table.skip(1800);  // deep inside the run of 2000: walking the run to it would read some 70 leaves
  const int32_t moved = table.recNo;
  table.putField("CITY", "ZURICH");
  index.reads = 0;
  table.writeCurrent();
  // The path again under the lock, then the insert's descent (its upper pages served again from memory).
  EXPECT_LE(index.reads, 2 * depth + 2);
  table.goTo(dbf::kMoveLast);
  EXPECT_EQ(table.recNo, moved);
  itest::expectConsistent(table, index);
}

}  // namespace
