// Memo fields in the record form: a memo edited in the form reaches the memo file only with its record;
// a memo edit abandoned in any way leaves the memo file exactly as it was; an appended record keeps its
// memo however often the form is drawn; and a memo that could not be saved is only viewed.
#include <gtest/gtest.h>

#include "app/main_program.h"
#include "form_fixture.h"

namespace dbf {
namespace {

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kF1 = key::functionKey(1);
const KeyStroke kF10 = key::functionKey(10);

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 5, 0}, {"NOTES", 'M', 10, 0}};

class MemoFieldTest : public FormTest, public ::testing::WithParamInterface<uint8_t> {
 protected:
  void openMemoTable() { openTable(kFields, {{{"Ann", "#1"}}, {{"Bob", ""}}}, GetParam(), {"Hello\r\n"}); }

  // The memo of the current record's NOTES, line by line.
  static std::vector<std::string> memoLines() {
    areas::readMemo("NOTES");
    std::vector<std::string> out;
    for (const StringItem* item : *areas::currentTable().memo()->lines) out.push_back(item->text);
    return out;
  }

  MainProgram program_;
};

TEST_P(MemoFieldTest, AMemoIsSavedWithItsRecord) {
  openMemoTable();
  // Record 1: NOTES, "Edit ? y", type in the editor, F10 there, F10 in the form (written); Escape on record 2.
  con_.pushKeys({key::kEnter, ch('y'), ch('A'), ch('B'), kF10, kF10, key::kEscape});
  areas::goTo(1);
  program_.editRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  areas::goTo(1);
  EXPECT_EQ(memoLines(), (std::vector<std::string>{"ABHello"}));
  EXPECT_EQ(trimRight(areas::getField("NAME")), "Ann");

  // Escape in the save box goes back into the editor with the text as it was.
  con_.pushKeys({key::kEnter, ch('y'), key::kEnd, ch('!'), key::kEscape, key::kEscape, ch('?'), kF10, kF10,
                 key::kEscape});
  areas::goTo(1);
  program_.editRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  areas::goTo(1);
  EXPECT_EQ(memoLines(), (std::vector<std::string>{"?ABHello!"}));  // back at the editor's first line
}

TEST_P(MemoFieldTest, AnAbandonedMemoEditLeavesTheMemoFileAsItWas) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
  };
  const Case kCases[] = {
      {"Escape in the editor, no in the box", {key::kEnter, ch('y'), ch('X'), key::kEscape, ch('n')}},
      {"F10 in the editor, Escape in the form, no in the box",
       {key::kEnter, ch('y'), ch('X'), kF10, key::kEscape, ch('n')}},
      {"Escape in the editor without a change, Escape in the form",
       {key::kEnter, ch('y'), key::kEscape, key::kEscape}},
      {"record 2, which has no memo: one typed, then Escape and no",
       {kF10, key::kEnter, ch('y'), ch('X'), kF10, key::kEscape, ch('n')}},
  };
  openMemoTable();
  const std::string dbt = dbtBytes(), dbf = dbfBytes();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (KeyStroke k : c.keys) con_.pushKey(k);
    areas::goTo(1);
    program_.editRecords();
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(dbtBytes(), dbt);
    EXPECT_EQ(dbfBytes(), dbf);
  }
}

TEST_P(MemoFieldTest, AnAppendedRecordKeepsItsMemoThroughRedraws) {
  openMemoTable();
  std::vector<std::string> markers;
  con_.onKeyRead([&] { markers.push_back(con_.text(2, 13, 10)); });
  con_.pushKeys({ch('E'), ch('v'), ch('e'), key::kEnter, ch('y'), ch('N'), ch('E'), ch('W'), kF10,
                 kF1, key::kEnter,  // the help screen, and back
                 key::kUp, key::kDown, kF10, key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  ASSERT_EQ(areas::recCount(), 3);
  areas::goTo(3);
  EXPECT_EQ(trimRight(areas::getField("NAME")), "Eve");
  EXPECT_EQ(memoLines(), (std::vector<std::string>{"NEW"}));
  // The marker after the help screen and after moving back to the field.
  ASSERT_EQ(markers.size(), 15u);
  EXPECT_EQ(markers[11], "  Edit ? N");
  EXPECT_EQ(markers[12], "---MEMO---");
  // Record 1's memo is untouched.
  areas::goTo(1);
  EXPECT_EQ(memoLines(), (std::vector<std::string>{"Hello"}));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, MemoFieldTest, ::testing::Values(uint8_t{0x83}, uint8_t{0x8B}),
                         [](const auto& info) { return info.param == 0x83 ? "Dbase3" : "Dbase4"; });

TEST_F(FormTest, AMemoThatCannotBeSavedIsOnlyViewed) {
  struct Case {
    const char* name;
    uint8_t version;
    bool editable;
  };
  const Case kCases[] = {
      {"a table without a memo file (0x03)", 0x03, true},
      {"a form that only shows the record", 0x83, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    openTable(kFields, {{{"Ann", c.version == 0x83 ? "#1" : ""}}}, c.version,
              c.version == 0x83 ? std::vector<std::string>{"Hello\r\n"} : std::vector<std::string>{});
    std::vector<std::string> seen;
    con_.onKeyRead([&] { seen.push_back(con_.text(2, 13, 10) + "|" + con_.text(1, 1, 5)); });
    // NOTES, "View ? y", a typed character in the viewer (refused), F10 back, Escape.
    con_.pushKeys({key::kEnter, ch('y'), ch('X'), kF10, key::kEscape});
    const std::string dbf = dbfBytes();
    areas::goTo(1);
    EXPECT_FALSE(runForm(c.editable ? RecordForm::Mode::kEdit : RecordForm::Mode::kDisplay));
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(seen.at(1).substr(0, 10), "  View ? N");
    EXPECT_EQ(seen.at(2).substr(11), c.version == 0x83 ? "Hello" : "     ");  // the viewer shows the memo
    EXPECT_FALSE(outcome_.written);
    EXPECT_EQ(dbfBytes(), dbf);
    areas::closeAll();
    areas::selectArea(1);
  }
}

}  // namespace
}  // namespace dbf
