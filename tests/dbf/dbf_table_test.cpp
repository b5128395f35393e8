// Field access: lookup by name and number, stored, display and typed values, alignment and overflow,
// deletion marks.
#include "dbf/dbf_table.h"

#include <gtest/gtest.h>

#include "base/data_file.h"
#include "util/dates.h"
#include "table_test_support.h"

using dbf::DbfTable;
using dbf::writer::FieldSpec;
using dbf::writer::RecordSpec;
using dbftest::Recording;

namespace {

// Tests address these fields by their place in this list, counted from 1: NAME is 1, RATE is 6,
// NOTES is 7. The fields array counts from 0, so RATE is fields[5]. Reordering or inserting a
// field breaks the numbers written out in the cases below.
const std::vector<FieldSpec> kFields = {
    {"NAME", 'C', 5},   {"QTY", 'N', 5},     {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8},
    {"OK", 'L', 1},     {"RATE", 'F', 8, 3}, {"NOTES", 'M', 10},   {"lower", 'C', 3},
};

class DbfTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf::DataFile::initLayer();
    // Date settings outlive a single table, and one test turns the century on. Resetting them both
    // here and in TearDown keeps a display such as "01/01/00" from depending on which test ran
    // before.
    dbf::resetDateSettings();
    // Record 1 has a value in each field. Record 2 is blank throughout and carries the deletion
    // mark, set by the trailing true.
    std::vector<RecordSpec> records = {
        {{"Anna", "42", "-3.50", "20000101", "y", "1.5", "12", "abc"}},
        {{"", "", "", "", "", "", "", ""}, true},
    };
    name = dbftest::makeTable(dir, "GOODS", kFields, records);
    table = std::make_unique<Recording<DbfTable>>(name);
    table->open();
    table->goTo(1);
  }
  void TearDown() override { dbf::resetDateSettings(); }

  // Declared before the table, so it is destroyed after it: the table object is gone before the
  // directory that holds its file.
  dbftest::TempDir dir;
  std::string name;
  std::unique_ptr<Recording<DbfTable>> table;
};

TEST_F(DbfTableTest, NameLookup) {
  struct Case {
    const char* name;
    int number;  // 0: not found
  };
  // Case and trailing blanks of the requested name do not matter, but a leading blank or a mere
  // prefix finds nothing. The field stored as "lower" is found under neither spelling, so a
  // lower-case name in the header cannot be reached by name.
  const Case cases[] = {{"NAME", 1}, {"name  ", 1}, {"Price", 3}, {" NAME", 0},
                        {"NAM", 0},  {"LOWER", 0},  {"lower", 0}, {"", 0}};
  for (const Case& c : cases) {
    dbf::FieldDescriptor* f = table->fieldByName(c.name);
    EXPECT_EQ(f ? f->number : 0, c.number) << c.name;
  }
}

TEST_F(DbfTableTest, DescriptorProperties) {
  EXPECT_EQ(table->fieldName(3), "PRICE");
  EXPECT_EQ(table->fieldType(4), 'D');
  EXPECT_EQ(table->fieldLen(3), 8);
  EXPECT_EQ(table->fieldDec(6), 3);
  // Each successful access moves lastField; the latest was fieldDec(6), hence index 5.
  EXPECT_EQ(table->lastField, &table->fields[5]);
  // Out of range: neutral results, lastField untouched, nothing reported.
  EXPECT_EQ(table->fieldName(0), "");
  // The first number past the end, 9 with these eight fields.
  EXPECT_EQ(table->fieldType(table->fieldCount + 1), '\0');
  EXPECT_EQ(table->fieldLen(-1), 0);
  EXPECT_EQ(table->getFieldAt(99), "");
  EXPECT_EQ(table->getDateAt(99), 0);
  EXPECT_EQ(table->lastField, &table->fields[5]);
  EXPECT_TRUE(table->reports.empty());
  // The M field NOTES is not enough here: the version byte decides as well, see
  // MemoLayoutByVersion.
  EXPECT_FALSE(table->hasMemo);
}

TEST_F(DbfTableTest, NamesLongerThanTenAreReportedCut) {
  // Eleven characters, one more than is kept. The lookup below passes all eleven and still
  // succeeds, so the requested name is cut to ten as well.
  std::vector<FieldSpec> fields = {{"ELEVENCHARS", 'C', 2}};
  DbfTable t(dbftest::makeTable(dir, "LONG", fields, {}));
  EXPECT_EQ(t.fieldName(1), "ELEVENCHAR");
  EXPECT_NE(t.fieldByName("elevenchars"), nullptr);
}

TEST_F(DbfTableTest, ReadsStoredDisplayAndTypedValues) {
  // Stored values keep their padding to the full field width; getDisplayAt below returns them
  // without it.
  EXPECT_EQ(table->getField("name"), "Anna ");
  EXPECT_EQ(table->getFieldAt(2), "   42");
  EXPECT_EQ(table->getNumber("QTY"), 42);
  EXPECT_DOUBLE_EQ(table->getNumberAt(3), -3.5);
  EXPECT_DOUBLE_EQ(table->getNumberAt(6), 1.5);  // by number the type is not checked
  // Dates travel as Julian day numbers: 2451545 is 1 January 2000.
  EXPECT_EQ(table->getDate("BORN"), 2451545);
  EXPECT_TRUE(table->getLogical("OK"));
  struct Case {
    int field;
    std::string display;
  };
  // A stored "y" is shown as T, and a memo field shows a marker instead of its block number, in
  // capitals when there is a block.
  const Case shown[] = {{1, "Anna"}, {2, "42"}, {3, "-3.50"}, {4, "01/01/00"}, {5, "T"}, {7, "---MEMO---"}};
  for (const Case& c : shown) EXPECT_EQ(table->getDisplayAt(c.field), c.display) << c.field;

  table->goTo(2);  // every field blank
  EXPECT_TRUE(table->deleted);
  EXPECT_EQ(table->getNumber("QTY"), 0);
  EXPECT_EQ(table->getDate("BORN"), 0);
  EXPECT_FALSE(table->getLogical("OK"));
  const Case blank[] = {{1, ""}, {2, ""}, {4, "00/00/00"}, {5, "F"}, {7, "---memo---"}};
  for (const Case& c : blank) EXPECT_EQ(table->getDisplayAt(c.field), c.display) << c.field;
  dbf::setCenturyOn(true);
  EXPECT_EQ(table->getDisplay("BORN"), "00/00/0000");
  // Block number 0 means no memo, just like a blank field, so the marker stays in small letters.
  table->putFieldAt(7, "0");
  EXPECT_EQ(table->getDisplayAt(7), "---memo---");
  EXPECT_TRUE(table->reports.empty());
}

// What a write leaves in the record buffer, per field type.
TEST_F(DbfTableTest, StoresAlignedText) {
  struct Case {
    const char* what;
    std::function<void(DbfTable&)> put;
    int field;
    std::string stored;
  };
  // The cases run in order on one record without a reset, and each checks just the field it wrote.
  // For example, 1234.567 with two decimals becomes 1234.57, seven characters set right in eight,
  // while 123456 needs six places in a field of five and turns into asterisks.
  const Case cases[] = {
      {"C cut on the right", [](DbfTable& t) { t.putField("NAME", "ABCDEFG"); }, 1, "ABCDE"},
      {"C padded", [](DbfTable& t) { t.putFieldAt(1, "AB"); }, 1, "AB   "},
      {"N right-aligned", [](DbfTable& t) { t.putFieldAt(2, "42"); }, 2, "   42"},
      {"N number", [](DbfTable& t) { t.putNumber("PRICE", 1234.567); }, 3, " 1234.57"},
      {"N negative", [](DbfTable& t) { t.putNumberAt(3, -0.5); }, 3, "   -0.50"},
      {"N too wide", [](DbfTable& t) { t.putNumber("QTY", 123456); }, 2, "*****"},
      {"N text too wide", [](DbfTable& t) { t.putFieldAt(2, "12345678"); }, 2, "*****"},
      {"N blanks on the left dropped", [](DbfTable& t) { t.putFieldAt(2, "     12"); }, 2, "   12"},
      {"F number", [](DbfTable& t) { t.putNumberAt(6, 2.25); }, 6, "   2.250"},
      {"D day", [](DbfTable& t) { t.putDate("BORN", 2451604); }, 4, "20000229"},
      {"D no day", [](DbfTable& t) { t.putDateAt(4, -1); }, 4, "        "},
      {"D display text", [](DbfTable& t) { t.putDisplay("BORN", "02/29/2000"); }, 4, "20000229"},
      {"D stored text", [](DbfTable& t) { t.putDisplayAt(4, "19991231"); }, 4, "19991231"},
      {"D invalid text", [](DbfTable& t) { t.putDisplayAt(4, "13/01/2000"); }, 4, "        "},
      {"L", [](DbfTable& t) { t.putLogical("OK", false); }, 5, "F"},
      {"M block", [](DbfTable& t) { t.putFieldAt(7, "7"); }, 7, "         7"},
      {"M display text unchanged", [](DbfTable& t) { t.putDisplayAt(7, "12"); }, 7, "        12"},
  };
  for (const Case& c : cases) {
    c.put(*table);
    EXPECT_EQ(table->getFieldAt(c.field), c.stored) << c.what;
  }
  // The last case to write QTY was the text with blanks on the left, which left "   12".
  EXPECT_EQ(table->getNumber("QTY"), 12);
  table->putNumber("QTY", 99999999);
  EXPECT_EQ(table->getNumber("QTY"), 0);  // an overflow reads back as 0
  // The end mark behind the fields must survive all these writes, including those of values too
  // long for their field.
  EXPECT_EQ(table->recordBuffer.back(), 0x1A);
  EXPECT_TRUE(table->reports.empty());
}

TEST_F(DbfTableTest, TypedAccessByNameChecksNameAndType) {
  EXPECT_EQ(table->getNumber("NOPE"), 0);
  // An unknown name clears lastField, whereas a field number out of range leaves it as it was.
  EXPECT_EQ(table->lastField, nullptr);
  EXPECT_DOUBLE_EQ(table->getNumber("RATE"), 1.5);  // a float field by name: reported, then read
  EXPECT_EQ(table->lastField, &table->fields[5]);
  table->putLogical("NAME", true);  // reported, then stored all the same
  EXPECT_EQ(table->getFieldAt(1), "T    ");
  table->putDate("MISSING", 2451545);
  // In call order: 1003 for the unknown names NOPE and MISSING, 1004 for the wrong types of RATE
  // and NAME.
  const std::vector<std::pair<int, int>> expected = {{1003, 1299}, {1004, 1299}, {1004, 1299}, {1003, 1299}};
  EXPECT_EQ(table->reports, expected);
  // Untyped access by name reports nothing.
  EXPECT_EQ(table->getField("NOPE"), "");
  table->putDisplay("NOPE", "x");
  EXPECT_EQ(table->reports.size(), 4u);
}

TEST_F(DbfTableTest, BlankDeleteAndUndelete) {
  table->goTo(1);
  table->deleted = true;
  table->blankRecord();
  EXPECT_TRUE(table->deleted);  // blanking leaves the flag alone
  // Byte 0 of the buffer is the record's deletion mark. Blanking resets it to a space while the
  // deleted member keeps its value, so the two can differ at this point.
  EXPECT_EQ(table->recordBuffer[0], ' ');
  EXPECT_EQ(table->recordBuffer.back(), 0x1A);
  table->goTo(1);
  table->deleteRecord();
  table->goTo(2);
  table->undeleteRecord();
  // A second object reads the same file while the first is still open, so both marks must already
  // have reached the file. Each call reversed the mark its record started with.
  DbfTable again(name);
  again.open();
  again.goTo(1);
  EXPECT_TRUE(again.deleted);
  again.goTo(2);
  EXPECT_FALSE(again.deleted);
  // A deletion mark does not take a record out of the count.
  EXPECT_EQ(again.countRecords(), 2);
}

TEST_F(DbfTableTest, DeleteWithNoCurrentRecordAppendsDeletedRecord) {
  DbfTable t(name);
  // Without a goTo after open there is no current record, so the blanked buffer becomes a new
  // record behind the existing two, number 3.
  t.open();
  t.blankRecord();
  t.putFieldAt(1, "NEW");
  t.deleteRecord();
  EXPECT_EQ(t.recNo, 3);
  t.goTo(3);
  EXPECT_TRUE(t.deleted);
  EXPECT_EQ(t.getFieldAt(1), "NEW  ");
}

TEST_F(DbfTableTest, MemoLayoutByVersion) {
  struct Case {
    uint8_t version;
    bool hasMemo;
    uint8_t layout;
  };
  // FoxPro 2 and Visual FoxPro (a memo field is enough) have .FPT files; dBASE IV's SQL table with memo
  // the dBASE IV layout; FoxBASE and the other SQL variants none.
  const Case cases[] = {{0x03, false, 0},    {0x83, true, 0x83},   {0x8B, true, 0x8B}, {0xF5, true, 0xF5},
                        {0x30, true, 0xF5},  {0x31, true, 0xF5},   {0xCB, true, 0x8B}, {0xFB, false, 0},
                        {0x43, false, 0},    {0x63, false, 0}};
  // No table is opened here: hasMemo and memoLayout() are known once the object is constructed.
  // Each table is destroyed at the end of its round, before the name V is used again.
  for (const Case& c : cases) {
    dbf::writer::TableOptions options;
    options.version = c.version;
    DbfTable t(dbftest::makeTable(dir, "V", kFields, {}, options));
    // The cast makes a failure print the version as a number; a uint8_t would come out as a
    // character.
    EXPECT_EQ(t.hasMemo, c.hasMemo) << int(c.version);
    EXPECT_EQ(t.memoLayout(), c.layout) << int(c.version);
  }
}

}  // namespace
