// The record form's field inputs: what each type takes, what it refuses, and fields passed through
// without a change left byte for byte as they were.
#include <gtest/gtest.h>

#include "app/main_program.h"
#include "form_fixture.h"

namespace dbf {
namespace {

// Fields whose stored texts the form could easily rewrite by mistake: an unformatted number, blank
// numbers, dates of two centuries, a blank and an invalid date, blank and "?" logicals, a float, and a
// number whose formatted form no longer fits its field.
const std::vector<FieldSpec> kTrickyFields = {
    {"NAME", 'C', 10, 0},  {"AMOUNT", 'N', 7, 2}, {"BLANKNUM", 'N', 5, 0}, {"BORN", 'D', 8, 0},
    {"DUE", 'D', 8, 0},    {"NODATE", 'D', 8, 0}, {"BADDATE", 'D', 8, 0},  {"FLAG", 'L', 1, 0},
    {"ODD", 'L', 1, 0},    {"RATE", 'F', 8, 3},   {"WIDE", 'N', 5, 1},
};
const std::vector<std::string> kTrickyValues = {"Ann",      "12.5", "",  "19991231", "20991231", "",
                                                "abcdefgh", "",     "?", "1.5",      "12345"};

class FieldInputsTest : public FormTest {};

TEST_F(FieldInputsTest, FieldsPassedThroughStayByteForByte) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    bool answer;
  };
  const std::vector<KeyStroke> enterThrough(10, key::kEnter);
  std::vector<KeyStroke> downAndBack(10, key::kDown);
  downAndBack.insert(downAndBack.end(), 10, key::kUp);
  std::vector<KeyStroke> withF10 = enterThrough;
  withF10.push_back(key::functionKey(10));
  downAndBack.push_back(key::kPgDn);
  downAndBack.push_back(key::kPgDn);
  std::vector<KeyStroke> tabsThenEscape(6, key::kTab);
  tabsThenEscape.push_back(key::kEscape);
  const Case kCases[] = {
      {"Enter through every field, F10", withF10, true},
      {"Down to the end and Up again, PgDn twice", downAndBack, true},
      {"Tab through half, Escape", tabsThenEscape, false},
      {"Help, then F10", {key::functionKey(1), key::kEnter, key::functionKey(10)}, true},
  };
  openTable(kTrickyFields, {{kTrickyValues}});
  const std::string stored = storedRecord(1);
  for (const Case& c : kCases) {
    areas::goTo(1);
    for (KeyStroke k : c.keys) con_.pushKey(k);
    EXPECT_EQ(runForm(), c.answer) << c.name;
    EXPECT_FALSE(outcome_.written) << c.name;
    EXPECT_EQ(bufferBytes(), stored) << c.name;
    EXPECT_EQ(con_.pendingKeys(), 0u) << c.name;
    EXPECT_EQ(con_.beepCount(), 0) << c.name;
  }
  // Dates show with their four-digit years.
  EXPECT_EQ(con_.text(4, 13, 10), "12/31/1999");
  EXPECT_EQ(con_.text(5, 13, 10), "12/31/2099");
  EXPECT_EQ(con_.text(6, 13, 10), "          ");  // a blank date shows blank

  // Edit writes nothing for a record left unchanged: the file keeps every byte, its header included.
  const std::string file = dbfBytes();
  MainProgram program;
  con_.pushKeys({key::kEnter, key::kEnter, key::functionKey(10), key::kEscape});
  areas::goTo(1);
  program.editRecords();
  EXPECT_EQ(dbfBytes(), file);
}

struct TypedCase {
  const char* name;
  FieldSpec field;
  std::string stored;             // the value the record starts with
  std::vector<KeyStroke> keys;    // typed into the form, ending it
  bool answer;                    // what the form answers
  std::string expected;           // the field's stored text afterwards
  int beeps;
};

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
std::vector<KeyStroke> typed(const std::string& text, std::initializer_list<KeyStroke> then = {}) {
  std::vector<KeyStroke> keys;
  for (char c : text) keys.push_back(ch(c));
  keys.insert(keys.end(), then);
  return keys;
}

const KeyStroke kF10 = key::functionKey(10);

TEST_F(FieldInputsTest, EachTypeStoresWhatWasTyped) {
  const TypedCase kCases[] = {
      {"character: the first key replaces the text", {"NAME", 'C', 10, 0}, "ABC", typed("XY", {kF10}), true,
       "XY        ", 0},
      {"character: insert after Right", {"NAME", 'C', 10, 0}, "ABC", typed("", {key::kRight, ch('X'), kF10}), true,
       "AXBC      ", 0},
      {"character: filling the field moves on", {"NAME", 'C', 3, 0}, "", typed("ABC", {kF10}), true, "ABC", 0},
      {"character: code page 437 letters", {"NAME", 'C', 4, 0}, "", typed("\x82t\x82", {kF10}), true, "\x82t\x82 ", 0},
      {"numeric: formatted with its decimals", {"AMOUNT", 'N', 7, 2}, "12.50", typed("3.456", {kF10}), true,
       "   3.46", 0},
      {"numeric: a blank number typed into", {"AMOUNT", 'N', 7, 2}, "", typed("5", {kF10}), true, "   5.00", 0},
      {"numeric: no number beeps and is edited again", {"AMOUNT", 'N', 7, 2}, "1.00",
       typed("abc", {key::kEnter, key::kHome, key::kDel, key::kDel, key::kDel, ch('7'), kF10}), true, "   7.00", 1},
      {"numeric: a stored number that no longer fits is left with Escape", {"WIDE", 'N', 5, 1}, "12345",
       {key::kEscape}, false, "12345", 0},
      {"numeric: typed too wide for the field beeps; Escape, no keeps the stored one", {"WIDE", 'N', 5, 1}, "1.0",
       typed("12345", {key::kEscape, ch('n')}), false, "  1.0", 1},
      {"numeric: negative", {"AMOUNT", 'N', 7, 2}, "", typed("-2.5", {kF10}), true, "  -2.50", 0},
      {"numeric: digits past the width are refused; what was typed stays to be corrected", {"BIG", 'N', 10, 2}, "5",
       typed("1234567890123", {key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace, key::kEnter}),
       true, " 123450.00", 4},
      {"numeric: a negative fraction without its zero", {"SMALL", 'N', 4, 2}, "", typed("-.5", {kF10}), true, "-.50",
       0},
      {"numeric: typed with its zero", {"SMALL", 'N', 4, 2}, "", typed("-0.5", {kF10}), true, "-.50", 0},
      {"numeric: as the file holds it", {"SMALL", 'N', 4, 2}, "", typed("-.99", {kF10}), true, "-.99", 0},
      {"numeric: extra decimals are rounded", {"AMOUNT", 'N', 7, 2}, "", typed("9.999", {kF10}), true, "  10.00", 0},
      {"numeric: a fraction that fits only without its zero", {"SHORT", 'N', 3, 2}, "", typed("0.5", {kF10}), true,
       ".50", 0},
      {"float: shown and edited as a number", {"RATE", 'F', 8, 3}, "", typed("1.5", {kF10}), true, "   1.500", 0},
      {"date: typed over the template", {"DUE", 'D', 8, 0}, "19991231", typed("01022099"), true, "20990102", 0},
      {"date: one that does not exist beeps; Escape, no keeps the stored one", {"DUE", 'D', 8, 0}, "19991231",
       typed("02302000", {key::kEscape, ch('n')}), false, "19991231", 1},
      {"date: a letter beeps", {"DUE", 'D', 8, 0}, "", typed("0x1022000"), true, "20000102", 1},
      {"date: a two-digit year takes the current century", {"DUE", 'D', 8, 0}, "", typed("010203", {key::kEnter}),
       true, "20030102", 0},
      {"date: blanked with Backspace", {"DUE", 'D', 8, 0}, "19991231",
       {key::kEnd, key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace,
        key::kBackspace, key::kBackspace, key::kBackspace, kF10},
       true, "        ", 0},
      {"logical: y is true", {"FLAG", 'L', 1, 0}, "", typed("y", {kF10}), true, "T", 0},
      {"logical: n is false", {"FLAG", 'L', 1, 0}, "T", typed("n", {kF10}), true, "F", 0},
      {"logical: another letter beeps and is edited again", {"FLAG", 'L', 1, 0}, "F", typed("xt", {kF10}), true,
       "T", 1},
      {"logical: ? is left with Escape", {"FLAG", 'L', 1, 0}, "?", {key::kEscape}, false, "?", 0},
      {"logical: a letter typed over ? beeps; Escape, no keeps ?", {"FLAG", 'L', 1, 0}, "?",
       typed("x", {key::kEscape, ch('N')}), false, "?", 1},
  };
  for (const TypedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A second field after the one under test, so that a filled field has somewhere to move on to.
    openTable({c.field, {"LAST", 'C', 2, 0}}, {{{c.stored, ""}}});
    const int beepsBefore = con_.beepCount();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    if (c.answer && c.keys.back() != kF10) con_.pushKey(kF10);
    areas::goTo(1);
    EXPECT_EQ(runForm(), c.answer);
    EXPECT_EQ(areas::getField(c.field.name), c.expected);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(outcome_.written, areas::getField(c.field.name) != writer::storedText(c.field, c.stored));
    areas::closeAll();
    areas::selectArea(1);
  }
}

TEST_F(FieldInputsTest, AnInvalidDateSaysSoOnTheStatusLine) {
  openTable({{"DUE", 'D', 8, 0}, {"LAST", 'C', 2, 0}}, {{{"", ""}}});
  std::vector<std::string> status;
  con_.onKeyRead([&] { status.push_back(trimRight(con_.text(25, 2, 78))); });
  con_.typeText("02302024");  // fills the template: refused, February has no 30th
  con_.pushKeys({key::kEscape, ch('n')});
  EXPECT_FALSE(runOn(1));
  ASSERT_EQ(status.size(), 10u);
  EXPECT_EQ(status[8], "02/30/2024 is not a date.");
}

TEST_F(FieldInputsTest, BlankFieldsPassedThroughShowBlank) {
  openTable({{"AMOUNT", 'N', 7, 2}, {"FLAG", 'L', 1, 0}, {"RATE", 'F', 8, 3}, {"DUE", 'D', 8, 0}, {"NAME", 'C', 4, 0}},
            {{{"", "", "", "", "x"}}});
  const std::string stored = storedRecord(1);
  con_.pushKeys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, kF10});
  EXPECT_TRUE(runOn(1));
  for (int line = 1; line <= 4; ++line) EXPECT_EQ(trimRight(con_.text(line, 13, 10)), "") << line;
  EXPECT_EQ(storedRecord(1), stored);
}

TEST_F(FieldInputsTest, ARefusedNumberSaysWhyOnTheStatusLine) {
  openTable({{"BIG", 'N', 6, 2}, {"LAST", 'C', 2, 0}}, {{{"1", ""}}});
  std::vector<std::string> status;
  con_.onKeyRead([&] { status.push_back(trimRight(con_.text(25, 2, 78)) + "|" + con_.text(1, 13, 6)); });
  con_.typeText("123456");                       // fills the field: refused, 123456.00 is too wide
  con_.pushKeys({key::kEscape, ch('n')});  // the save box: no
  EXPECT_FALSE(runOn(1));
  ASSERT_EQ(status.size(), 8u);
  // The field shows what was typed, and the status line why it was refused.
  EXPECT_EQ(status[6], "123456 does not fit: the field holds 6 characters with 2 decimals.|123456");
  EXPECT_EQ(storedRecord(1), "      1  ");
}

TEST_F(FieldInputsTest, WideCharacterFieldsScrollWithinTheirLine) {
  openTable({{"LONG", 'C', 254, 0}, {"NEXT", 'C', 5, 0}}, {{{"", "next"}}});
  std::string text;
  for (int i = 0; i < 254; ++i) text.push_back(static_cast<char>('A' + i % 26));
  int widest = 0;
  std::string shown;
  con_.onKeyRead([&] {
    // Nothing is written into the last column or onto the next line while the field scrolls.
    EXPECT_EQ(con_.charAt(80, 1), ' ');
    EXPECT_EQ(con_.text(2, 1, 17), "      NEXT: next ");
    widest = std::max(widest, con_.cursorX());
    shown = con_.text(1, 13, 67);
  });
  con_.typeText(text);  // fills the field and moves on to NEXT
  con_.pushKeys({key::kUp, key::kEnd, kF10});
  EXPECT_TRUE(runOn(1));
  EXPECT_EQ(areas::getField("LONG"), text);
  EXPECT_EQ(widest, 79);
  // After End the field shows its tail, ending in the line's last column but one.
  EXPECT_EQ(shown, text.substr(254 - 67));
  // Left alone, it shows its start.
  EXPECT_EQ(con_.text(1, 13, 67), text.substr(0, 67));
}

}  // namespace
}  // namespace dbf
