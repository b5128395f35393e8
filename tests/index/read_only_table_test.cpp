// Tables whose files may not be written: they open for reading, writable() says so, and no operation
// writes a byte to any of their files (a refused write is reported before anything changes). Tables
// whose memo file is missing: an error by default, or memos that read as empty on request.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dbf/table_test_support.h"
#include "indexed_table_support.h"
#include "writer/dbt_writer.h"

namespace {

using itest::RecordingTable;

// Each test starts from the same closed set of files in its own temporary directory: a table of
// two records, its memo file and one index on NAME. Tests restrict or remove one of the files and
// then open the table anew, because the right to write is found out at opening.
class ReadOnlyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf::DataFile::initLayer();
    // The memo file comes first: the block number it returns for the memo is what record 1 must
    // carry in NOTES. Record 2 has no memo.
    auto blocks = dbf::writer::writeDbtFile(dir.file("T.DBT"), dbf::writer::DbtLayout::kDbase3, {"a memo\r\n"});
    dbf::writer::TableOptions options;
    options.version = 0x83;
    dbf::writer::writeDbfFile(dir.file("T.DBF"), {{"ID", 'N', 4, 0}, {"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}},
                              {{{"1", "ZED", dbf::writer::memoFieldText(blocks[0])}}, {{"2", "ADA", ""}}}, options);
    dbf::IndexedTable table(dir.file("T"));
    table.open();
    itest::makeIndex(table, dir, "T", "NAME");
    table.close();
  }
  void TearDown() override { dbf::testing_hooks::refuseWriteAccess(""); }

  // Reads the three files afresh from disk and joins them in a fixed order, so one comparison of
  // strings shows a change in any of them.
  std::string files() const {
    return dbftest::readBytes(dir.file("T.DBF")) + dbftest::readBytes(dir.file("T.DBT")) +
           dbftest::readBytes(dir.file("T.NDX"));
  }
  dbftest::TempDir dir;
};

TEST_F(ReadOnlyTableTest, NothingIsWrittenToATableWithAFileThatMayNotBeWritten) {
  for (const char* unwritable : {"T.DBF", "T.DBT", "T.NDX"}) {
    SCOPED_TRACE(unwritable);
    dbf::testing_hooks::refuseWriteAccess("");
    dbf::testing_hooks::refuseWriteAccess(dir.file(unwritable));
    const std::string before = files();
    {
      RecordingTable table(dir.file("T.DBF"));
      table.open();
      table.openIndexList(dir.file("T"));
      EXPECT_FALSE(table.writable());
      // readOnly speaks of the table's own file alone, whereas writable() turns false when any one
      // of the three is refused.
      EXPECT_EQ(table.readOnly, std::string(unwritable) == "T.DBF");
      table.goTo(1);
      // The field comes back at its full width: ZED and five blanks fill the 8 characters of NAME.
      EXPECT_EQ(table.getField("NAME"), "ZED     ") << "reading works";
      table.readMemoField("NOTES");
      EXPECT_EQ(table.memo()->getLine(0), "a memo");

      table.putField("NAME", "CHANGED");
      table.writeRecordAt(1);
      table.appendRecord();
      table.memo()->putLine(-1, "more");
      table.writeMemoField("NOTES");
      table.flush();
      // One refusal each, in call order, for writeRecordAt, appendRecord and writeMemoField;
      // changing the field and the memo line in memory reports nothing, nor does flush.
      const std::vector<std::pair<int, int>> refused = {
          {5, dbf::kInfoWrite}, {5, dbf::kInfoWriteAtEnd}, {5, dbf::kInfoWrite}};
      EXPECT_EQ(table.errors, refused);
      table.errors.clear();
      if (table.readOnly) {  // a delete writes the record alone: only the table's own file matters
        table.deleteRecord();
        EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{5, dbf::kInfoWrite}}));
        // The refusal comes before the mark in memory changes, so the object still agrees with the
        // file.
        EXPECT_FALSE(table.deleted);
      }
      table.close();
    }
    if (std::string(unwritable) != "T.DBF") continue;
    EXPECT_EQ(files(), before) << "not a byte written, the header at close included";
  }
}

TEST_F(ReadOnlyTableTest, AWritableTableWritesAsBefore) {
  RecordingTable table(dir.file("T"));
  table.open();
  table.openIndexList(dir.file("T"));
  EXPECT_TRUE(table.writable());
  table.goTo(2);
  // ADA becomes BOB in the indexed field, so the write has to change the index as well as the
  // record.
  table.putField("NAME", "BOB");
  table.writeCurrent();
  EXPECT_TRUE(table.errors.empty());
  itest::expectAllConsistent(table);
}

// The same through the file system itself: a file without write permission (and, for root, whom
// permissions do not stop, an immutable file). Skipped where neither can be arranged.
TEST_F(ReadOnlyTableTest, AFileThePermissionsKeepFromWritingOpensForReading) {
  std::string path = dir.file("T.DBF");
  ::chmod(path.c_str(), 0444);
  // Only root tries chattr, and a file system that lacks the flag makes it fail, which leaves
  // immutable false.
  bool immutable = geteuid() == 0 && std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  struct Undo {
    std::string path;
    bool immutable;
    // Runs on every way out of the test, the skip included; an immutable file could not be deleted
    // with the temporary directory.
    ~Undo() {
      if (immutable) {
        int rc = std::system(("chattr -i '" + path + "'").c_str());
        (void)rc;
      }
    }
  } undo{path, immutable};
  if (::access(path.c_str(), W_OK) == 0 && !immutable) GTEST_SKIP() << "the file stays writable here";
  const std::string before = files();
  {
    RecordingTable table(dir.file("T"));
    table.open();
    EXPECT_TRUE(table.readOnly);
    EXPECT_FALSE(table.writable());
    table.goTo(1);
    table.writeCurrent();
    EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{5, dbf::kInfoWrite}}));
  }
  EXPECT_EQ(files(), before);
}

TEST_F(ReadOnlyTableTest, AMissingMemoFileIsAnErrorUnlessItsMemosMayReadEmpty) {
  std::filesystem::remove(dir.file("T.DBT"));
  try {
    dbf::IndexedTable table(dir.file("T"));
    // Reached only if the constructor did not throw: the missing file must be noticed there,
    // before open().
    FAIL() << "the memo file is missing";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.info(), dbf::kInfoMemoMissing);
  }
  RecordingTable table(dir.file("T"), dbf::MissingMemoFile::kReadAsEmpty);
  table.open();
  EXPECT_TRUE(table.memoFileMissing());
  EXPECT_FALSE(table.writable());
  table.goTo(1);
  table.readMemoField("NOTES");
  // Record 1 still names a memo block, yet its memo has no lines.
  EXPECT_EQ(table.memo()->lineCount(), 0);
  EXPECT_EQ(table.getField("NAME"), "ZED     ");
  table.writeMemoField("NOTES");
  EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{5, dbf::kInfoWrite}}));
  table.close();
  // Neither opening, the refused save nor closing may create the missing file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("T.DBT")));
}

}  // namespace
