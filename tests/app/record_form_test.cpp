// The record form's key loop: moving and paging through the fields, the help screen, the " Save before
// exit? " box, F9 on a record read from the table and on a new one, and fields the form cannot edit.
#include <gtest/gtest.h>

#include "app/main_program.h"
#include "form_fixture.h"
#include "index/index_maintenance.h"

namespace dbf {
namespace {

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kF1 = key::functionKey(1);
const KeyStroke kF9 = key::functionKey(9);
const KeyStroke kF10 = key::functionKey(10);

class RecordFormTest : public FormTest {
 protected:
  // Record numbers in the current index order.
  static std::vector<int32_t> recordsInOrder() {
    std::vector<int32_t> order;
    for (areas::goTop(); !areas::eof(); areas::skip(1)) order.push_back(areas::recNo());
    return order;
  }
};

TEST_F(RecordFormTest, ThirtyFieldsPageAsTheKeysSay) {
  std::vector<FieldSpec> fields;
  std::vector<std::string> values;
  for (int i = 1; i <= 30; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "F%02d", i);
    fields.push_back({name, 'C', 2, 0});
    values.push_back(std::to_string(i));
  }
  openTable(fields, {{values}});

  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    bool answer;
    int field, top;
    int beeps = 0;
  };
  std::vector<KeyStroke> toField24(23, key::kEnter);
  std::vector<KeyStroke> pagingOut = toField24;
  pagingOut.insert(pagingOut.end(), {key::kPgDn, key::kPgDn, key::kPgDn});
  const Case kCases[] = {
      {"Up on field 1 stays", {key::kUp, key::kUp, kF10}, true, 1, 1},
      {"PgDn on field 24 pages, then to field 30, then leaves", pagingOut, true, 30, 7},
      {"PgUp on field 1 leaves", {key::kPgUp}, true, 1, 1},
      {"PgUp to the page's first field, a page back, then field 1",
       {key::kPgDn, key::kPgDn, key::kPgUp, key::kPgUp, key::kPgUp, kF10}, true, 1, 1},
      {"Enter on the last field stays; Escape leaves", {key::kPgDn, key::kPgDn, key::kPgDn, key::kEnter, key::kEscape},
       false, 30, 7},
      {"Shift-Tab and Ctrl-Home are no keys of the form: they beep",
       {key::kEnter, key::kShiftTab, key::kCtrlHome, kF10}, true, 2, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int beepsBefore = con_.beepCount();
    std::vector<std::pair<std::string, int>> seen;  // line 1's label and the cursor line at each key
    con_.onKeyRead([&] { seen.emplace_back(con_.text(1, 1, 10), con_.cursorY()); });
    for (KeyStroke k : c.keys) con_.pushKey(k);
    EXPECT_EQ(runOn(1), c.answer);
    ASSERT_FALSE(seen.empty());
    char top[16];
    std::snprintf(top, sizeof top, "       F%02d", c.top);
    EXPECT_EQ(seen.back(), std::make_pair(std::string(top), c.field - c.top + 1));  // at the last key
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    if (c.keys.size() == pagingOut.size()) {
      EXPECT_EQ(seen[23], std::make_pair(std::string("       F01"), 24));  // on field 24
      EXPECT_EQ(seen[24], std::make_pair(std::string("       F07"), 18));  // fields 7 to 30, still on 24
      EXPECT_EQ(seen[25], std::make_pair(std::string("       F07"), 24));  // on field 30
    }
  }
}

TEST_F(RecordFormTest, SaveBoxDecidesHowTheFormEnds) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    bool answer, leaveAfterSave;
    std::string name1;  // NAME afterwards
    bool boxShown;
    int beeps;
  };
  const Case kCases[] = {
      {"yes keeps the text and leaves", {ch('B'), ch('o'), ch('b'), key::kEscape, ch('y')}, true, true, "Bob", true, 0},
      {"Enter on the preset Y is yes", {ch('B'), key::kEscape, key::kEnter}, true, true, "B", true, 0},
      {"F10 in the box is yes", {ch('B'), key::kEscape, kF10}, true, true, "B", true, 0},
      {"F1 and F9 in the box beep; a letter after them answers", {ch('B'), key::kEscape, kF1, kF9, ch('n')}, false,
       false, "Ann", true, 2},
      {"no leaves without the text", {ch('B'), key::kEscape, ch('n')}, false, false, "Ann", true, 0},
      {"another letter beeps and asks again", {ch('B'), key::kEscape, ch('x'), ch('F')}, false, false, "Ann", true, 1},
      {"Escape goes back to the field as typed", {ch('B'), ch('o'), key::kEscape, key::kEscape, key::kEnter, kF10},
       true, false, "Bo", true, 0},
      {"Escape on an unchanged field of a changed record asks too", {ch('B'), key::kEnter, key::kEscape, ch('Y')},
       true, true, "B", true, 0},
      {"Escape with nothing changed leaves at once", {key::kEnter, key::kEscape}, false, false, "Ann", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    openTable({{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}}, {{{"Ann", "Bern"}}});
    bool boxShown = false;
    con_.onKeyRead([&] {
      if (con_.text(11, 26, 26) == " Record has been modified!" && con_.text(12, 26, 19) == " Save before exit? ")
        boxShown = true;
    });
    const int beepsBefore = con_.beepCount();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    EXPECT_EQ(runOn(1), c.answer);
    EXPECT_EQ(outcome_.leave, c.leaveAfterSave);
    EXPECT_EQ(trimRight(areas::getField("NAME")), c.name1);
    EXPECT_EQ(boxShown, c.boxShown);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordFormTest, SaveYesWritesTheRecordAndLeavesEditAndAppend) {
  openTable({{"NAME", 'C', 10, 0}}, {{{"Ann"}}, {{"Eve"}}});
  MainProgram program;
  // Edit: a change, Escape, yes: record 1 is written and Edit ends (record 2 is not shown).
  con_.pushKeys({ch('B'), key::kEscape, ch('y')});
  areas::goTo(1);
  program.editRecords();
  EXPECT_EQ(storedRecord(1), " B         ");
  EXPECT_EQ(con_.pendingKeys(), 0u);
  // Append: a typed record, Escape, yes: it is appended and Append ends.
  con_.pushKeys({ch('Z'), key::kEscape, ch('y')});
  program.appendRecords();
  EXPECT_EQ(areas::recCount(), 3);
  EXPECT_EQ(storedRecord(3), " Z         ");
  EXPECT_EQ(areas::recNo(), 3);  // the last record is current afterwards
  EXPECT_EQ(con_.pendingKeys(), 0u);
}

TEST_F(RecordFormTest, F9MarksTheRecordAndKeepsTheIndexCurrent) {
  openTable({{"NAME", 'C', 8, 0}, {"ID", 'N', 3, 0}}, {{{"CAROL", "1"}}, {{"ANN", "2"}}, {{"BOB", "3"}}});
  createIndex(areas::currentTable(), dir_.file("BYNAME"), "NAME");
  areas::setIndex(dir_.file("BYNAME"));
  const std::string stored = storedRecord(2);

  // A record read from the table: F9 writes it as stored with the mark; what was typed stays pending and
  // is dropped with the form.
  std::string status;
  con_.onKeyRead([&] { status = con_.text(25, 3, 7); });
  con_.pushKeys({ch('Z'), ch('E'), ch('D'), kF9, key::kEscape, ch('n')});
  EXPECT_FALSE(runOn(2));
  EXPECT_EQ(storedRecord(2), "*" + stored.substr(1));
  EXPECT_EQ(status, "Deleted");
  EXPECT_EQ(recordsInOrder(), (std::vector<int32_t>{2, 3, 1}));
  con_.pushKeys({kF9, kF10});
  EXPECT_TRUE(runOn(2));
  EXPECT_EQ(storedRecord(2), stored);  // undeleted, nothing else changed
  EXPECT_FALSE(areas::deleted());

  // A new record in Append: F9 flips the mark in the buffer, which is appended with the record and its
  // key. A stale end of file left by an earlier command does not end Append before its first form.
  areas::currentTable().eof = true;
  con_.pushKeys({ch('A'), ch('A'), ch('R'), ch('O'), ch('N'), key::kEnter, kF9, kF10, key::kEscape});
  MainProgram program;
  program.appendRecords();
  EXPECT_EQ(areas::recCount(), 4);
  EXPECT_EQ(storedRecord(4), "*AARON      ");  // ID passed over: still blank
  EXPECT_EQ(recordsInOrder(), (std::vector<int32_t>{4, 2, 3, 1}));
  EXPECT_EQ(con_.pendingKeys(), 0u);
}

TEST_F(RecordFormTest, HelpScreenNamesTheKeysThatWork) {
  for (auto [columns, lines] : {std::pair{80, 24}, {80, 25}, {132, 43}, {300, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    con_.resize(columns, lines);
    openTable({{"NAME", 'C', 10, 0}}, {{{"Ann"}}});
    std::vector<std::string> help;
    con_.onKeyRead([&] {
      for (int line = 1; line <= lines; ++line) {
        const std::string text = con_.text(line);
        const size_t at = text.find("The following commands are available:");
        if (at == std::string::npos) continue;
        EXPECT_EQ(at, static_cast<size_t>((columns - 38) / 2)) << "centred";
        for (int k = line + 2; k <= line + 8; ++k) help.push_back(trimRight(con_.text(k).substr(at + 3)));
      }
    });
    con_.pushKeys({kF1, key::kEnter, kF10});
    EXPECT_TRUE(runOn(1));
    const std::vector<std::string> expected = {
        "Cursor Keys  - Up, Down, PgUp, PgDn",
        "Next Line    - Return, Tab",
        "Quit         - F10, Alt+0",
        "Quit-No Save - Escape",
        "Delete/Undel - F9, Alt+9",
        "Help         - F1, Alt+1",
        "Find Record  - Ctrl-F",
    };
    EXPECT_EQ(help, expected);
    EXPECT_EQ(con_.text(1, 1, 16), "      NAME: Ann ");  // the form is back
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordFormTest, ThePageFillsTheWindow) {
  std::vector<FieldSpec> fields;
  std::vector<std::string> values;
  for (int i = 1; i <= 120; ++i) {
    char name[5];
    std::snprintf(name, sizeof name, "F%03d", i);
    fields.push_back({name, 'C', 200, 0});
    values.push_back("value " + std::to_string(i));
  }
  for (auto [columns, lines] : {std::pair{80, 24}, {80, 25}, {132, 43}, {300, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    con_.resize(columns, lines);
    openTable(fields, {{values}});
    std::string lastFieldLine, status, firstValue;
    char lastColumn = 0;
    con_.onKeyRead([&] {
      lastFieldLine = trimRight(con_.text(lines - 1, 1, 11));
      status = con_.text(lines, 12, 11);
      firstValue = trimRight(con_.text(1, 13, columns - 13));
      lastColumn = static_cast<char>(con_.charAt(columns, 2));
    });
    con_.pushKeys({kF10});
    EXPECT_TRUE(runOn(1));
    char expected[32];
    std::snprintf(expected, sizeof expected, "      F%03d:", lines - 1);  // a field on every line above
    EXPECT_EQ(lastFieldLine, expected);
    EXPECT_EQ(status, "Update 1/1 ");
    // The value takes the rest of the line, never its last column.
    EXPECT_EQ(firstValue, "value 1");
    EXPECT_EQ(lastColumn, ' ');
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(RecordFormTest, AResizeKeepsWhatIsBeingTyped) {
  openTable({{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}}, {{{"Ann", "Bern"}}});
  std::vector<std::string> seen;
  con_.onKeyRead([&] { seen.push_back(con_.text(1, 1, 23) + "|" + con_.text(platform::screenLines(), 12, 10)); });
  con_.typeText("Bo");
  con_.pushResize(132, 43);
  con_.typeText("b");
  con_.pushResize(80, 24);
  con_.pushKeys({key::kEnter, kF10});
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(storedRecord(1), " Bob       Bern      ");
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[3], "      NAME: Bo         |Update 1/1");  // after the first resize, on line 43
  EXPECT_EQ(seen[5], "      NAME: Bob        |Update 1/1");  // after the second, on line 24
  EXPECT_EQ(con_.cursorY(), 2);

  // The save box over the form, drawn again at the new size with the form under it.
  seen.clear();
  con_.onKeyRead([&] {
    const int boxLine = (platform::screenLines() - 6) / 2 + 2;
    seen.push_back(trimRight(con_.text(boxLine)) + "|" + con_.text(1, 1, 16));
  });
  con_.typeText("Carl");
  con_.pushKeys({key::kEscape});
  con_.pushResize(100, 30);
  con_.pushKeys({ch('y')});
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(storedRecord(1), " Carl      Bern      ");
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_NE(seen[6].find(" Record has been modified!"), std::string::npos) << seen[6];
  EXPECT_EQ(seen[6].substr(seen[6].find('|')), "|      NAME: Carl");
}

TEST_F(RecordFormTest, FieldsTheFormCannotEditArePassedOver) {
  // A field of another type at either end: the cursor never stops on it.
  openTable({{"RAW", 'B', 4, 0}, {"NAME", 'C', 5, 0}, {"PIC", 'G', 4, 0}}, {{{"", "Ann", ""}}});
  std::vector<int> lines;
  con_.onKeyRead([&] { lines.push_back(con_.cursorY()); });
  con_.pushKeys({key::kUp, key::kEnter, key::kPgDn});
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(lines, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(con_.text(1, 1, 12), "       RAW: ");

  // No field to edit at all: the form waits for keys (a character beeps) instead of spinning.
  openTable({{"RAW", 'B', 4, 0}}, {{{""}}}, 0x03, {}, "U");
  con_.pushKeys({ch('a'), kF10});
  const int beeps = con_.beepCount();
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(con_.beepCount() - beeps, 1);
  con_.pushKeys({key::kEscape});
  EXPECT_FALSE(runOn(1));
}

TEST_F(RecordFormTest, StatusLineKeepsTheHelpMarkWithSevenDigitNumbers) {
  {
    writer::DbfWriter big(dir_.file("BIG.DBF"), {{"C", 'C', 1, 0}});
    for (int i = 0; i < 1234567; ++i) big.add({"x"});
  }
  areas::useTable(dir_.file("BIG"));
  table_ = dir_.file("BIG");
  std::string status;
  con_.onKeyRead([&] { status = con_.text(25); });
  con_.pushKeys({kF10});
  EXPECT_TRUE(runOn(1234567));
  EXPECT_EQ(status.substr(11, 23), "Update 1234567/1234567 ");
  EXPECT_NE(status.find("\xB3" "F1-Help" "\xB3"), std::string::npos) << status;
  EXPECT_NE(status.find("BIG.DBF"), std::string::npos) << "the name, cut from its front when it must be";
}

TEST_F(RecordFormTest, DisplayModeShowsAndMovesWithoutEditing) {
  openTable({{"NAME", 'C', 10, 0}, {"BORN", 'D', 8, 0}}, {{{"Ann", "20991231"}}});
  const std::string stored = storedRecord(1);
  con_.pushKeys({ch('X'), ch('Y'), key::kEscape});
  EXPECT_FALSE(runOn(1, RecordForm::Mode::kDisplay));
  EXPECT_EQ(bufferBytes(), stored);
  EXPECT_EQ(con_.text(25, 12, 11), "Display 1/1");
  EXPECT_EQ(con_.text(2, 13, 10), "12/31/2099");
}

}  // namespace
}  // namespace dbf
