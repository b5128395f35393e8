// Durability of an update in shared use: a record's update commits each file it wrote once, after its
// last write, however many index pages it wrote; with no index asking for commits it commits nothing.
#include <gtest/gtest.h>

#include "index/indexed_table_support.h"
#include "platform/write_faults.h"

namespace {

namespace hooks = platform::testing_hooks;
using dbf::IndexedTable;

class UpdateCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf::DataFile::initLayer();
    std::vector<itest::Staff> staff;
    // Enough records that a key moved from one end of the NAME index to the other crosses pages.
    for (int i = 0; i < 200; ++i)
      staff.push_back({"N" + std::to_string(1000 + i), "C" + std::to_string(i % 7), "1.25", "20100101"});
    IndexedTable maker(itest::writeStaffTable(dir, "STAFF", staff));
    maker.open();
    list = itest::makeIndex(maker, dir, "NAME", "NAME") + "," + itest::makeIndex(maker, dir, "CITY", "CITY");
  }
  void TearDown() override { hooks::clearWriteFaults(); }

  // Commits made by rewriting record `r` with a new name and city.
  int64_t commitsOfRewrite(IndexedTable& table, int32_t r, const std::string& name) {
    table.goTo(r);
    table.putField("NAME", name);
    table.putField("CITY", "Z" + name);
    hooks::failOperation(1000000, false, hooks::kFaultCommit);  // counts commits, fails none
    table.writeCurrent();
    EXPECT_FALSE(table.writeFailed);
    return hooks::operationsSeen();
  }

  dbftest::TempDir dir;
  std::string list;
};

TEST_F(UpdateCommitTest, AnUpdateCommitsEachFileItWroteOnce) {
  IndexedTable table(dir.file("STAFF"));
  table.open();
  table.openIndexList(list);
  // The table and both indexes, each once, though each index wrote several pages.
  EXPECT_EQ(commitsOfRewrite(table, 3, "A0"), 3);
  EXPECT_EQ(commitsOfRewrite(table, 150, "ZZ9"), 3);
  hooks::failOperation(1000000, false, hooks::kFaultCommit);
  table.blankRecord();
  table.putField("NAME", "M5");
  table.appendRecord();
  EXPECT_FALSE(table.writeFailed);
  EXPECT_EQ(hooks::operationsSeen(), 3);
  // The indexes' own setting is back after the update: a later write outside an update commits as before.
  for (int slot = 1; slot <= 2; ++slot) EXPECT_EQ(table.indexAt(slot)->flushMode, dbf::kFlushAfterEveryWrite);
}

TEST_F(UpdateCommitTest, IndexesThatAskForNoCommitsGetNone) {
  IndexedTable table(dir.file("STAFF"));
  table.open();
  table.openIndexList(list);
  for (int slot = 1; slot <= 2; ++slot) table.indexAt(slot)->setFlushMode(dbf::kFlushNever);
  EXPECT_EQ(commitsOfRewrite(table, 7, "A1"), 0);
}

TEST_F(UpdateCommitTest, AFailedCommitTakesTheUpdateBack) {
  IndexedTable table(dir.file("STAFF"));
  table.open();
  table.openIndexList(list);
  table.goTo(5);
  const std::string before = table.getField("NAME");
  table.putField("NAME", "A7");
  hooks::failOperation(2, false, hooks::kFaultCommit);  // the first index's commit
  EXPECT_THROW(table.writeCurrent(), dbf::RuntimeError);
  hooks::clearWriteFaults();
  IndexedTable reader(dir.file("STAFF"));
  reader.open();
  reader.goTo(5);
  EXPECT_EQ(reader.getField("NAME"), before);
  reader.openIndexList(list);
  EXPECT_FALSE(reader.seekKey("A7"));
  for (int slot = 1; slot <= 2; ++slot) EXPECT_TRUE(dbf::checkIndex(reader, *reader.indexAt(slot)).ok());
}

}  // namespace
