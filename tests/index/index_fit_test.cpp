// Which index files fit a table: indexes of the table in every key form, other programs' date indexes,
// another table's index, headers that disagree with the expression, damaged files (answered, never
// reported), the folder listing; and indexes kept current without ordering the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/data_file.h"
#include "index/index_fit.h"
#include "index/indexed_table_support.h"
#include "index/ndx_layout.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using dbf::IndexedTable;

// Copies `from` to `to` and changes the copy's bytes at `offset` to `bytes`.
void patchedCopy(const std::string& from, const std::string& to, size_t offset, const std::string& bytes) {
  std::string content = dbftest::readAll(from);
  content.replace(offset, bytes.size(), bytes);
  std::ofstream(to, std::ios::binary) << content;
}

class IndexFitTest : public ::testing::Test {
 protected:
  IndexFitTest() {
    itest::writeStaffTable(dir, "STAFF");
    IndexedTable maker(dir.file("STAFF"));
    maker.open();
    itest::makeIndex(maker, dir, "BYNAME", "NAME");
    itest::makeIndex(maker, dir, "BYCITY", "city + name");
    itest::makeIndex(maker, dir, "BYSAL", "SALARY");
    itest::makeIndex(maker, dir, "BYHIRED", "HIRED");
    itest::makeIndex(maker, dir, "BYSTR", "STR(SALARY)+DTOS(HIRED)");
    // Another table whose NAME is longer, and one without a NAME at all, each with its index here.
    dbf::writer::writeDbfFile(dir.file("WIDE.DBF"), {{"NAME", 'C', 20, 0}}, {{{"X"}, false}});
    dbf::writer::writeDbfFile(dir.file("ZIPS.DBF"), {{"ZIP", 'C', 12, 0}}, {{{"12345"}, false}});
    for (const char* other : {"WIDE", "ZIPS"}) {
      IndexedTable table(dir.file(other));
      table.open();
      itest::makeIndex(table, dir, std::string("OF") + other, other == std::string("WIDE") ? "NAME" : "ZIP");
    }
  }
  ~IndexFitTest() override { dbf::testing_hooks::refuseWriteAccess(""); }

  dbftest::TempDir dir;
};

TEST_F(IndexFitTest, AnIndexFitsWhenItsHeaderSaysWhatItsExpressionGivesOnThisTable) {
  using namespace dbf::ndx;
  const std::string byName = dir.file("BYNAME.NDX"), bySal = dir.file("BYSAL.NDX"), byHired = dir.file("BYHIRED.NDX");
  // Date keys kept as their 8-character text (type byte 0), as some libraries write them.
  patchedCopy(byHired, dir.file("TEXTDATE.NDX"), kKeyTypeOffset, std::string(1, '\0'));
  patchedCopy(bySal, dir.file("SALCHAR.NDX"), kKeyTypeOffset, std::string(1, '\0'));
  patchedCopy(byName, dir.file("NAMESHORT.NDX"), kKeyLengthOffset, std::string("\x0B\0", 2));
  patchedCopy(byName, dir.file("NAMEPLUS.NDX"), kExpressionOffset, std::string("+NAME\0", 6));
  patchedCopy(byName, dir.file("NOEXPR.NDX"), kExpressionOffset, std::string(1, '\0'));
  patchedCopy(byName, dir.file("BADROOT.NDX"), kRootOffset, std::string("\x63\0\0\0", 4));
  std::ofstream(dir.file("SHORT.NDX")) << "not an index";
  struct Case {
    const char* file;
    const char* misfit;  // a part of the reason; "" when it fits
  };
  const Case cases[] = {
      {"BYNAME.NDX", ""},
      {"BYCITY.NDX", ""},
      {"BYSAL.NDX", ""},
      {"BYHIRED.NDX", ""},
      {"BYSTR.NDX", ""},
      {"TEXTDATE.NDX", ""},
      {"OFWIDE.NDX", "character keys of 12 bytes, the header 20"},
      {"OFZIPS.NDX", "names a field the table does not have"},
      {"SALCHAR.NDX", "gives numeric keys, the header character ones"},
      {"NAMESHORT.NDX", "keys of 12 bytes, the header 11"},
      {"NAMEPLUS.NDX", "not made of this table's fields alone"},
      {"NOEXPR.NDX", "no key expression"},
      {"BADROOT.NDX", "damaged: the root page 99"},
      {"SHORT.NDX", "damaged: the file holds 12 bytes"},
      {"MISSING.NDX", "missing"},
  };
  IndexedTable table(dir.file("STAFF"));  // its errors would be raised: looking at files reports none
  table.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    bool readOnly = true;
    const std::string misfit = dbf::indexMisfit(table, dir.file(c.file), &readOnly);
    if (std::string(c.misfit).empty())
      EXPECT_EQ(misfit, "");
    else
      EXPECT_NE(misfit.find(c.misfit), std::string::npos) << misfit;
    EXPECT_FALSE(readOnly);
  }
  // One that may not be written fits all the same, and says so.
  dbf::testing_hooks::refuseWriteAccess(bySal);
  bool readOnly = false;
  EXPECT_EQ(dbf::indexMisfit(table, bySal, &readOnly), "");
  EXPECT_TRUE(readOnly);
}

TEST_F(IndexFitTest, TheFolderIsListedInNameOrderWithWhatFits) {
  fs::copy_file(dir.file("BYNAME.NDX"), dir.file("byname.ndx"));
  std::ofstream(dir.file("JUNK.Ndx")) << std::string(700, '\xFF');
  std::ofstream(dir.file("BYNAME.NDX.BAK")) << "not listed";
  fs::create_directory(dir.file("SUB.NDX"));  // a folder is no index
  IndexedTable table(dir.file("STAFF"));
  table.open();
  std::vector<std::pair<std::string, bool>> listed;
  for (const dbf::IndexBesideTable& index : dbf::indexesBesideTable(table)) listed.emplace_back(index.path, index.fits());
  const std::vector<std::pair<std::string, bool>> expected = {
      {dir.file("BYCITY.NDX"), true},  {dir.file("BYHIRED.NDX"), true}, {dir.file("BYNAME.NDX"), true},
      {dir.file("BYSAL.NDX"), true},   {dir.file("BYSTR.NDX"), true},   {dir.file("JUNK.Ndx"), false},
      {dir.file("OFWIDE.NDX"), false}, {dir.file("OFZIPS.NDX"), false}, {dir.file("byname.ndx"), true},
  };
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(dbf::fittingIndexes(table).size(), 6u);
}

// An index kept current without ordering the table: the table stays in natural order, and appends and
// rewrites reach the kept index as they reach the master.
TEST_F(IndexFitTest, AKeptIndexIsUpdatedWithoutOrderingTheTable) {
  IndexedTable table(dir.file("STAFF"));
  table.open();
  EXPECT_EQ(table.keepIndex(std::make_unique<dbf::TableIndex>(table, dir.file("BYNAME"))), 1);
  EXPECT_EQ(table.keepIndex(std::make_unique<dbf::TableIndex>(table, dir.file("BYSAL"))), 2);
  EXPECT_EQ(table.master(), nullptr);
  table.goTo(2);
  table.putField("NAME", "ZORRO");
  table.putField("SALARY", "7");
  table.writeRecordAt(2);
  table.blankRecord();
  table.putField("NAME", "AARON");
  table.putField("SALARY", "-5");
  table.appendRecord();
  EXPECT_EQ(itest::recordsInOrder(table), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  itest::expectAllConsistent(table);
  // An order chosen afterwards comes first; the kept ones stay.
  EXPECT_EQ(table.addIndex(std::make_unique<dbf::TableIndex>(table, dir.file("BYCITY"))), 3);
  ASSERT_NE(table.master(), nullptr);
  EXPECT_EQ(table.masterSlot(), 3);
}

}  // namespace
