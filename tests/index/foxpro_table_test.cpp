// FoxPro tables through the indexed table: a record saved after one field was changed keeps every other
// byte (binary fields and null flags included), memos are saved into the .FPT file and named by 4-byte
// block numbers, and the independent reader (python3-dbfread) reads the saved memos back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dbf/field_value.h"
#include "index/indexed_table.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/";

void copyTable(const dbftest::TempDir& dir, const std::string& table) {
  for (const char* extension : {".DBF", ".FPT"}) {
    std::ifstream in(kFixtures + table + extension, std::ios::binary);
    if (in) std::ofstream(dir.file(table + extension), std::ios::binary) << in.rdbuf();
  }
}

std::string records(const std::string& path, const dbf::DbfFile& table) {
  return dbftest::readAll(path).substr(table.headerSize);
}

int fieldNumber(dbf::IndexedTable& table, const std::string& name) {
  return table.fieldByName(name)->number;
}

TEST(FoxProTable, ARecordSavedAfterOneEditKeepsEveryOtherByte) {
  dbftest::TempDir dir;
  copyTable(dir, "VFP");
  dbf::IndexedTable table(dir.file("VFP"));
  table.open();
  const std::string before = records(dir.file("VFP.DBF"), table);
  table.goTo(3);  // binary fields, a 4-byte memo block number and null bits all set
  table.putField("OK", "T");
  table.saveRecord(3, {});
  ASSERT_FALSE(table.writeFailed);
  std::string expected = before;
  const dbf::FieldDescriptor& ok = *table.fieldByName("OK");
  expected[2 * table.recordSize + ok.offset] = 'T';
  EXPECT_EQ(records(dir.file("VFP.DBF"), table), expected);
}

TEST(FoxProTable, TypingIntoANullFieldClearsItsBitAlone) {
  dbftest::TempDir dir;
  copyTable(dir, "VFP");
  dbf::IndexedTable table(dir.file("VFP"));
  table.open();
  table.goTo(3);
  const dbf::FieldDescriptor& born = *table.fieldByName("BORN");
  const dbf::FieldDescriptor& name = *table.fieldByName("NAME");
  ASSERT_TRUE(dbf::isNullValue(born, table.recordBuffer.data()));
  dbf::setNullValue(born, table.recordBuffer.data(), false);
  table.putField("BORN", "20240229");
  table.saveRecord(3, {});
  table.goTo(3);
  EXPECT_FALSE(dbf::isNullValue(born, table.recordBuffer.data()));
  EXPECT_TRUE(dbf::isNullValue(name, table.recordBuffer.data()));
  EXPECT_EQ(table.getField("BORN"), "20240229");
}

// Memos saved with their records; dbfread, where installed, reads them back.
TEST(FoxProTable, MemosSavedWithTheRecordAreReadBackByTheIndependentReader) {
  dbftest::TempDir dir;
  copyTable(dir, "VFP");
  int32_t firstBlock = 0;
  {
    dbf::IndexedTable table(dir.file("VFP"));
    table.open();
    ASSERT_NE(table.memo(), nullptr);
    const int notes = fieldNumber(table, "NOTES");
    dbf::StringItemCollection lines(10, 10);
    table.goTo(1);
    firstBlock = table.memoBlockOf(*table.fieldByName("NOTES"));
    lines.insertText(dbf::kHardReturn, "edited");
    lines.insertText(dbf::kHardReturn, "memo");
    ASSERT_TRUE(table.saveRecord(1, {{notes, &lines}}));
    EXPECT_EQ(table.memoBlockOf(*table.fieldByName("NOTES")), firstBlock);  // it fits its block
    table.goTo(2);
    lines.freeAll();
    lines.insertText(dbf::kHardReturn, std::string(200, 'y'));
    ASSERT_TRUE(table.saveRecord(2, {{notes, &lines}}));
    EXPECT_GT(table.memoBlockOf(*table.fieldByName("NOTES")), firstBlock);
    table.readMemoField("NOTES");
    EXPECT_EQ(table.memo()->lineCount(), 3);  // 200 characters wrapped at 70
  }
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  dbftest::ToolRun oracle = dbftest::runTool(
      dir, "/usr/bin/python3",
      "-c \"import dbfread; t = dbfread.DBF('VFP.DBF', load=True); "
      "print(repr([r['NOTES'] for r in t.records + t.deleted]))\"");
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  EXPECT_EQ(oracle.out, "['edited\\r\\nmemo', '" + std::string(300, 'x') + "', '" + std::string(200, 'y') + "']\n");
}

}  // namespace
