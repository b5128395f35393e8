// The record form on FoxPro tables (tests/fixtures/foxpro): binary numbers and date-times are typed as
// text and stored as their bytes, a refused text says why, typing into a null field clears its bit alone,
// and a table whose structural index would not be kept current opens for viewing only, saying why.
#include <gtest/gtest.h>

#include "app/browse_rows.h"
#include "app/main_program.h"
#include "dbf/field_value.h"
#include "form_fixture.h"
#include "platform/utf8.h"

namespace dbf {
namespace {

const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/";

class FoxProFormTest : public FormTest {
 protected:
  void openFixture(const std::string& name) {
    for (const char* extension : {".DBF", ".FPT", ".CDX"}) {
      std::ifstream in(kFixtures + name + extension, std::ios::binary);
      if (in) std::ofstream(dir_.file(name + extension), std::ios::binary) << in.rdbuf();
    }
    table_ = dir_.file(name);
    areas::useTable(table_);
  }
  std::string valueOf(const std::string& field) {
    AreaTable& t = areas::currentTable();
    return typedValueText(*t.fieldByName(field), t.recordBuffer.data());
  }
  std::string screen() {
    std::string text;
    for (int line = 1; line <= platform::screenLines(); ++line) text += con_.text(line) + "\n";
    return text;
  }
};

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

TEST_F(FoxProFormTest, BinaryNumbersAndDateTimesAreTypedAsText) {
  openFixture("VFP");
  const std::string before = storedRecord(1);
  keys({key::kEnter});  // NAME as it is
  for (const char* typed : {"-15", "1.5", "0.25", "2024-02-29 13:14:15"}) {
    type(typed);
    keys({key::kEnter});
  }
  keys({key::functionKey(10)});
  runOn(1);
  EXPECT_TRUE(outcome_.written);
  areas::goTo(1);
  EXPECT_EQ(valueOf("QTY"), "-15");
  EXPECT_EQ(valueOf("PRICE"), "1.5");
  EXPECT_EQ(valueOf("RATIO"), "0.25");
  EXPECT_EQ(valueOf("STAMP"), "2024-02-29T13:14:15");
  // Every byte outside the four fields is as it was.
  AreaTable& t = areas::currentTable();
  std::string after = storedRecord(1);
  for (const char* name : {"QTY", "PRICE", "RATIO", "STAMP"}) {
    const FieldDescriptor& f = *t.fieldByName(name);
    std::copy_n(before.begin() + f.offset, f.length, after.begin() + f.offset);
  }
  EXPECT_EQ(after, before);
}

TEST_F(FoxProFormTest, ATextThatIsNoValueIsRefusedWithWhy) {
  openFixture("VFP");
  const std::string before = dbfBytes();
  std::string seen;
  con_.onKeyRead([&] { seen += screen(); });
  keys({key::kEnter});
  type("12x");
  keys({key::kEnter, key::kEscape, ch('n')});
  runOn(1);
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_NE(seen.find("12x is not a whole number"), std::string::npos);
  EXPECT_FALSE(outcome_.written);
  EXPECT_EQ(dbfBytes(), before);
}

TEST_F(FoxProFormTest, TypingIntoANullFieldClearsItsBitAlone) {
  openFixture("VFP");
  std::string first;
  con_.onKeyRead([&] {
    if (first.empty()) first = screen();
  });
  type("Zed");
  keys({key::kEnter, key::functionKey(10)});
  runOn(3);
  EXPECT_NE(first.find(".NULL."), std::string::npos) << first;
  areas::goTo(3);
  AreaTable& t = areas::currentTable();
  EXPECT_FALSE(isNullValue(*t.fieldByName("NAME"), t.recordBuffer.data()));
  EXPECT_EQ(trimRight(areas::getFieldAt(1)), "Zed");
  EXPECT_TRUE(isNullValue(*t.fieldByName("BORN"), t.recordBuffer.data()));
  EXPECT_TRUE(isNullValue(*t.fieldByName("SCORE"), t.recordBuffer.data()));
}

TEST_F(FoxProFormTest, AStructuralIndexBesideTheTableMakesItViewOnly) {
  openFixture("CDX");
  EXPECT_FALSE(areas::currentTable().writable());
  const std::string before = dbfBytes();
  std::string message;
  con_.onKeyRead([&] { message += screen(); });
  keys({key::kEnter});
  MainProgram program;
  program.appendRecords();
  EXPECT_NE(message.find("View only: its structural index CDX.CDX would not be kept current."), std::string::npos)
      << message;
  EXPECT_EQ(dbfBytes(), before);
  areas::closeAll();
  areas::selectArea(1);

  IndexedTable::editDespiteStructuralIndex = true;  // the command line's option
  areas::useTable(table_);
  IndexedTable::editDespiteStructuralIndex = false;
  EXPECT_TRUE(areas::currentTable().writable());
}

// Browse gives each binary field the room its text takes, and shows null values and memo markers.
TEST_F(FoxProFormTest, BrowseRowsShowTheValues) {
  openFixture("VFP");
  areas::goTo(3);
  BrowseRows rows(5, 200);
  rows.loadRows(dbf::kMoveFirst);
  ASSERT_EQ(rows.rowCount(), 3);
  const std::string row = platform::toUtf8(rows.rowText(3, 1));
  for (const char* value : {".NULL.", "2147483646", "92233720368.5477", "1e-07", "1970-01-01T00:00:00", "---MEMO---"})
    EXPECT_NE(row.find(value), std::string::npos) << value << " in " << row;
  const std::string first = platform::toUtf8(rows.rowText(1, 1));
  EXPECT_NE(first.find("2021-03-04T05:06:07.250"), std::string::npos) << first;
}

}  // namespace
}  // namespace dbf
