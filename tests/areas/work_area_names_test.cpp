// Naming tables and indexes through the work areas as the program does: the exact path a file dialog
// gives (with its extension, blanks, commas and any length), or a name typed on the command line with
// or without extension; beside files whose names differ only in case, the named one is opened. And a
// table that may not be written, used through the work areas.
#include <gtest/gtest.h>

#include <filesystem>

#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "dbf/table_test_support.h"
#include "index/indexed_table_support.h"

namespace {

namespace areas = dbf::areas;

std::vector<std::pair<int, int>> gErrors;
void recordError(int code, int info) { gErrors.emplace_back(code, info); }

class WorkAreaNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    areas::initWorkAreas();
    gErrors.clear();
    // Two tables whose names differ only in case, each with its own index and different records.
    itest::writeStaffTable(dir, "STAFF");
    std::filesystem::rename(dir.file("STAFF.DBF"), dir.file("staff.dbf"));
    itest::writeStaffTable(dir, "STAFF", {{"ONLY", "ONE", "1.00", "20200101"}});
    for (const char* table : {"staff.dbf", "STAFF.DBF"}) {
      dbf::IndexedTable maker(dir.file(table));
      maker.open();
      std::string index = std::string(table) == "staff.dbf" ? "idx.ndx" : "IDX.NDX";
      dbf::createIndex(maker, dir.file(index), "NAME");
    }
  }
  void TearDown() override {
    areas::initWorkAreas();
    dbf::testing_hooks::refuseWriteAccess("");
  }
  dbftest::TempDir dir;
};

TEST_F(WorkAreaNamesTest, TheNamedTableAndIndexAndNoOther) {
  struct Case {
    const char* table;
    std::string index;
    const char* tableFile;  // what is opened, relative to the directory
    const char* indexFile;
    const char* first;      // the NAME of the first record in index order
  };
  const Case cases[] = {
      {"staff.dbf", "idx.ndx", "staff.dbf", "idx.ndx", "ADAMS"},
      {"STAFF.DBF", "IDX.NDX", "STAFF.DBF", "IDX.NDX", "ONLY"},
      {"staff", "idx", "staff.dbf", "idx.ndx", "ADAMS"},  // typed without extensions: the spelling given
      {"STAFF", "IDX", "STAFF.DBF", "IDX.NDX", "ONLY"},
      {"staff.dbf", "IDX", "staff.dbf", "IDX.NDX", "MILLER"},  // IDX is spelled as IDX.NDX: that one
      {"staff.dbf", " idx.ndx ", "staff.dbf", "idx.ndx", "ADAMS"},  // blanks around the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " with " + c.index);
    areas::useTable(dir.file(c.table));
    dbf::AreaTable& table = areas::currentTable();
    EXPECT_EQ(table.fileName, dir.file(c.tableFile));
    EXPECT_EQ(areas::recCount(), std::string(c.tableFile) == "staff.dbf" ? 7 : 1);
    std::string index = c.index.front() == ' ' ? " " + dir.file(c.index.substr(1)) : dir.file(c.index);
    areas::setIndex(index);
    ASSERT_NE(table.master(), nullptr);
    EXPECT_EQ(table.master()->fileName, dir.file(c.indexFile));
    EXPECT_EQ(table.master()->keyDescriptor.indexName, "IDX");
    areas::goTop();
    EXPECT_EQ(dbf::trimRight(areas::getField("NAME")), c.first);
  }
}

TEST_F(WorkAreaNamesTest, PathsWithBlanksCommasAndAnyLengthAreTakenWhole) {
  std::string deep = dir.file("a folder, with a comma/" + std::string(80, 'd'));
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(dir.file("staff.dbf"), deep + "/my table.dbf");
  std::filesystem::copy_file(dir.file("idx.ndx"), deep + "/by name, of course.ndx");
  std::string blanks = dir.file("with blanks");
  std::filesystem::create_directories(blanks);
  std::filesystem::copy_file(dir.file("idx.ndx"), blanks + "/second index.ndx");
  areas::useTable(deep + "/my table.dbf");
  EXPECT_EQ(areas::recCount(), 7);
  areas::setIndex(deep + "/by name, of course.ndx");  // a whole path that names a file is one index
  dbf::AreaTable& table = areas::currentTable();
  ASSERT_NE(table.master(), nullptr);
  EXPECT_EQ(table.master()->fileName, deep + "/by name, of course.ndx");
  EXPECT_EQ(table.openIndexCount(), 1);
  areas::setIndex(dir.file("idx.ndx") + " , " + blanks + "/second index.ndx");  // a list: cut at commas
  EXPECT_EQ(table.openIndexCount(), 2);
  EXPECT_EQ(table.indexAt(2)->fileName, blanks + "/second index.ndx");
}

TEST_F(WorkAreaNamesTest, ATableThatMayNotBeWrittenIsUsedForReading) {
  areas::areaErrorHook = recordError;
  dbf::testing_hooks::refuseWriteAccess(dir.file("staff.dbf"));
  const std::string before = dbftest::readBytes(dir.file("staff.dbf"));
  areas::useTable(dir.file("staff.dbf"));
  areas::setIndex(dir.file("idx.ndx"));
  EXPECT_FALSE(areas::currentTable().writable());
  areas::goTop();
  areas::putField(2, "CHANGED");
  areas::writeRecord();
  areas::appendRecord();
  areas::deleteRecord();
  EXPECT_EQ(gErrors, (std::vector<std::pair<int, int>>{
                         {5, dbf::kInfoWrite}, {5, dbf::kInfoWriteAtEnd}, {5, dbf::kInfoWrite}}));
  areas::closeAll();
  EXPECT_EQ(dbftest::readBytes(dir.file("staff.dbf")), before);
}

}  // namespace
