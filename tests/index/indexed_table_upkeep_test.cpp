// Key upkeep of the indexed table: every open index follows appends and rewrites; a rewrite finds the
// record's old entry through its old key (a few page reads), and only falls back to the walk when the
// entry is not there.
#include <gtest/gtest.h>

#include <random>

#include "index/indexed_table_support.h"
#include "index/ndx_test_support.h"

namespace {

using dbf::IndexedTable;
using dbf::TableIndex;
using itest::CountingIndex;

class IndexedTableUpkeepTest : public ::testing::Test {
 protected:
  // Index files are committed after every write; these tests check contents, not durability.
  static void quickly(IndexedTable& table) {
    for (int slot = 1; slot <= dbf::kMaxOpenIndexes; ++slot) {
      if (TableIndex* index = table.indexAt(slot)) index->setFlushMode(dbf::kFlushNever);
    }
  }

  // `count` staff records with `names` distinct names (long runs of equal keys).
  std::string bigTable(int count, int names) {
    std::vector<itest::Staff> staff;
    for (int i = 0; i < count; ++i)
      staff.push_back({"N" + std::to_string(i % names), "C" + std::to_string(i % 7),
                       std::to_string((i * 37) % 1000 - 500) + ".25", "20" + std::to_string(10 + i % 10) + "0101"});
    return itest::writeStaffTable(dir, "BIG", staff);
  }

  dbftest::TempDir dir;
};

TEST_F(IndexedTableUpkeepTest, RandomAppendsAndRewritesKeepEveryIndexCurrent) {
  IndexedTable table(itest::writeStaffTable(dir, "STAFF"));
  table.open();
  std::string list = itest::makeIndex(table, dir, "NAME", "NAME") + "," + itest::makeIndex(table, dir, "SAL", "SALARY") +
                     "," + itest::makeIndex(table, dir, "HIRED", "HIRED") + "," +
                     itest::makeIndex(table, dir, "CITYNAME", "CITY+NAME");
  table.openIndexList(list);
  quickly(table);
  std::mt19937 random(7);
  auto pick = [&](std::vector<std::string> choices) { return choices[random() % choices.size()]; };
  for (int op = 0; op < 300; ++op) {
    bool append = random() % 3 == 0;
    if (append) {
      table.blankRecord();
    } else {
      table.goTo(1 + static_cast<int32_t>(random() % static_cast<uint32_t>(table.recordCount)));
    }
    if (append || random() % 2) table.putField("NAME", pick({"ADAMS", "BAKER", "CLARK", "ADAMS", "ZOE", ""}));
    if (append || random() % 2) table.putField("SALARY", pick({"-5", "0", "", "12.5", "-1200.75", "99999.99", "1E3"}));
    if (append || random() % 2) table.putField("HIRED", pick({"20000229", "", "19991231", "20240101"}));
    if (append || random() % 3) table.putField("CITY", pick({"BERN", "ZUG", ""}));
    if (append) table.appendRecord();
    else table.writeCurrent();
  }
  EXPECT_EQ(static_cast<int32_t>(itest::entries(*table.indexAt(1)).size()), table.countRecords());
  itest::expectAllConsistent(table);
}

TEST_F(IndexedTableUpkeepTest, ARewriteReadsAFewPagesInsteadOfWalkingTheIndex) {
  IndexedTable table(bigTable(4000, 40));
  table.open();
  std::string name = itest::makeIndex(table, dir, "BIGNAME", "NAME");
  auto counted = std::make_unique<CountingIndex>(table, name);
  CountingIndex& index = *counted;
  table.addIndex(std::move(counted));
  quickly(table);
  int leaves = static_cast<int>(dbf::ndx::get32(index.header().data() + dbf::ndx::kNextFreeOffset));
  ASSERT_GT(leaves, 150);  // a walk would read every one of them

  table.goTo(2500);
  table.putField("NAME", "N7");
  index.reads = 0;
  table.writeCurrent();
  EXPECT_LT(index.reads, 25);
  if (index.shared) {
    EXPECT_GT(index.pagesReadAgain, 0);  // the insert's descent reuses the search's pages
  }

  index.reads = index.writes = 0;
  table.goTo(2600);
  table.writeCurrent();  // the key is unchanged: nothing is written
  EXPECT_EQ(index.writes, 0);
  EXPECT_LT(index.reads, 25);

  // The record changed behind the index's back: its entry is not under the key the file holds, and the
  // walk finds it.
  table.goTo(2700);
  table.putField("NAME", "BEHIND");
  table.DbfTable::writeRecordAt(2700);
  table.putField("NAME", "AGAIN");
  table.writeCurrent();
  itest::expectConsistent(table, index);
}

TEST_F(IndexedTableUpkeepTest, TheOldKeyIsReadFromTheFileNotFromTheReadCache) {
  std::string tableName = bigTable(3000, 3000);
  IndexedTable writer(tableName);
  writer.open();
  std::string name = itest::makeIndex(writer, dir, "BIGNAME", "NAME");
  writer.openIndexList(name);
  quickly(writer);

  IndexedTable reader(tableName);
  reader.open();
  reader.setReadCache(true);
  reader.goTo(10);  // record 10 is now cached
  auto counted = std::make_unique<CountingIndex>(reader, name);
  CountingIndex& index = *counted;
  reader.addIndex(std::move(counted));
  quickly(reader);

  writer.goTo(10);
  writer.putField("NAME", "CHANGED");
  writer.writeCurrent();

  reader.goTo(10);  // from the cache: the old name
  EXPECT_EQ(dbf::trimRight(reader.getField("NAME")), "N9");
  reader.putField("NAME", "AGAIN");
  index.reads = 0;
  reader.writeCurrent();
  EXPECT_LT(index.reads, 25);
  itest::expectConsistent(reader, index);
}

TEST_F(IndexedTableUpkeepTest, AMovedEntryGoesBehindEqualKeys) {
  IndexedTable table(itest::writeStaffTable(dir, "STAFF"));
  table.open();
  table.openIndexList(itest::makeIndex(table, dir, "NAME", "NAME"));
  table.goTo(1);
  table.putField("NAME", "ADAMS");
  table.writeCurrent();
  std::vector<int32_t> adams;
  for (const auto& [key, recNo] : itest::entries(*table.master()))
    if (key == ndxtest::pad("ADAMS", 12)) adams.push_back(recNo);
  EXPECT_EQ(adams, (std::vector<int32_t>{2, 4, 7, 1}));
}

// A number too wide for its field is stored as "*" fill, which reads as 0; it must not end the program
// when its record is written with a numeric index open.
TEST_F(IndexedTableUpkeepTest, ANumberFieldFilledWithStarsIsFiledAsZero) {
  IndexedTable table(itest::writeStaffTable(dir, "STAFF"));
  table.open();
  table.openIndexList(itest::makeIndex(table, dir, "SAL", "SALARY"));
  table.goTo(3);
  table.putNumber("SALARY", 1e12);
  ASSERT_EQ(table.getField("SALARY"), "*********");
  table.writeCurrent();
  table.blankRecord();
  table.putField("SALARY", "**");
  table.appendRecord();
  itest::expectConsistent(table, *table.master());
}

TEST_F(IndexedTableUpkeepTest, WritesWithoutAnOpenIndexLeaveIndexFilesAlone) {
  IndexedTable table(itest::writeStaffTable(dir, "STAFF"));
  table.open();
  std::string name = itest::makeIndex(table, dir, "NAME", "NAME");
  std::vector<uint8_t> before = ndxtest::readFile(name + ".NDX");
  table.blankRecord();
  table.putField("NAME", "AARON");
  table.appendRecord();
  table.goTo(1);
  table.putField("NAME", "ABEL");
  table.writeCurrent();
  EXPECT_EQ(ndxtest::readFile(name + ".NDX"), before);
}

}  // namespace
