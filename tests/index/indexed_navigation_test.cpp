// Navigation of the indexed table (index order, record order, invisible records, the ends) and its
// read cache.
#include <gtest/gtest.h>

#include <set>

#include "index/indexed_table_support.h"
#include "index/ndx_test_support.h"
#include "platform/heap.h"

namespace {

using dbf::IndexedTable;

// Staff in index order by NAME: ADAMS 2, ADAMS 4, ADAMS 7, BAKER 3, CLARK 6, MILLER 1, YOUNG 5.
const std::vector<int32_t> kNameOrder = {2, 4, 7, 3, 6, 1, 5};

class FilteredTable : public IndexedTable {
 public:
  using IndexedTable::IndexedTable;
  bool recordVisible() override { return hidden.count(recNo) == 0; }
  std::set<int32_t> hidden;
};

class IndexedNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = itest::writeStaffTable(dir, "STAFF");
    IndexedTable maker(name);
    maker.open();
    index = itest::makeIndex(maker, dir, "BYNAME", "NAME");
  }
  dbftest::TempDir dir;
  std::string name, index;
};

TEST_F(IndexedNavigationTest, WalksFollowTheMasterIndexOrRecordOrder) {
  IndexedTable table(name);
  table.open();
  EXPECT_EQ(itest::recordsInOrder(table), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  table.openIndexList(index);
  EXPECT_EQ(itest::recordsInOrder(table), kNameOrder);
  std::vector<int32_t> backwards(kNameOrder.rbegin(), kNameOrder.rend());
  EXPECT_EQ(itest::recordsBackwards(table), backwards);
}

TEST_F(IndexedNavigationTest, InvisibleRecordsArePassedOver) {
  FilteredTable table(name);
  table.open();
  table.hidden = {5, 7};
  table.goTo(dbf::kMoveLast);  // without an index: the last record, then backward
  EXPECT_EQ(table.recNo, 6);
  table.goTo(7);  // a record number is read whatever it shows
  EXPECT_EQ(table.recNo, 7);

  table.openIndexList(index);
  table.hidden = {2, 4, 3};
  EXPECT_EQ(itest::recordsInOrder(table), (std::vector<int32_t>{7, 6, 1, 5}));
  table.hidden = {1, 2, 3, 4, 5, 6, 7};
  table.goTo(dbf::kMoveFirst);
  EXPECT_TRUE(table.eof);
}

TEST_F(IndexedNavigationTest, SkipRunsOffTheEnds) {
  IndexedTable table(name);
  table.open();
  table.goTo(1);
  table.skip(-2);  // no index: stays on record 1 with both flags
  EXPECT_EQ(table.recNo, 1);
  EXPECT_TRUE(table.eof);
  EXPECT_TRUE(table.bof);

  table.openIndexList(index);
  table.goTo(dbf::kMoveFirst);
  for (int i = 0; i < 4; ++i) table.skip(1);  // on CLARK, two keys left
  ASSERT_EQ(table.recNo, 6);
  table.skip(3);
  EXPECT_EQ(table.recNo, 5);
  EXPECT_TRUE(table.eof);

  table.goTo(dbf::kMoveFirst);
  table.skip(-1);
  EXPECT_EQ(table.recNo, 2);
  EXPECT_TRUE(table.bof);
  table.skip(1);  // an end reached before does not hold the next move
  EXPECT_EQ(table.recNo, 4);
  EXPECT_FALSE(table.eof || table.bof);
}

TEST_F(IndexedNavigationTest, AnIndexWithoutKeysLeavesTheTableAtAnEnd) {
  IndexedTable table(name);
  table.open();
  table.openIndexList(ndxtest::makeEmptyIndex(dir, "EMPTY", {12, 0, 0, 0, "NAME"}));
  table.goTo(3);
  table.skip(1);  // no goTo(0), no run-time error 1002
  EXPECT_TRUE(table.eof);
  EXPECT_EQ(table.recNo, 3);
  table.skip(-1);
  EXPECT_TRUE(table.bof);
  EXPECT_EQ(table.recNo, 3);
  table.goTo(dbf::kMoveFirst);
  EXPECT_TRUE(table.eof);
  table.goTo(dbf::kMoveLast);
  EXPECT_TRUE(table.bof);
}

TEST(IndexedNavigationLargeTest, ARecordNumberIsNeverTakenForAMoveCode) {
  dbftest::TempDir dir;
  dbf::writer::DbfWriter writer(dir.file("MANY.DBF"), {{"N", 'C', 1, 0}});
  for (int i = 0; i < 131070; ++i) writer.add({i == 131068 ? "X" : " "});
  writer.finish();
  IndexedTable table(dir.file("MANY"));
  table.open();
  table.goTo(131069);  // low 16 bits 0xFFFD
  EXPECT_EQ(table.recNo, 131069);
  EXPECT_EQ(table.getField("N"), "X");
}

class ReadCacheTest : public IndexedNavigationTest {
 protected:
  void TearDown() override { platform::setHeapFiguresForTesting(-1, -1); }

  // Changes CITY of record n through a second handle (no index open there).
  void changeBehind(int32_t n, const std::string& city) {
    IndexedTable other(name);
    other.open();
    other.goTo(n);
    other.putField("CITY", city);
    other.writeCurrent();
  }
};

TEST_F(ReadCacheTest, SizedFromTheLargestFreeBlock) {
  IndexedTable table(name);
  table.open();
  table.setReadCache(true);
  EXPECT_EQ(table.cacheSize(), 32768 / table.recordSize * table.recordSize);
  table.setReadCache(false);
  EXPECT_EQ(table.cacheSize(), 0);
  platform::setHeapFiguresForTesting(16384 + 3 * table.recordSize + 5, 100000);
  table.setReadCache(true);
  EXPECT_EQ(table.cacheSize(), 3 * table.recordSize);
  table.setReadCache(false);
  platform::setHeapFiguresForTesting(1000, 1000);
  table.setReadCache(true);  // little memory still leaves room for one record
  EXPECT_EQ(table.cacheSize(), table.recordSize);
}

TEST_F(ReadCacheTest, ServesRecordsFromOneReadUntilAWrite) {
  IndexedTable table(name);
  table.open();
  table.setReadCache(true);
  table.goTo(1);
  changeBehind(2, "ELSEWHERE");
  table.goTo(2);
  EXPECT_EQ(dbf::trimRight(table.getField("CITY")), "ZUG");  // served from the cache
  table.goTo(5);
  table.writeCurrent();  // any write empties the cache
  table.goTo(2);
  EXPECT_EQ(dbf::trimRight(table.getField("CITY")), "ELSEWHERE");
}

TEST_F(ReadCacheTest, MovesThroughTheIndexReadPastTheCache) {
  IndexedTable table(name);
  table.open();
  table.setReadCache(true);
  table.goTo(1);
  table.openIndexList(index);
  changeBehind(2, "ELSEWHERE");
  table.goTo(dbf::kMoveFirst);  // record 2, reached through the index
  EXPECT_EQ(table.recNo, 2);
  EXPECT_EQ(dbf::trimRight(table.getField("CITY")), "ELSEWHERE");
  EXPECT_TRUE(table.cacheOn());
}

}  // namespace
