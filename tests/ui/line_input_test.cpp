// The line editor: typing, the first-key rule, insert and overwrite, the keys that end an input, Escape,
// hold-at-end, the date template, refusals, and a field scrolling sideways within its room.
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

namespace key = platform::key;
using platform::KeyStroke;

KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

struct InputCase {
  const char* name;
  std::string initial;
  int width;
  bool templateMode, holdAtEnd;
  std::vector<KeyStroke> keys;  // the last one ends the input
  std::string result;
  int cursorBeforeLastKey;      // 1-based position in the field while the last key was awaited
  int beeps;
  std::string escapedText = "";  // when the input was left with Escape
};

class LineInputTest : public UiTest {
 protected:
  static constexpr int kX = 5, kY = 3;
  LineEditor editor_;
};

TEST_F(LineInputTest, KeysEditTheTextAsTheyShould) {
  const KeyStroke kF10 = key::functionKey(10);
  const InputCase kCases[] = {
      {"the first character replaces the text", "ABC", 10, false, false, {ch('X'), key::kEnter}, "X", 2, 0},
      {"after a moving key it is inserted", "ABC", 10, false, false, {key::kRight, ch('X'), key::kEnter}, "AXBC", 3,
       0},
      {"overflow beeps and drops the last character", "ABC", 3, false, false, {key::kHome, ch('X'), key::kEnter},
       "XAB", 1, 1},
      {"typing past the end ends the input", "", 3, false, false, {ch('A'), ch('B'), ch('C')}, "ABC", 3, 0},
      {"hold at end keeps it open", "", 3, false, true, {ch('A'), ch('B'), ch('C'), key::kEnter}, "ABC", 3, 0},
      {"End in a full field holds; Right then ends", "ABC", 3, false, false, {key::kEnd, key::kRight}, "ABC", 3, 0},
      {"Ins switches to overwrite", "ABC", 10, false, false, {key::kRight, key::kIns, ch('X'), key::kEnter}, "AXC", 3,
       0},
      {"Del deletes under the cursor", "ABC", 10, false, false, {key::kDel, key::kEnter}, "BC", 1, 0},
      {"Backspace deletes before the cursor", "ABC", 10, false, false, {key::kEnd, key::kBackspace, key::kEnter},
       "AB", 3, 0},
      {"Backspace at position 1 changes nothing", "ABC", 10, false, false, {key::kBackspace, key::kEnter}, "ABC", 1,
       0},
      {"Escape gives back the initial text", "ABC", 10, false, false, {ch('X'), ch('Y'), key::kEscape}, "ABC", 3, 0,
       "XY"},
      {"F10 is no exit key unless listed: it beeps", "ABC", 10, false, false, {kF10, key::kEnter}, "ABC", 1, 1},
      {"other editing keys beep", "ABC", 10, false, false, {key::functionKey(2), ch(1), key::kEnter}, "ABC", 1, 2},
      {"template: digits over the template, separators skipped", "12/31/1999", 10, true, false,
       {ch('0'), ch('1'), key::kEnter}, "01/  /    ", 4, 0},
      {"template: a letter beeps", "12/31/1999", 10, true, false, {ch('0'), ch('a'), key::kEnter}, "0 /  /    ", 2,
       1},
      {"template: Backspace blanks the digit and steps over the separator", "01/2 /    ", 10, true, false,
       {key::kRight, key::kRight, key::kBackspace, key::kEnter}, "01/  /    ", 2, 0},
      {"template: Ins and Del beep", "12/31/1999", 10, true, false, {key::kIns, key::kDel, key::kEnter}, "12/31/1999",
       1, 2},
      {"template: the cursor keys step over separators", "12/31/1999", 10, true, false,
       {key::kRight, key::kRight, ch('5'), key::kEnter}, "12/51/1999", 5, 0},
      {"template: typing fills the date and ends the input", "  /  /    ", 10, true, false,
       {ch('0'), ch('2'), ch('2'), ch('9'), ch('2'), ch('0'), ch('0'), ch('0')}, "02/29/2000", 10, 0},
  };
  for (const InputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    editor_.templateMode = c.templateMode;
    editor_.holdAtEnd = c.holdAtEnd;
    int cursor = 0;
    con_.onKeyRead([&] { cursor = con_.cursorX() - kX + 1; });
    const int beepsBefore = con_.beepCount();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    EXPECT_EQ(editor_.lineInput(c.initial, kX, kY, c.width), c.result);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(cursor, c.cursorBeforeLastKey);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(editor_.inputEscaped, !c.escapedText.empty());
    if (editor_.inputEscaped) {
      EXPECT_EQ(editor_.escapedText, c.escapedText);
    }
  }
}

TEST_F(LineInputTest, TheKeyThatEndedTheInputStaysInLastKey) {
  const std::pair<KeyStroke, bool> kEndKeys[] = {
      {key::kEnter, false}, {key::kTab, false},      {key::kShiftTab, true}, {key::kUp, true},
      {key::kDown, true},   {key::kPgUp, true},      {key::kPgDn, true},     {key::kCtrlHome, true},
      {key::kCtrlEnd, true}, {key::functionKey(1), true}, {key::functionKey(9), true}, {key::functionKey(10), true},
      {ch(20), true},  // Ctrl+T, the second key of Ctrl-Home
  };
  for (const auto& [k, extended] : kEndKeys) {
    editor_.editExitKeys = ";CD";
    con_.pushKeys({ch('Q'), k});
    EXPECT_EQ(editor_.lineInput("ABC", kX, kY, 10), "Q") << int(k.scan);
    EXPECT_EQ(extendedKey, extended) << int(k.scan);
    const int expected = !extended ? k.ch : k.ch == 20 ? int{kKeyCtrlHome} : k.scan;
    EXPECT_EQ(lastKey, expected) << int(k.scan);
    EXPECT_TRUE(editor_.editExitKeys.empty());  // consumed
  }
}

TEST_F(LineInputTest, AWideFieldScrollsWithinItsRoom) {
  editor_.viewWidth = 5;
  platform::moveCursor(kX + 5, kY);
  platform::writeText("|");  // just past the room: never written over
  std::vector<std::string> shown;
  con_.onKeyRead([&] { shown.push_back(con_.text(kY, kX, 6)); });
  con_.typeText("ABCDEFG");
  con_.pushKeys({key::kHome, key::kEnd, key::kEnter});
  EXPECT_EQ(editor_.lineInput("", kX, kY, 20), "ABCDEFG");
  const std::vector<std::string> expected = {"     |", "A    |", "AB   |", "ABC  |", "ABCD |", "BCDE |",
                                             "CDEF |", "DEFG |", "ABCDE|", "DEFG |"};
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace dbf
