// The indexed table's key expressions, index list, header check against the compiled key, key search
// and memo field operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "index/numeric_key.h"
#include "index/indexed_table_support.h"
#include "index/ndx_test_support.h"
#include "writer/dbt_writer.h"

namespace {

using dbf::IndexedTable;
using dbf::KeyDescriptor;
using dbf::TableIndex;
using itest::RecordingTable;

// Gives each test its own directory holding a fresh seven-record STAFF table, so indexes made or
// records changed in one test never reach another.
class IndexedTableKeysTest : public ::testing::Test {
 protected:
  // Must stay declared before name: members are initialised in declaration order, and name's
  // initialiser already writes the table into this directory.
  dbftest::TempDir dir;
  std::string name = itest::writeStaffTable(dir, "STAFF");
};

// The first part settles the key type, and the parts that count settle the length. NAME (12) +
// CITY (10) gives 22, and dtoc(hired) (8) + NAME (12) gives 20.
TEST_F(IndexedTableKeysTest, CompilesExpressionsAsTheFirstPartDecides) {
  struct Case {
    const char* expression;
    char type;
    int length;
    // Field numbers count from 1 in staffFields() order, so NAME is 2 and ACTIVE is 6.
    std::vector<uint16_t> fields;
  };
  const Case cases[] = {
      {"NAME", 'C', 12, {2}},
      {"name + city", 'C', 22, {2, 3}},
      {" NAME  +  CITY ", 'C', 22, {2, 3}},
      {"SALARY", 'N', 9, {4}},
      {"SALARY+NAME", 'N', 9, {4}},  // nothing after a numeric first part is read
      {"NAME+SALARY", 'C', 21, {2, 4}},
      {"STR(SALARY)", 'C', 9, {4}},
      {"STR(SALARY", 'C', 9, {4}},
      {"DTOS(HIRED)", 'C', 8, {5}},
      {"dtoc(hired)+NAME", 'C', 20, {5, 2}},
      {"HIRED", 'D', 8, {5}},
      {"ACTIVE+NAME", 'L', 1, {6}},
      {"+NAME", 'C', 12, {}},  // an empty first part ends the key at once (NAME is counted, not used)
  };
  IndexedTable table(name);
  table.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    KeyDescriptor d;
    table.compileKey(c.expression, d);
    EXPECT_EQ(d.keyType, c.type);
    EXPECT_EQ(d.keyLength, c.length);
    // Asserted rather than expected, because the loop below indexes d.fields by the expected
    // count.
    ASSERT_EQ(d.partCount(), static_cast<int>(c.fields.size()));
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(d.fields[i], c.fields[i]);
  }
  // The decimals come from the field's own definition, N(9,2).
  KeyDescriptor salary;
  table.compileKey("SALARY", salary);
  EXPECT_EQ(salary.decimals, 2);
}

TEST_F(IndexedTableKeysTest, EvaluatesTheStoredTextsOfTheParts) {
  IndexedTable table(name);
  table.open();
  table.goTo(1);
  auto key = [&](const std::string& expression) {
    KeyDescriptor d;
    table.compileKey(expression, d);
    return table.evaluateKey(d);
  };
  // Parts are joined at full field width: MILLER padded to 12 columns, then the salary
  // right-aligned in 9, which leaves eight blanks between them.
  EXPECT_EQ(key("NAME+SALARY"), "MILLER        1200.50");
  EXPECT_EQ(key("SALARY"), "  1200.50");
  // DTOC gives the stored year-month-day text here, not a display date, so keys made with either
  // function sort by date.
  EXPECT_EQ(key("DTOC(HIRED)"), "19990101");
  EXPECT_EQ(key("DTOC(HIRED)"), key("DTOS(HIRED)"));
  EXPECT_EQ(key("+NAME"), "");
}

TEST_F(IndexedTableKeysTest, APartNamingNoFieldIsReportedAndEndsTheKey) {
  {
    // With the stock error operation the report arrives as an exception, so compileKey() does not
    // return to the caller.
    IndexedTable table(name);
    KeyDescriptor d;
    try {
      table.compileKey("NAME+NOPE", d);
      FAIL() << "no error";
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), dbf::kErrBadKeyExpression);
      EXPECT_EQ(e.info(), dbf::kInfoCompileKey);
    }
  }
  // Here error() returns, so compileKey() has to leave a usable descriptor behind. The key keeps
  // the parts before the unknown one: NAME stays, and CITY after NOPE is not added.
  RecordingTable table(name);
  table.open();
  table.goTo(1);
  KeyDescriptor d;
  table.compileKey("NAME+NOPE+CITY", d);
  EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{1006, 2101}}));
  EXPECT_EQ(table.evaluateKey(d), "MILLER      ");
}

TEST_F(IndexedTableKeysTest, OpensTheIndexListWithTheFirstAsMaster) {
  IndexedTable table(name);
  table.open();
  std::string a = itest::makeIndex(table, dir, "A", "NAME");
  std::string b = itest::makeIndex(table, dir, "B", "CITY");
  std::string c = itest::makeIndex(table, dir, "C", "SALARY");

  // Blanks around the commas do not belong to the names. Slots count from 1 in list order.
  table.openIndexList(a + ", " + b + " ," + c);
  EXPECT_EQ(table.openIndexCount(), 3);
  EXPECT_EQ(table.masterSlot(), 1);
  EXPECT_EQ(table.master(), table.indexAt(1));
  EXPECT_EQ(table.indexAt(2)->keyDescriptor.indexName, "B");

  // Opening a list replaces the one before it, and an empty entry takes no slot: the count falls
  // from 3 to 2, not to 3 with a gap.
  table.openIndexList(b + ",," + a);
  EXPECT_EQ(table.openIndexCount(), 2);
  EXPECT_EQ(table.master()->keyDescriptor.indexName, "B");

  // An empty list closes the open indexes and leaves the table without a master.
  table.openIndexList("");
  EXPECT_EQ(table.openIndexCount(), 0);
  EXPECT_EQ(table.master(), nullptr);
}

// The name starts after the last slash, backslash or drive colon, loses trailing blanks, is put in
// upper case and is cut to 10 characters, so the 13 of LONGINDEXNAME become LONGINDEXN.
TEST_F(IndexedTableKeysTest, IndexNamesAreCutToTheFileName) {
  EXPECT_EQ(dbf::indexNameOf("C:\\DATA\\PEOPLE"), "PEOPLE");
  EXPECT_EQ(dbf::indexNameOf("/data/people  "), "PEOPLE");
  EXPECT_EQ(dbf::indexNameOf("D:LONGINDEXNAME"), "LONGINDEXN");
}

TEST_F(IndexedTableKeysTest, ASixtyFifthIndexIsNotUsed) {
  IndexedTable table(name);
  table.open();
  std::string first = itest::makeIndex(table, dir, "I0", "NAME");
  std::string list = first;
  // With I0 the list names 65 files, one more than there are slots. Copying the finished file
  // spares 64 builds and gives every index the same, correct contents.
  for (int i = 1; i <= 64; ++i) {
    std::filesystem::copy_file(first + ".NDX", dir.file("I" + std::to_string(i) + ".NDX"));
    list += "," + dir.file("I" + std::to_string(i));
  }
  table.openIndexList(list);
  EXPECT_EQ(table.openIndexCount(), 64);
  // With all slots taken, addIndex() answers -1 instead of a slot number.
  EXPECT_EQ(table.addIndex(std::make_unique<TableIndex>(table, first)), -1);
  for (int slot = 1; slot <= 64; ++slot) table.indexAt(slot)->setFlushMode(dbf::kFlushNever);  // speed
  table.goTo(2);
  table.putField("NAME", "ZORRO");
  table.writeCurrent();  // every one of the 64 indexes moves the entry
  // The last slot is the one checked, since an upkeep loop that stopped one short would miss it.
  itest::expectConsistent(table, *table.indexAt(64));
}

// A compiled key that does not fit the file's header would corrupt another program's index.
TEST_F(IndexedTableKeysTest, AKeyThatDoesNotFitTheHeaderIsRefusedAsDamage) {
  struct Case {
    const char* what;
    ndxtest::Shape shape;
    bool accepted;
    // What numericKeys() must answer once the index is open; it is not looked at when the file is
    // refused.
    bool numeric;
  };
  // A date key fits two kinds of file: character keys of exactly 8 bytes, holding the date as
  // text, or numeric keys. A character header of length 10 disagrees with the 8 bytes HIRED gives
  // and is refused.
  const Case cases[] = {
      {"numeric key, character file", {8, 0, 0, 0, "SALARY"}, false, false},
      {"character key, numeric file", {8, 0, 0, 1, "NAME"}, false, false},
      {"date key, character file, length 10", {10, 0, 0, 0, "HIRED"}, false, false},
      {"date key, character file, length 8", {8, 0, 0, 0, "HIRED"}, true, false},
      {"date key, numeric file", {8, 0, 0, 1, "HIRED"}, true, true},
      {"numeric key, numeric file", {8, 0, 0, 1, "SALARY"}, true, true},
      {"character key, character file", {12, 0, 0, 0, "NAME"}, true, false},
  };
  IndexedTable table(name);
  table.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string index = ndxtest::makeEmptyIndex(dir, "CHECKED", c.shape);
    // Both outcomes are checked against accepted: reaching the line after the constructor means
    // the file was taken, landing in the handler means it was refused. The index is closed at the
    // end of the block, before the next case makes its file under the same name.
    try {
      TableIndex opened(table, index);
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(opened.numericKeys(), c.numeric);
    } catch (const dbf::RuntimeError& e) {
      EXPECT_FALSE(c.accepted) << e.explanation();
      EXPECT_EQ(e.code(), dbf::kErrDamagedNdx);
      EXPECT_FALSE(e.detail().empty());
    }
  }
}

TEST_F(IndexedTableKeysTest, SeekKeyReadsTheFirstRecordOfTheKey) {
  IndexedTable table(name);
  table.open();
  table.goTo(3);
  EXPECT_FALSE(table.seekKey("ADAMS"));  // no index: no move
  EXPECT_EQ(table.recNo, 3);

  table.openIndexList(itest::makeIndex(table, dir, "BYNAME", "NAME"));
  // ADAMS is held by records 2, 4 and 7; the search must land on the first entry of that run.
  EXPECT_TRUE(table.seekKey("ADAMS"));
  EXPECT_EQ(table.recNo, 2);
  EXPECT_TRUE(table.found);
  EXPECT_TRUE(table.seekKey("BA"));  // a shorter key finds the keys it begins
  EXPECT_EQ(table.recNo, 3);
  // A failed search leaves the table on the record it had, here 3 from the search before.
  EXPECT_FALSE(table.seekKey("ZZZ"));
  EXPECT_EQ(table.recNo, 3);
}

// The build's sort list orders texts by their bytes; the build reads numeric texts as numbers. The text a
// numeric key is filed under must sort by value and read back as exactly the key's value.
TEST_F(IndexedTableKeysTest, SortTextsOfNumbersOrderByValueAndReadBackExactly) {
  IndexedTable table(name);
  table.open();
  TableIndex index(table, itest::makeIndex(table, dir, "SAL", "SALARY"));
  // The edge cases are both zeros, blank text, equal values written differently, values beyond the
  // range of a double (1E999), the smallest positive double (5e-324) and more digits than a double
  // can hold.
  const std::vector<std::string> texts = {"-1200.75", "-5", "-0", "0", "", "  12.50", "12.5", "1E3", "999999.99",
                                          "1e300", "-1e-300", "5e-324", "1E999", "-1E999", "0.1",
                                          "123456789012345678901", "  -0.00"};
  std::vector<std::pair<std::string, std::string>> filed;  // (sort text, key)
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string sortText = index.sortText(text);
    ASSERT_LE(sortText.size(), static_cast<size_t>(index.sortTextWidth()));
    uint8_t readBack[8];
    // The sort text, read as a number again, must give the same eight bytes that builtKey() makes
    // from the original text; otherwise an entry would be sorted under one value and stored under
    // another.
    dbf::encodeNumber(sortText.substr(0, 100), readBack);
    std::string key = index.builtKey(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(readBack), 8), key);
    filed.emplace_back(sortText, key);
  }
  // Pairs sort by their text first, byte by byte. Walking the neighbours afterwards shows that the
  // numeric value never falls along that order, negatives included.
  std::sort(filed.begin(), filed.end());
  for (size_t i = 1; i < filed.size(); ++i) {
    const auto* a = reinterpret_cast<const uint8_t*>(filed[i - 1].second.data());
    const auto* b = reinterpret_cast<const uint8_t*>(filed[i].second.data());
    EXPECT_LE(dbf::compareNumbers(a, b), 0) << filed[i - 1].first << " before " << filed[i].first;
  }
  EXPECT_EQ(index.sortText("12.5"), index.sortText("  12.50"));  // equal values: one text, record order

  TableIndex dates(table, itest::makeIndex(table, dir, "HIRED", "HIRED"));
  EXPECT_EQ(dates.sortText("20000229"), "20000229");
  // The eight blanks sort first because a blank (0x20) is below every digit (0x30 and up).
  EXPECT_EQ(dates.sortText(""), "        ");  // no date: -1, before every date
}

class MemoFieldTest : public ::testing::Test {
 protected:
  // NAME C(10), NOTES M(10): record 1 has a memo, record 2 none.
  std::string writeTable(uint8_t version) {
    std::vector<itest::FieldSpec> fields = {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}};
    std::string block = "0";
    // Only version 0x83 gets a memo file, and record 1 then holds the block number the memo writer
    // answered. With another version its field holds 0.
    if (version == 0x83) {
      std::vector<uint32_t> blocks =
          dbf::writer::writeDbtFile(dir.file("NOTES.DBT"), dbf::writer::DbtLayout::kDbase3, {"first line\r\nsecond"});
      block = std::to_string(blocks[0]);
    }
    dbf::writer::TableOptions options;
    options.version = version;
    dbf::writer::writeDbfFile(dir.file("NOTES.DBF"), fields, {{{"ONE", block}, false}, {{"TWO", ""}, false}},
                              options);
    return dir.file("NOTES");
  }
  dbftest::TempDir dir;
};

TEST_F(MemoFieldTest, ReadsAndWritesMemosThroughTheMemoFile) {
  std::string name = writeTable(0x83);
  {
    IndexedTable table(name);
    table.open();
    ASSERT_NE(table.memo(), nullptr);
    table.goTo(1);
    table.readMemoField("notes");
    ASSERT_EQ(table.memo()->lineCount(), 2);
    EXPECT_EQ(table.memo()->getLine(1), "second");

    table.goTo(2);
    // Loading an empty memo must also clear the two lines left from record 1, or they would be
    // written into record 2.
    table.readMemoField("NOTES");
    EXPECT_EQ(table.memo()->lineCount(), 0);
    table.setMemoLine(0, "written later");  // line 0: appended (line 1 would go before a first line)
    table.writeMemoField("NOTES");
    EXPECT_NE(dbf::trimLeft(table.getField("NOTES")), "");
    EXPECT_EQ(table.getField("NOTES").size(), 10u);
    // writeMemoField() has put the memo's block number into the record's field; the record must be
    // written too, or the table opened below could not find the memo.
    table.writeCurrent();
  }
  IndexedTable table(name);
  table.open();
  table.goTo(2);
  table.readMemoField("NOTES");
  ASSERT_EQ(table.memo()->lineCount(), 1);
  EXPECT_EQ(table.memo()->getLine(0), "written later");
}

// A field of another type and a name that does not exist are reported with the same code, 1004;
// the second number tells reading (2102) from writing (2104).
TEST_F(MemoFieldTest, FieldsThatAreNoMemoFieldsAreRefused) {
  RecordingTable table(writeTable(0x83));
  table.open();
  table.goTo(1);
  table.readMemoField("NAME");
  table.writeMemoField("NOPE");
  EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{1004, 2102}, {1004, 2104}}));
}

TEST_F(MemoFieldTest, ATableWithoutMemoLayoutHasNoMemoObjectToTouch) {
  RecordingTable table(writeTable(0x03));  // a memo field, but a version without memo file
  table.open();
  EXPECT_FALSE(table.hasMemo);
  EXPECT_EQ(table.memo(), nullptr);
  table.goTo(1);
  table.readMemoField("NOTES");  // reads as empty: nothing to load into
  table.setMemoLine(1, "ignored");
  EXPECT_TRUE(table.errors.empty());
  // Reading is quiet without a memo file, but writing is reported, since the text would be lost.
  // The field keeps its 0, right-aligned in 10 columns.
  table.writeMemoField("NOTES");
  EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{1004, 2104}}));
  EXPECT_EQ(table.getField("NOTES"), "         0");
}

}  // namespace
