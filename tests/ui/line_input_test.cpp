// The line editor: typing, the first-key rule, insert and overwrite, the keys that end an input, Escape,
// hold-at-end, the date template, refusals, and a field scrolling sideways within its room.
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "ui/screen.h"
#include "util/code_page_names.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

namespace key = platform::key;
using platform::KeyStroke;

// The cast comes first so that a char with its high bit set is passed on as 128 to 255 and not as
// a negative number. Control codes go the same way: ch(20) below is Ctrl+T.
KeyStroke ch(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

// One run of the editor: the first five values set up the input, the keys are played to it, and
// the rest is what must come out.
struct InputCase {
  const char* name;
  std::string initial;
  int width;
  bool templateMode, holdAtEnd;
  std::vector<KeyStroke> keys;  // the last one ends the input
  std::string result;
  int cursorBeforeLastKey;      // 1-based position in the field while the last key was awaited
  int beeps;
  // Also the flag for Escape: a case that leaves this empty expects an input that was not escaped.
  std::string escapedText = "";  // when the input was left with Escape
  bool continueText = false;
};

// An input of `text` in a field `width` characters wide at (kX, kY).
LineInput inputOf(const std::string& text, int width);

// kX and kY are public because the free function inputOf() reads them; a field away from column 1
// makes the tests subtract kX to get a position in the field.
class LineInputTest : public UiTest {
 public:
  static constexpr int kX = 5, kY = 3;

 protected:
  // One editor serves all cases of a test, yet each case starts in insert mode: two neighbouring
  // UTF-8 cases press Ins once each and both expect overwrite.
  LineEditor editor_;
};

// Sets the text, place and width and leaves the other settings at LineInput's defaults; a test
// changes those it is about.
LineInput inputOf(const std::string& text, int width) {
  LineInput input;
  input.text = text;
  input.x = LineInputTest::kX;
  input.y = LineInputTest::kY;
  input.width = width;
  return input;
}

TEST_F(LineInputTest, KeysEditTheTextAsTheyShould) {
  const KeyStroke kF10 = key::functionKey(10);
  // Template example: over "12/31/1999" the first digit blanks the old date, so 0 and 1 give "01/
  // /    " with the cursor at 4, past the separator. After a moving key the old digits stay:
  // Right, Right, 5 gives "12/51/1999". Backspace at position 4 blanks the digit there and goes
  // back to position 2.
  const InputCase kCases[] = {
      {"the first character replaces the text", "ABC", 10, false, false, {ch('X'), key::kEnter}, "X", 2, 0},
      {"after a moving key it is inserted", "ABC", 10, false, false, {key::kRight, ch('X'), key::kEnter}, "AXBC", 3,
       0},
      {"a full field refuses what is typed into it and keeps its text", "ABC", 3, false, false,
       {key::kHome, ch('X'), ch('Y'), key::kEnter}, "ABC", 1, 2},
      {"a blank at the end of a full field makes room", "AB ", 3, false, false, {key::kHome, ch('X'), key::kEnter},
       "XAB", 2, 0},
      {"an input refused before goes on from its text", "12", 5, false, false, {ch('3'), key::kEnter}, "123", 4, 0,
       "", true},
      {"a one-letter answer is typed over", "Y", 1, false, true, {key::kHome, ch('N'), key::kEnter}, "N", 1, 0},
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
    LineInput input = inputOf(c.initial, c.width);
    input.templateMode = c.templateMode;
    input.holdAtEnd = c.holdAtEnd;
    input.continueText = c.continueText;
    int cursor = 0;
    // Runs at every key read, so the value left after the run is the position at the last read. It
    // is set anew for each case because it refers to a local of this pass.
    con_.onKeyRead([&] { cursor = con_.cursorX() - kX + 1; });
    // The console's count runs on through the cases, so each case compares the difference.
    const int beepsBefore = con_.beepCount();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    const LineInputResult result = editor_.run(input);
    EXPECT_EQ(result.text, c.result);
    // Shows that the last key, and no earlier one, ended the input; a key left over would also be
    // read by the next case.
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(cursor, c.cursorBeforeLastKey);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
    EXPECT_EQ(result.escaped, !c.escapedText.empty());
    // The typed text is compared just for Escape cases, where result.text has gone back to the
    // initial text.
    if (result.escaped) {
      EXPECT_EQ(result.escapedText, c.escapedText);
    }
  }
}

TEST_F(LineInputTest, TheResultNamesTheKeyThatEndedTheInput) {
  const KeyStroke kF10 = key::functionKey(10);
  // Each pair is the key pressed and the key the result must report. They differ for Ctrl+T alone,
  // which is reported as the key it stands for.
  const std::pair<KeyStroke, KeyStroke> kEndKeys[] = {
      {key::kEnter, key::kEnter},       {key::kTab, key::kTab},           {key::kShiftTab, key::kShiftTab},
      {key::kUp, key::kUp},             {key::kDown, key::kDown},         {key::kPgUp, key::kPgUp},
      {key::kPgDn, key::kPgDn},         {key::kCtrlHome, key::kCtrlHome}, {key::kCtrlEnd, key::kCtrlEnd},
      {key::functionKey(1), key::functionKey(1)}, {kF10, kF10},
      {ch(20), key::kCtrlHome},  // Ctrl+T, the second key of Ctrl-Home
      {ch(6), ch(6)},            // Ctrl+F, listed by the caller
  };
  for (const auto& [k, reported] : kEndKeys) {
    LineInput input = inputOf("ABC", 10);
    // F1, F10 and Ctrl+F have to be listed to end the input, while Enter, Tab and the moving keys
    // in the table end it unlisted.
    input.exitKeys = {key::functionKey(1), kF10, ch(6)};
    // The Q replaces "ABC" under the first-key rule, so the result "Q" also shows that the edit is
    // kept whichever key ends the input.
    con_.pushKeys({ch('Q'), k});
    const LineInputResult result = editor_.run(input);
    EXPECT_EQ(result.text, "Q") << int(k.scan);
    EXPECT_EQ(result.key, reported) << int(k.scan);
  }
  // Typing past the end ends it as Enter; a character the text cannot hold beeps.
  LineInput input = inputOf("", 2);
  input.holdAtEnd = false;
  // An empty string is how the encoder says that the text cannot hold a character. Here "a" is
  // taken, the euro sign is refused with a beep, and "b" fills the two places and ends the input.
  input.encode = [](char32_t c) { return c == U'\u20AC' ? std::string() : std::string(1, static_cast<char>(c)); };
  con_.typeUtf8("a\u20ACb");
  const int beeps = con_.beepCount();
  const LineInputResult result = editor_.run(input);
  EXPECT_EQ(result.text, "ab");
  EXPECT_EQ(result.key, key::kEnter);
  EXPECT_EQ(con_.beepCount() - beeps, 1);
}

// In a UTF-8 text the cursor and the editing keys take whole characters, and the width counts bytes.
TEST_F(LineInputTest, MultiByteCharactersAreEditedWhole) {
  // The keys are played first, then typedAfter, then an Enter that the test adds itself.
  struct Case {
    const char* name;
    std::string initial;  // UTF-8 bytes
    int width;
    std::vector<KeyStroke> keys;
    const char* typedAfter;  // typed after the keys (UTF-8), before Enter
    std::string result;
    int cursorAtEnter;  // screen column of the cursor (1-based in the field) while Enter was awaited
    int beeps;
  };
  // Widths are in bytes: "aéb" has 4, and replacing the 2-byte é by the 3-byte € needs 5, so width
  // 4 beeps and width 5 takes it. Columns are counted apart: in "日本x" the x stands at column 5,
  // after two characters of two columns each. In the last case the é fills the sixth byte, so the
  // cursor holds on it at column 4.
  const Case kCases[] = {
      {"Backspace takes a whole character", "aé€", 8, {key::kEnd, key::kBackspace}, "", "aé", 3, 0},
      {"Del takes a whole character", "é€b", 6, {key::kRight, key::kDel}, "", "éb", 2, 0},
      {"overwrite: a longer character that does not fit beeps", "aéb", 4, {key::kIns, key::kRight}, "€", "aéb", 2, 1},
      {"overwrite: one that fits replaces a character", "aéb", 5, {key::kIns, key::kRight}, "€", "a€b", 3, 0},
      {"a wide character takes two columns", "日本x", 9, {key::kEnd, key::kLeft}, "", "日本x", 5, 0},
      {"a broken sequence is one character and keeps its bytes", "a\xE2\x82z", 6, {key::kEnd}, "é", "a\xE2\x82zé", 4,
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LineInput input = inputOf(c.initial, c.width);
    input.page = codePageNamed("utf-8");
    // Enter is pushed after the text in every case, so a field that the typing fills must stay
    // open to read it; the last case fills all its 6 bytes.
    input.holdAtEnd = true;
    int cursor = 0;
    con_.onKeyRead([&] { cursor = con_.cursorX() - kX + 1; });
    const int beepsBefore = con_.beepCount();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    con_.typeUtf8(c.typedAfter);
    con_.pushKey(key::kEnter);
    EXPECT_EQ(editor_.run(input).text, c.result);
    EXPECT_EQ(cursor, c.cursorAtEnter);
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
  }
}

TEST_F(LineInputTest, AWideFieldScrollsWithinItsRoom) {
  LineInput input = inputOf("", 20);
  // The text may grow to 20 while five columns show it, so typing has to scroll.
  input.viewWidth = 5;
  platform::moveCursor(kX + 5, kY);
  platform::writeText("|");  // just past the room: never written over
  std::vector<std::string> shown;
  // Reads six columns, the room and the mark after it, before each key is taken; the first entry
  // is therefore the empty field.
  con_.onKeyRead([&] { shown.push_back(con_.text(kY, kX, 6)); });
  con_.typeText("ABCDEFG");
  con_.pushKeys({key::kHome, key::kEnd, key::kEnter});
  EXPECT_EQ(editor_.run(input).text, "ABCDEFG");
  // Ten reads: seven letters, Home, End and Enter. Up to "ABCD" the cursor still has the fifth
  // column; "E" needs one more, so the view moves on by one to "BCDE ". Home shows the text from
  // its start, and End leaves a free column for the cursor again.
  const std::vector<std::string> expected = {"     |", "A    |", "AB   |", "ABC  |", "ABCD |", "BCDE |",
                                             "CDEF |", "DEFG |", "ABCDE|", "DEFG |"};
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace dbf
