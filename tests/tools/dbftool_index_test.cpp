// dbftool's index commands: check on other programs' indexes and on the demo folder, reindex giving the
// order an independent reader walked, create-index writing a dBASE header, list, and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "index/indexed_table.h"
#include "index/ndx_index.h"
#include "index/ndx_layout.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"

namespace {

using dbftest::readAll;
using dbftest::ToolRun;

// The arguments form one command-line string, so a caller quotes a part that holds blanks itself,
// as the key expressions for create-index are quoted. Plain file names in it are looked up in the
// test's own folder.
ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

// A line's record number is what follows its last tab, so a tab inside the key text does no harm.
// A line without a tab is read as a number from its start, because npos + 1 is 0. A file that
// cannot be opened gives an empty list, which then differs from the order of any index that has
// entries.
std::vector<int32_t> walkRecords(const std::string& file) {
  std::ifstream in(file);
  std::vector<int32_t> records;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) records.push_back(std::stoi(line.substr(line.rfind('\t') + 1)));
  }
  return records;
}

std::vector<int32_t> indexOrder(const std::string& name) {
  dbf::NdxIndex index(name);
  std::vector<int32_t> records;
  // Record numbers start at 1, so skipKey's 0 can mark the end of the walk; an index without
  // entries gives an empty list.
  for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0; r = index.skipKey(dbf::kSkipNext)) records.push_back(r);
  return records;
}

// Each test works on fresh copies of the table and its three indexes in a folder of its own, so it
// may damage or rebuild them without touching the fixtures or another test.
class DbftoolIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"PEOPLE.DBF", "PEOPNAME.NDX", "PEOPSAL.NDX", "PEOPBRTH.NDX"})
      dbftest::copyFixture(file, dir);
  }
  dbftest::TempDir dir;
};

// The names are given bare, with the extension and in lower case. The report repeats the base name
// as typed and ends it in .NDX, hence peopbrth.NDX for the file PEOPBRTH.NDX.
TEST_F(DbftoolIndexTest, OtherProgramsIndexesPassTheCheck) {
  ToolRun r = dbftool(dir, "check PEOPLE PEOPNAME PEOPSAL.NDX peopbrth");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "PEOPNAME.NDX: consistent with the table, 60 entries in 2 levels\n"
            "PEOPSAL.NDX: consistent with the table, 60 entries in 2 levels\n"
            "peopbrth.NDX: consistent with the table, 60 entries in 2 levels\n");
}

TEST_F(DbftoolIndexTest, ReindexGivesTheOrderOfTheIndependentWalk) {
  ToolRun r = dbftool(dir, "reindex people.dbf PEOPNAME peopsal.ndx PEOPBRTH");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* index : {"PEOPNAME", "PEOPSAL", "PEOPBRTH"}) {
    SCOPED_TRACE(index);
    // The walk files list the record numbers in key order, so comparing the two lists also covers
    // the order among records with equal keys.
    EXPECT_EQ(indexOrder(dir.file(index)), walkRecords(dbftest::fixturePath(std::string("expected/") + index + ".walk")));
  }
  EXPECT_EQ(dbftool(dir, "check PEOPLE PEOPNAME PEOPSAL PEOPBRTH").status, 0);
}

TEST_F(DbftoolIndexTest, CreateIndexWritesTheHeaderDbaseWrites) {
  // An entry is 8 bytes of page and record numbers plus the key, rounded up to a multiple of 4: a
  // 3-byte key gives 11, stored as 12. A 512-byte page starts with a 4-byte count, so 508 / 12
  // leaves room for 42 entries and 508 / 44 for 11.
  struct Case {
    const char* expression;
    int keyLength, entrySize, maxKeys;
    uint8_t typeByte;
  };
  const Case cases[] = {
      {"AGE", 8, 16, 31, 1},         // numeric
      {"BIRTH", 8, 16, 31, 1},       // date: the double of the day number
      {"NAME + CITY", 36, 44, 11, 0},
      {"STR(AGE)", 3, 12, 42, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string name = "NEW" + std::to_string(++n);
    ToolRun r = dbftool(dir, "create-index PEOPLE " + name + " '" + c.expression + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = readAll(dir.file(name + ".NDX"));
    // The header page and at least one tree page must be there before the header fields below are
    // read.
    ASSERT_GE(bytes.size(), 1024u);
    auto at = [&](int offset) { return reinterpret_cast<const uint8_t*>(bytes.data()) + offset; };
    EXPECT_EQ(dbf::ndx::get16(at(dbf::ndx::kKeyLengthOffset)), c.keyLength);
    EXPECT_EQ(dbf::ndx::get16(at(dbf::ndx::kEntrySizeOffset)), c.entrySize);
    EXPECT_EQ(dbf::ndx::get16(at(dbf::ndx::kMaxKeysOffset)), c.maxKeys);
    EXPECT_EQ(*at(dbf::ndx::kKeyTypeOffset), c.typeByte);
    // The expression is read up to its zero byte, so leftover text behind it in the header does
    // not count, but a missing terminator would show as a difference.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(dbf::ndx::kExpressionOffset))), c.expression);
    // The next free page is the one just past the end of the file: a file of 1024 bytes holds
    // pages 0 and 1, so the value is 2.
    EXPECT_EQ(dbf::ndx::get32(at(dbf::ndx::kNextFreeOffset)), static_cast<int32_t>(bytes.size() / 512));
    EXPECT_EQ(dbftool(dir, "check PEOPLE " + name).status, 0);
  }
}

TEST_F(DbftoolIndexTest, CheckNamesTheFirstDifferenceAndReindexRepairsIt) {
  // Record 5's name changed behind the index's back.
  {
    // The inner block closes the stream, which writes the change to disk before dbftool opens the
    // table.
    std::fstream table(dir.file("PEOPLE.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    std::string header(12, '\0');
    table.read(header.data(), 12);
    // Header size and record size are 16-bit values with the low byte first. The casts to uint8_t
    // keep a byte of 0x80 or more from turning negative and spoiling the sum.
    auto headerSize = static_cast<uint8_t>(header[8]) | static_cast<uint8_t>(header[9]) << 8;
    auto recordSize = static_cast<uint8_t>(header[10]) | static_cast<uint8_t>(header[11]) << 8;
    // Record 5 starts four records after the header. The seek is also what lets the stream change
    // from reading to writing.
    table.seekp(headerSize + 4 * recordSize + 1 + 5);  // past the deletion mark and ID N(5)
    table.write("Zz", 2);
  }
  // PEOPSAL is keyed on SALARY, so the changed name must leave it consistent while PEOPNAME fails;
  // one failing index is enough for exit status 1.
  ToolRun r = dbftool(dir, "check PEOPLE PEOPSAL PEOPNAME");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PEOPSAL.NDX: consistent"), std::string::npos);
  EXPECT_NE(r.out.find("PEOPNAME.NDX: record 5 is filed under"), std::string::npos) << r.out;

  ASSERT_EQ(dbftool(dir, "reindex PEOPLE PEOPNAME").status, 0);
  EXPECT_EQ(dbftool(dir, "check PEOPLE PEOPNAME").status, 0);

  // An index keyed on a field the table lacks does not agree with it either.
  {
    std::fstream index(dir.file("PEOPSAL.NDX"), std::ios::in | std::ios::out | std::ios::binary);
    index.seekp(dbf::ndx::kExpressionOffset);
    // The fifth byte is the terminator: without it the old SALARY would leave NOPERY as the
    // expression.
    index.write("NOPE\0", 5);
  }
  r = dbftool(dir, "check PEOPLE PEOPSAL");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("key expression names no field"), std::string::npos) << r.out << r.err;
}

// Without index names, check and reindex --all take every index in the table's folder that fits it:
// another table's index and a damaged file are named as not checked and left untouched, and only the
// indexes that fit count for the exit status.
TEST_F(DbftoolIndexTest, WithoutIndexNamesEveryIndexInTheFolderThatFitsIsTaken) {
  dbf::writer::writeDbfFile(dir.file("ZIPS.DBF"), {{"ZIP", 'C', 5, 0}}, {{{"12345"}, false}});
  ASSERT_EQ(dbftool(dir, "create-index ZIPS BYZIP ZIP").status, 0);
  std::ofstream(dir.file("junk.ndx")) << "not an index";
  // Kept to prove later that reindex --all did not write to the other table's index.
  const std::string zipIndex = readAll(dir.file("BYZIP.NDX"));
  const std::string firstCheck =
      "BYZIP.NDX: not checked, it does not fit the table: the key expression ZIP names a field the table does not "
      "have\n"
      "PEOPBRTH.NDX: consistent with the table, 60 entries in 2 levels\n"
      "PEOPNAME.NDX: consistent with the table, 60 entries in 2 levels\n"
      "PEOPSAL.NDX: consistent with the table, 60 entries in 2 levels\n"
      "junk.ndx: not checked, it does not fit the table: damaged: the file holds 12 bytes, too few for an index "
      "header\n";
  ToolRun r = dbftool(dir, "check PEOPLE");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, firstCheck);

  // A record appended with only the name index open leaves the other two out of date: check says so.
  {
    // The block ends before the next check runs, so the table and its index are closed by then.
    dbf::IndexedTable table(dir.file("PEOPLE"));
    table.open();
    table.openIndexList(dir.file("PEOPNAME"));
    table.blankRecord();
    table.putField("NAME", "Appended");
    table.putField("SALARY", "12.5");
    table.appendRecord();
  }
  r = dbftool(dir, "check PEOPLE");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PEOPNAME.NDX: consistent with the table, 61 entries"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PEOPSAL.NDX: consistent"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PEOPBRTH.NDX: consistent"), std::string::npos) << r.out;

  r = dbftool(dir, "reindex PEOPLE --all");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "PEOPBRTH.NDX: rebuilt from 61 records\nPEOPNAME.NDX: rebuilt from 61 records\n"
                   "PEOPSAL.NDX: rebuilt from 61 records\n");
  EXPECT_EQ(readAll(dir.file("BYZIP.NDX")), zipIndex);
  EXPECT_EQ(readAll(dir.file("junk.ndx")), "not an index");
  r = dbftool(dir, "check PEOPLE");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("PEOPSAL.NDX: consistent with the table, 61 entries"), std::string::npos) << r.out;

  // A folder without an index of the table: nothing to check or rebuild, and nothing wrong.
  for (const char* args : {"check ZIPS.DBF", "reindex ZIPS --all"}) {
    // A new folder is needed because the shared one already holds BYZIP.NDX, which does fit ZIPS.
    dbftest::TempDir bare;
    dbf::writer::writeDbfFile(bare.file("ZIPS.DBF"), {{"ZIP", 'C', 5, 0}}, {{{"12345"}, false}});
    r = dbftool(bare, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, "no index in the table's folder fits the table\n") << args;
  }
}

// Other readers stop at an interior node without a key: check names it as a difference, and reindex
// writes a tree without one.
TEST_F(DbftoolIndexTest, CheckReportsAnInteriorNodeWithoutAKey) {
  using dbf::ndx::get16;
  using dbf::ndx::get32;
  using dbf::ndx::put16;
  using dbf::ndx::put32;
  ASSERT_EQ(dbftool(dir, "create-index PEOPLE BYNAME NAME").status, 0);
  std::string path = dir.file("BYNAME.NDX");
  std::string file = readAll(path);
  auto* bytes = reinterpret_cast<uint8_t*>(file.data());
  const int entrySize = get16(bytes + dbf::ndx::kEntrySizeOffset);
  const int keyLength = get16(bytes + dbf::ndx::kKeyLengthOffset);
  ASSERT_EQ(get32(bytes), 5);  // 60 entries: leaves 1 to 4 under root page 5
  // Entries follow the page's 4-byte count: child page in the first 4 bytes, record number in the
  // next 4, key from byte 8.
  auto entry = [&](int32_t page, int slot) { return bytes + page * 512 + 4 + slot * entrySize; };
  // The count at the start of a leaf gives its last slot, whose key is the highest in the leaf.
  auto highest = [&](int32_t leaf) { return entry(leaf, get16(bytes + leaf * 512) - 1) + 8; };
  // Three levels: root 8 over page 6 (leaves 1, 2, 3) and page 7, which holds a trailing entry alone
  // (leaf 4).
  file.resize(9 * 512, '\0');
  // Growing the string may move its buffer, so the pointer is taken again. The lambdas capture it
  // by reference and follow along.
  bytes = reinterpret_cast<uint8_t*>(file.data());
  auto link = [&](int32_t page, int slot, int32_t child, const uint8_t* key) {
    put32(entry(page, slot), child);
    std::copy(key, key + keyLength, entry(page, slot) + 8);
  };
  for (int slot = 0; slot < 3; ++slot) link(6, slot, slot + 1, highest(slot + 1));
  // An interior page holds one entry more than its count, the last being a child without a counted
  // key: count 2 here covers three leaves. Page 7 keeps the count 0 from the zero fill, and that
  // is the node the check must name.
  put16(bytes + 6 * 512, 2);
  link(7, 0, 4, highest(4));
  link(8, 0, 6, highest(3));
  link(8, 1, 7, highest(4));
  put16(bytes + 8 * 512, 1);
  // The header now names page 8 as root and 9 as the next free page, matching the nine pages of
  // the file.
  put32(bytes, 8);
  put32(bytes + 4, 9);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));

  ToolRun r = dbftool(dir, "check PEOPLE BYNAME");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "BYNAME.NDX: page 7 is an interior node without a key\n");
  ASSERT_EQ(dbftool(dir, "reindex PEOPLE BYNAME").status, 0);
  EXPECT_EQ(dbftool(dir, "check PEOPLE BYNAME").status, 0);
}

TEST_F(DbftoolIndexTest, ListWritesTheListingToAFileOrStandardOutput) {
  ToolRun toFile = dbftool(dir, "list PEOPSAL listing.txt");
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  ToolRun toStdout = dbftool(dir, "list PEOPSAL");
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, readAll(dir.file("listing.txt")));
  // 50 dashes and a carriage return with line feed make the 52 characters compared.
  EXPECT_EQ(toStdout.out.substr(0, 52), std::string(50, '-') + "\r\n");
  EXPECT_NE(toStdout.out.find("Key Expression = SALARY\r\n"), std::string::npos);
  // The numeric key -2781.7, printed with ten decimals and an exponent.
  EXPECT_NE(toStdout.out.find("-2.7817000000E+03"), std::string::npos);
}

// Exit status 1 stands for a request the table or index cannot meet, 2 for an engine runtime error
// and 64 for a wrong command line. NAME+CITY takes 36 bytes, so three times that is 108 and
// exceeds the limit of 100.
TEST_F(DbftoolIndexTest, MistakesAndEngineErrorsAreReported) {
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"create-index PEOPLE X NOPE", 1, "dbftool create-index: NOPE names no field of the table\n"},
      {"create-index PEOPLE X NAME+CITY+NAME+CITY+NAME+CITY", 1, "at most 100"},
      {"create-index PEOPLE X", 64, "usage: dbftool create-index"},
      {"check PEOPLE MISSING", 2, "Runtime error 2"},
      {"check", 64, "usage: dbftool check"},
      {"reindex PEOPLE", 64, "usage: dbftool reindex"},
      {"reindex PEOPLE --all PEOPNAME", 64, "--all takes no index names"},
      {"list", 64, "usage: dbftool list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = dbftool(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(DbftoolDemoTest, TheDemoFolderIndexesPassTheCheck) {
  std::string demogen = std::string(DBF_BINARY_DIR) + "/demogen";
  // The demo folder is produced by a separately built program, so the test is skipped rather than
  // failed when that program is absent.
  if (!std::filesystem::exists(demogen)) GTEST_SKIP() << "demogen is not built";
  dbftest::TempDir dir;
  ASSERT_EQ(dbftest::runTool(dir, demogen, "demo").status, 0);
  ToolRun r = dbftool(dir, "check demo/CUSTOMER demo/CUSTNAME demo/CUSTBAL demo/CUSTDATE");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
