// The memo viewer and editor over the in-memory console: what the keys do to the line list (text and
// tags), where the cursor ends, what the screen shows, and which keys are refused with a beep.
#include "ui/memo_editor.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "memo/dbt_memo.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "ui/memo_keys.h"
#include "ui/screen.h"

namespace dbf {
namespace {

using platform::KeyStroke;

// The row above the status line in a window 80 columns wide; the test that changes the window's
// width builds its own.
const std::string kDoubleLine(80, static_cast<char>(205));

// `text` must not be longer than `width`: the subtraction is unsigned and would wrap round to a
// huge count.
std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Lines written as "H:text" (ends a paragraph) or "S:text" (wrapped).
using Lines = std::vector<std::string>;

// Gives each test an in-memory console of its own and a line list, with helpers that write and
// read the list in the H:/S: form, so that a whole memo can be compared at once.
class MemoScreenTest : public ::testing::Test {
 protected:
  // use_ makes con_ the console that the platform calls below act on, so it has to be set up
  // before them.
  MemoScreenTest() : use_(con_) {
    platform::setWindow(1, 1, 80, 25);
    setColours(14, 11, 1, 1, 7);
    useNormalColours();
    platform::clearWindow();
  }

  // Replaces the whole list. An empty line is written "H:". The assertion leaves just this
  // function, so after a badly written line the caller goes on with the lines put in so far.
  void setLines(const Lines& encoded) {
    lines_.freeAll();
    for (const std::string& line : encoded) {
      ASSERT_TRUE(line.size() >= 2 && (line[0] == 'H' || line[0] == 'S') && line[1] == ':') << line;
      lines_.insertText(line[0] == 'H' ? kHardReturn : kSoftReturn, line.substr(2));
    }
  }

  Lines contents() {
    Lines out;
    for (const StringItem* item : lines_) {
      // A tag that is neither kind of line end comes out as "?:", which no expected list contains,
      // so the comparison fails and shows it.
      std::string tag = item->tag == kHardReturn ? "H:" : item->tag == kSoftReturn ? "S:" : "?:";
      out.push_back(tag + item->text);
    }
    return out;
  }

  // Names in angle brackets stand for special keys and the rest is typed as it is. The keys are
  // queued and read once run() is called, so several calls add up, with resizes between them if
  // need be.
  void keys(const std::string& text) {
    for (const KeyStroke& k : script(text)) con_.pushKey(k);
  }

  // `count` hard lines "Line 1", "Line 2", ...
  void numberedLines(int count) {
    lines_.freeAll();
    for (int i = 1; i <= count; ++i) lines_.insertText(kHardReturn, "Line " + std::to_string(i));
  }

  // Rows count from 1 on the console, while line indexes in the list count from 0.
  std::string row(int line) { return con_.text(line); }

  platform::MemoryConsole con_;
  // Declared after con_, so it is built after the console and destroyed before it.
  platform::ScopedConsole use_;
  // Neither number is a ceiling: the tests put up to 2000 lines in this list without changing its
  // limit.
  StringItemCollection lines_{50, 10};
};

// ---------------------------------------------------------------- editing

struct EditCase {
  // One run of the editor: the list before, the keys, and the list, position, beeps and modified
  // flag after.
  const char* name;
  // A line may be one character longer than this when the last one is a blank: at width 10, "aaaa
  // bbbbc " with its 11 characters is a valid line.
  int wrapWidth;
  // Must already be wrapped at wrapWidth; check() refuses a case that is not.
  Lines before;
  const char* keys;  // F10 follows
  Lines after;
  // Both count from 0, so col equals the line's length when the cursor stands after its last
  // character.
  int line, col;  // the current line and the column in it afterwards
  int beeps;
  // Says that the editor marks the memo as changed, which is not quite the same as changed text:
  // Enter in overwrite mode leaves every line as it was and still sets it.
  bool modified;
};

class MemoEditorTest : public MemoScreenTest {
 protected:
  // Runs one case from start to end. Besides the expected values it checks two rules that hold for
  // every edit: the lines are still wrapped at the width, and the screen's cursor agrees with the
  // editor's own position.
  void check(const EditCase& c) {
    SCOPED_TRACE(c.name);
    setLines(c.before);
    // Lines that were not wrapped at the start would let the editor's first rewrap change more
    // than the keys did, and the expected lines would then prove nothing about the keys.
    ASSERT_TRUE(WrappedLines(lines_, c.wrapWidth).isWrapped()) << "a case starts from lines as a load gives them";
    keys(std::string(c.keys) + "<F10>");
    MemoEditor editor(lines_, c.wrapWidth);
    EXPECT_TRUE(editor.run());
    EXPECT_EQ(contents(), c.after);
    EXPECT_TRUE(WrappedLines(lines_, c.wrapWidth).isWrapped());
    EXPECT_EQ(editor.lineIndex, c.line);
    EXPECT_EQ(editor.editCol, c.col);
    // The edit column counts from 0 and the screen from 1.
    EXPECT_EQ(con_.cursorX(), c.col + 1) << "the screen's cursor stands at the edit column";
    EXPECT_EQ(con_.cursorY(), c.line - editor.topLine + 1);
    EXPECT_EQ(con_.beepCount(), c.beeps);
    EXPECT_EQ(editor.modified, c.modified);
    EXPECT_EQ(con_.pendingKeys(), 0u);
    // A new console sets the beep count and the key queue back, which is why the beeps above are
    // compared without a starting value. The assignment keeps the object in its place, so use_
    // still refers to it; the window then has to be set again.
    con_ = platform::MemoryConsole();
    platform::setWindow(1, 1, 80, 25);
    platform::clearWindow();
  }
};

TEST_F(MemoEditorTest, TypingWrapsAtTheWidth) {
  // 60 + 1 + 8 characters, one short of the width of 70.
  const std::string l69 = std::string(60, 'a') + " bbbbbbbb";  // 69 characters
  // A push, traced: "xxxx" before "aaa bbb " makes "xxxxaaa bbb", 11 characters at width 10, so
  // "bbb" moves down. "bbb ccc ddd" is 11 again and passes "ddd" on, and "ddd eee" has room. The
  // cursor keeps its place in the text, not on the screen: it follows the word it is in to the
  // next line, and stays when the word moved is the one after it.
  const EditCase kCases[] = {
      {"a line may fill the width", 70, {"H:" + l69}, "<End>c", {"H:" + l69 + "c"}, 0, 70, 0, true},
      {"typing past the width moves the last word and the cursor to a new line that ends the paragraph",
       70, {"H:" + l69}, "<End>cc", {"S:" + std::string(60, 'a') + " ", "H:bbbbbbbbcc"}, 1, 10, 0, true},
      {"the same at a small width", 10, {"H:aaaa bbb"}, "<End>ccc", {"S:aaaa ", "H:bbbccc"}, 1, 6, 0, true},
      {"a space after the width's last character stays on the line", 10, {"H:aaaa bbbb"}, "<End>c ",
       {"H:aaaa bbbbc "}, 0, 11, 0, true},
      {"a space typed at the width ends the line there and the cursor goes on to the next", 10,
       {"H:aaaa bbbb"}, "<End> c", {"S:aaaa bbbb ", "H:c"}, 1, 1, 0, true},
      {"a word longer than the width is cut at the width", 10, {"H:"}, "abcdefghijk",
       {"S:abcdefghij", "H:k"}, 1, 1, 0, true},
      {"a hyphen is a break and stays at the end of the line", 10, {"H:aaaa-bbbb"}, "<End>cc",
       {"S:aaaa-", "H:bbbbcc"}, 1, 6, 0, true},
      {"typing into a full paragraph pushes words down the soft lines until one has room", 10,
       {"S:aaa bbb ", "S:ccc ddd ", "H:eee"}, "xxxx", {"S:xxxxaaa ", "S:bbb ccc ", "H:ddd eee"}, 0, 4, 0, true},
      {"words pushed out of a paragraph's last line go to a new line that ends the paragraph", 10,
       {"S:aaa bbb ", "H:ccc ddd", "H:next"}, "xxxx", {"S:xxxxaaa ", "S:bbb ccc ", "H:ddd", "H:next"}, 0, 4, 0,
       true},
      {"a line that ends exactly at its break moves nothing while the cursor stays before it", 10,
       {"S:aaa bbbb ", "H:ccc"}, "<Right>x", {"S:axaa bbbb ", "H:ccc"}, 0, 2, 0, true},
      {"the cursor before the break stays on its line, and typing goes on there", 10, {"H:aa bbbbbb"},
       "<Right><Right>xy", {"S:aaxy ", "H:bbbbbb"}, 0, 4, 0, true},
      {"the cursor stays on its line when the word after it is pushed on", 10, {"S:aaaaaaa b ", "H:cc"},
       "<Right><Right><Right><Right><Right><Right>xy", {"S:aaaaaaxya ", "H:b cc"}, 0, 8, 0, true},
      {"the cursor goes with the word it is in when that word moves on", 10, {"S:aaaaaaa b ", "H:cc"},
       "<End><Left>xy", {"S:aaaaaaa ", "H:bxy cc"}, 1, 3, 0, true},
      {"overwriting the space between two words joins them, and the joined word wraps", 10,
       {"S:aaaa bbbb ", "H:cc"}, "<Ins><End><Left>x", {"S:aaaa ", "H:bbbbxcc"}, 1, 5, 0, true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, OverwriteModeReplacesAndAppendsAtTheEnd) {
  // Each case starts in insert mode because check() builds a new editor, so a single Ins means
  // overwrite. At the end of a line there is no character to replace, which is why typing there
  // appends.
  const EditCase kCases[] = {
      {"overwrite replaces the character under the cursor", 70, {"H:abc"}, "<Ins>x", {"H:xbc"}, 0, 1, 0, true},
      {"overwrite at the end of a line appends", 70, {"H:abc"}, "<Ins><End>de", {"H:abcde"}, 0, 5, 0, true},
      {"overwrite on an empty line appends", 70, {"H:"}, "<Ins>ab", {"H:ab"}, 0, 2, 0, true},
      {"overwrite past the width wraps as insert does", 10, {"H:aaaa bbbb"}, "<Ins><End>cc",
       {"S:aaaa ", "H:bbbbcc"}, 1, 6, 0, true},
      {"Ins twice is insert again and changes no text", 70, {"H:abc"}, "<Ins><Ins>x", {"H:xabc"}, 0, 1, 0, true},
      {"Ins alone edits nothing", 70, {"H:abc"}, "<Ins>", {"H:abc"}, 0, 0, 0, false},
  };
  for (const EditCase& c : kCases) check(c);
}

// These keys work on paragraphs, not on screen lines: at a hard return they join or split, while
// at a soft return there is no line end to delete, so the character beyond it goes.
TEST_F(MemoEditorTest, JoinSplitAndRemoveLines) {
  // Two cases traced at width 10. Joining "aaaa bbb" and "cc dd" gives "aaaa bbbcc dd"; the first
  // line takes ten characters and the blank after them, and "dd" wraps. Backspace after the soft
  // line "aaaa " deletes its blank, which leaves one word of 13 characters, cut into 10 and 3. In
  // both the cursor stands where the texts met. When Ctrl+Y removes a paragraph's last line, the
  // line above takes over the hard return, or the next paragraph would run into it.
  const EditCase kCases[] = {
      {"Backspace at the start of a paragraph joins it to the one before, the cursor at the join", 70,
       {"H:one ", "H:two", "H:three"}, "<Down><BS>", {"H:one two", "H:three"}, 0, 4, 0, true},
      {"a joined paragraph too long for the width is wrapped again", 10, {"H:aaaa bbb", "H:cc dd"}, "<Down><BS>",
       {"S:aaaa bbbcc ", "H:dd"}, 0, 8, 0, true},
      {"joined to an empty paragraph, a paragraph keeps its lines", 10, {"H:", "S:aaaa bbbb ", "H:cc"},
       "<Down><BS>", {"S:aaaa bbbb ", "H:cc"}, 0, 0, 0, true},
      {"Backspace at the start of a line that goes on from the one above deletes that line's last character",
       10, {"S:aaaa ", "H:bbbbbbbbb"}, "<Down><BS>", {"S:aaaabbbbbb", "H:bbb"}, 0, 4, 0, true},
      {"paragraphs have no length limit: a join wraps into as many lines as it takes", 70,
       {"H:" + std::string(70, 'a'), "S:" + std::string(70, 'b'), "S:" + std::string(70, 'b'),
        "H:" + std::string(50, 'b')},
       "<End><Del>",
       {"S:" + std::string(70, 'a'), "S:" + std::string(70, 'b'), "S:" + std::string(70, 'b'),
        "H:" + std::string(50, 'b')},
       1, 0, 0, true},
      {"Backspace inside a line deletes the character before the cursor", 70, {"H:abc"}, "<End><BS>", {"H:ab"}, 0,
       2, 0, true},
      {"Del deletes the character under the cursor, the last one too", 70, {"H:abc"}, "<End><Left><Del>",
       {"H:ab"}, 0, 2, 0, true},
      {"Del at the end of a paragraph joins the next one to it", 70, {"H:ab", "H:cd", "H:ef"}, "<End><Del>",
       {"H:abcd", "H:ef"}, 0, 2, 0, true},
      {"Del at the end of a line that goes on deletes the next line's first character", 10,
       {"S:aaaa ", "H:bbbbbbbbb"}, "<End><Del>", {"S:aaaa ", "H:bbbbbbbb"}, 1, 0, 0, true},
      {"Enter in the middle of a line splits its paragraph; the rest is wrapped as a paragraph of its own", 10,
       {"S:abc defgh ", "H:xxxxxxxx"}, "<Right><Right><Right><Enter>", {"H:abc", "S: defgh ", "H:xxxxxxxx"}, 1,
       0, 0, true},
      {"Enter at the end of a line that goes on ends the paragraph there", 10, {"S:abc defgh ", "H:xxxxxxxx"},
       "<End><Enter>", {"H:abc defgh ", "H:xxxxxxxx"}, 1, 0, 0, true},
      {"Enter at the end of a line opens an empty line after it", 70, {"H:abc"}, "<End><Enter>", {"H:abc", "H:"}, 1,
       0, 0, true},
      {"Enter at the start of a line opens an empty line before it", 70, {"H:abc"}, "<Enter>", {"H:", "H:abc"}, 1,
       0, 0, true},
      {"Enter in overwrite mode moves to the start of the next line and changes nothing", 70, {"H:abc", "H:def"},
       "<Ins><End><Enter>", {"H:abc", "H:def"}, 1, 0, 0, true},
      {"Enter in overwrite mode on the last line goes to its start", 70, {"H:abc"}, "<Ins><End><Enter>",
       {"H:abc"}, 0, 0, 0, true},
      {"Ctrl+Y on the first of several lines removes it", 70, {"H:one", "H:two", "H:three"}, "<^Y>",
       {"H:two", "H:three"}, 0, 0, 0, true},
      {"Ctrl+Y on the last line removes it and the line above becomes current", 70, {"H:one", "H:two"},
       "<Down><End><^Y>", {"H:one"}, 0, 3, 0, true},
      {"Ctrl+Y on the only line empties it", 70, {"H:one"}, "<End><^Y>", {"H:"}, 0, 0, 0, true},
      {"Ctrl+Y on the last line of a wrapped paragraph leaves the line above as the paragraph's end", 10,
       {"S:aaaa bbbb ", "H:cc", "H:next"}, "<Down><^Y>", {"H:aaaa bbbb ", "H:next"}, 0, 0, 0, true},
      {"Ctrl+Y on a line in the middle of a paragraph removes its text; the rest wraps up", 10,
       {"S:aaaa bbbb ", "S:cccc dddd ", "H:ee ff"}, "<Down><Right><^Y>", {"S:aaaa bbbb ", "H:ee ff"}, 1, 1, 0,
       true},
      {"Ctrl+Y on the first line of a paragraph", 10, {"H:x", "S:aaaa bbbb ", "H:cc"}, "<Down><^Y>",
       {"H:x", "H:cc"}, 1, 0, 0, true},
      {"typing into a joined line goes where the cursor stands", 70, {"H:ab", "H:cd"}, "<Down><BS>x",
       {"H:abxcd"}, 0, 3, 0, true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, CharactersOfTheUpperHalfAreTyped) {
  // The <x8D> form in the key script gives the byte with that hexadecimal value. The expected
  // lines hold the same byte, so nothing is converted on the way into the text.
  const EditCase kCases[] = {
      {"byte 0x8D is a character (\"i\" with a grave accent) like any other", 70, {"H:cos"}, "<End><x8D>",
       {"H:cos\x8D"}, 0, 4, 0, true},
      {"other characters of the upper half", 70, {"H:ab"}, "<End><x82><x8C>", {"H:ab\x82\x8C"}, 0, 4, 0, true},
      {"overwriting with 0x8D", 70, {"H:lunedi"}, "<Ins><End><Left><x8D>", {"H:luned\x8D"}, 0, 6, 0, true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, EditsThatCannotBeMadeBeepAndChangeNothing) {
  // One beep for each refused key: the last case presses four and expects four. The modified flag
  // must stay false, since nothing was edited.
  const EditCase kCases[] = {
      {"Backspace at the start of the memo", 70, {"H:ab", "H:cd"}, "<BS>", {"H:ab", "H:cd"}, 0, 0, 1, false},
      {"Del at the end of the last line", 70, {"H:ab", "H:cd"}, "<Down><End><Del>", {"H:ab", "H:cd"}, 1, 2, 1,
       false},
      {"Ctrl+Y on the only line when it is empty", 70, {"H:"}, "<^Y>", {"H:"}, 0, 0, 1, false},
      {"Tab and control keys the editor has no use for", 70, {"H:ab"}, "<Tab><^B><^W><F2>", {"H:ab"}, 0, 0, 4,
       false},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, TheColumnStaysInsideTheLineAfterEveryMove) {
  // The x typed after each move shows where the column really is. From column 24 of the long first
  // line, Down to "ab" must bring it to 2, so the x makes "abx" and the column becomes 3. A column
  // left at 24 would point outside the line.
  const EditCase kCases[] = {
      {"Down from a long line to a short one: typing goes at the short line's end", 70,
       {"H:a much longer first line", "H:ab"}, "<End><Down>x", {"H:a much longer first line", "H:abx"}, 1, 3, 0,
       true},
      {"Up to a short line", 70, {"H:ab", "H:a much longer line"}, "<Down><End><Up>x",
       {"H:abx", "H:a much longer line"}, 0, 3, 0, true},
      {"Ctrl+Y to a shorter line", 70, {"H:a much longer line", "H:ab"}, "<End><^Y>x", {"H:abx"}, 0, 3, 0, true},
      {"PgDn past the end to a shorter line", 70, {"H:a much longer line", "H:ab"}, "<End><PgDn>x",
       {"H:a much longer line", "H:abx"}, 1, 3, 0, true},
      {"overwrite after Down appends instead of writing past the end", 70, {"H:a much longer line", "H:ab"},
       "<Ins><End><Down>x", {"H:a much longer line", "H:abx"}, 1, 3, 0, true},
      {"Right stops at the end of the line", 70, {"H:ab"}, "<Right><Right><Right><Right>x", {"H:abx"}, 0, 3, 0,
       true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, TheListIsFullWhenItHoldsAsManyLinesAsACollectionMay) {
  // A list that can take no more lines: Enter is refused, and so is a character that would wrap the line.
  lines_.setLimit(kMaxCollectionSize);
  // One-letter paragraphs fill the list to its limit while leaving nine places free in each line.
  for (int i = 0; i < kMaxCollectionSize; ++i) lines_.insertText(kHardReturn, "x");
  MemoEditor editor(lines_, 10);
  // Enter needs a new line and is the first beep. After End, "a" to "i" bring the line to its ten
  // characters without a new one; "j" and "k" would each need one and are the other two beeps.
  keys("<Enter><End>abcdefghijk<F10>");
  EXPECT_TRUE(editor.run());
  EXPECT_EQ(lines_.count(), kMaxCollectionSize);
  EXPECT_EQ(lines_.at(0)->text, "xabcdefghi");
  EXPECT_EQ(con_.beepCount(), 3) << "Enter, and each character that would need a line of its own";
}

// The text the memo file gives back for the lines: a soft return reads as a space unless the line ends
// in one (or in a hyphen).
std::string memoText(StringItemCollection& lines) {
  // Joins the lines so that two lists wrapped at different places can be compared as text: moving
  // a break from one blank to another changes nothing here.
  std::string text;
  for (const StringItem* item : lines) {
    text += item->text;
    if (item->tag == kHardReturn) {
      // An empty soft line adds nothing; the first test also guards back(), which must not be
      // called on an empty string.
      text += '\n';
    } else if (!item->text.empty() && item->text.back() != ' ' && item->text.back() != '-') {
      text += ' ';
    }
  }
  return text;
}

// Typing two characters at the very top has to ripple through 300 lines and then stop. The test
// looks at the text, at each line, and at which list items were left alone.
TEST_F(MemoEditorTest, TypingPushesWordsAsFarAsTheBreaksMoveAndNoFurther) {
  // 300 full lines, a line with room for a word, then 100 lines the push must not touch.
  for (int i = 0; i < 300; ++i) lines_.insertText(kSoftReturn, "aaaa bbbb ");
  lines_.insertText(kSoftReturn, "cc ");
  // Ten letters and a blank fill these lines, and such a word finds no room in the line above, so
  // nothing can move up into the "cc" line either.
  for (int i = 0; i < 100; ++i) lines_.insertText(kSoftReturn, "dddddddddd ");
  lines_.insertText(kHardReturn, "end");
  const std::string before = memoText(lines_);
  // Keeps the addresses of the items and not their text, so replacing a line by an equal new one
  // would be noticed too. The 301 items before them are the ones the push may change.
  std::vector<const StringItem*> untouched(lines_.begin() + 301, lines_.end());
  MemoEditor editor(lines_, 10);
  keys("xy<F10>");
  editor.run();
  EXPECT_EQ(memoText(lines_), "xy" + before) << "the text is the same, two characters longer";
  // 300 + 1 + 100 + 1 lines: the push has found its room and added none.
  ASSERT_EQ(lines_.count(), 402);
  EXPECT_EQ(lines_.at(0)->text, "xyaaaa ");
  // "xyaaaa bbbb" is 11 characters, so the first line gives up its "bbbb". Each line below then
  // starts with the one it received and hands on its own.
  for (int i = 1; i < 300; ++i) ASSERT_EQ(lines_.at(i)->text, "bbbb aaaa ") << "line " << i;
  EXPECT_EQ(lines_.at(300)->text, "bbbb cc ") << "the pushed word fits the line with room";
  EXPECT_EQ(std::vector<const StringItem*>(lines_.begin() + 301, lines_.end()), untouched)
      << "the lines after it are the same items, untouched";
  EXPECT_EQ(editor.lineIndex, 0);
  EXPECT_EQ(editor.editCol, 2);
}

// A line list allowed more lines than a collection usually holds, where collections take a maximum of
// their own (a memo's list does); null where they do not.
template <class List = StringItemCollection>
std::unique_ptr<List> listWithMaximum(int maxSize) {
  // The test depends on the template parameter, so the branch not taken is never instantiated; in
  // an ordinary function the three-argument call would have to compile even where there is no such
  // constructor.
  if constexpr (std::is_constructible_v<List, int, int, int>) {
    return std::make_unique<List>(maxSize, 10, maxSize);
  } else {
    return nullptr;
  }
}

// The counterpart of the full-list test: the same keys on a list with 100 places more must all be
// carried out.
TEST_F(MemoEditorTest, AListWithALargerMaximumTakesLinesPastTheUsualLimit) {
  std::unique_ptr<StringItemCollection> list = listWithMaximum(kMaxCollectionSize + 100);
  // Leaves the test as skipped, before the null pointer would be used.
  if (!list) GTEST_SKIP() << "collections take no maximum of their own here";
  for (int i = 0; i < kMaxCollectionSize; ++i) list->insertText(kHardReturn, "x");
  MemoEditor editor(*list, 10);
  keys("<Enter><End>abcdefghijk<F10>");
  EXPECT_TRUE(editor.run());
  // Enter opens an empty line before the first and adds one; "j", the eleventh character of the
  // line now at index 1, wraps onto a new line and adds the other. "k" then joins it there.
  EXPECT_EQ(list->count(), kMaxCollectionSize + 2);
  EXPECT_EQ(list->at(1)->text, "xabcdefghi");
  EXPECT_EQ(list->at(2)->text, "jk");
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(MemoEditorTest, AnEmptyMemoOpensWithOneLineAndShowsOnlyTheFrame) {
  MemoEditor editor(lines_, 70);
  // The line is added by the constructor, before run() is called, so there is a line for the
  // cursor to stand on from the start.
  EXPECT_EQ(lines_.count(), 1);
  // The checks run while F10 is awaited, when the first screen has been drawn and no key has been
  // handled yet.
  con_.onKeyRead([&] {
    EXPECT_EQ(row(1), std::string(80, ' '));
    EXPECT_EQ(row(24), kDoubleLine);
    // Compares the fixed text alone, since the mode, column and line follow further right on this
    // row.
    EXPECT_EQ(row(25).substr(0, 40), padded(" F10 to Quit    ESC to Abort    F1-Help", 40));
    EXPECT_EQ(con_.cursorX(), 1);
    EXPECT_EQ(con_.cursorY(), 1);
  });
  keys("<F10>");
  EXPECT_TRUE(editor.run());
  EXPECT_EQ(contents(), Lines{"H:"});
  // The line that the editor added itself does not count as an edit.
  EXPECT_FALSE(editor.modified);
}

TEST_F(MemoEditorTest, EscapeAnswersFalseWithTheEditsInTheList) {
  setLines({"H:abc"});
  MemoEditor editor(lines_, 70);
  keys("<End>d<Esc>");
  // False tells the caller how the editor was left; nothing is undone. A caller that wants the old
  // text has to keep it or load it again.
  EXPECT_FALSE(editor.run());
  EXPECT_EQ(contents(), Lines{"H:abcd"});
  EXPECT_TRUE(editor.modified);
}

TEST_F(MemoEditorTest, StatusLineShowsModeColumnAndLine) {
  setLines({"H:first", "H:second line"});
  std::vector<std::string> statuses;
  // One snapshot before each key is taken, so statuses[i] shows the effect of the first i keys,
  // and the last one is taken while F10 is awaited.
  con_.onKeyRead([&] { statuses.push_back(row(25)); });
  MemoEditor editor(lines_, 70);
  keys("<Down><End><Ins><F10>");
  editor.run();
  // Fatal, because the lines below index the four entries.
  ASSERT_EQ(statuses.size(), 4u);
  // Fixed text from column 1, the mode at 48, the column at 55, the line at 65.
  const std::string fixed = padded(" F10 to Quit    ESC to Abort    F1-Help", 47);
  // 47 columns of fixed text, 28 of fields and 5 blanks make up the row's 80. After End on "second
  // line", 11 characters, the column reads 12, as it is shown counting from 1.
  EXPECT_EQ(statuses[0], fixed + "[Ins]  Col:  1   Line: 1    " + std::string(5, ' '));
  EXPECT_EQ(statuses[1], fixed + "[Ins]  Col:  1   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(statuses[2], fixed + "[Ins]  Col: 12   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(statuses[3], fixed + "[OvL]  Col: 12   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(row(1), padded("first", 80));
  EXPECT_EQ(row(2), padded("second line", 80));
  EXPECT_EQ(row(24), kDoubleLine);
}

TEST_F(MemoEditorTest, AWideWindowShowsColumnsPast99Whole) {
  // Has to come before the editor draws: with a width that follows the window, 160 columns give
  // room for the 120 characters on one line.
  con_.resize(160, 30);
  setLines({"H:" + std::string(120, 'x')});
  MemoEditor editor(lines_, kFollowWindow);
  keys("<End><F10>");
  editor.run();
  // The third digit takes one of the blanks in the column field, so "Line:" still begins at column
  // 65.
  EXPECT_EQ(con_.text(30, 55, 17), "Col: 121  Line: 1");
}

TEST_F(MemoEditorTest, TheScreenFillsTheWindowAndFollowsItsSize) {
  numberedLines(2000);
  // The list is filled once for all sizes, which works because the viewer does not change it; each
  // size gets a new viewer that starts at the top.
  for (auto [columns, height] : {std::pair{80, 24}, {132, 43}, {300, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(height));
    con_.resize(columns, height);
    MemoViewer viewer(lines_);
    keys("<^PgDn><F10>");
    viewer.run();
    EXPECT_EQ(trimRight(con_.text(1)), "Line 2000") << "the last line on the first row";
    // The last text row: the window's two bottom rows belong to the double line and the status
    // line.
    EXPECT_EQ(trimRight(con_.text(height - 2)), "");
    EXPECT_EQ(con_.text(height - 1), std::string(static_cast<size_t>(columns), static_cast<char>(205)));
    EXPECT_EQ(con_.text(height, 65, 11), "Line: 2000 ");
    EXPECT_EQ(con_.charAt(columns, height), ' ') << "the bottom-right cell is never written";
  }
}

TEST_F(MemoEditorTest, AResizeKeepsTheCursorOnItsCharacterAndTheTextTyped) {
  // Following the window: 70 columns of text at 80, 122 at 132; the paragraph wrapped again, the cursor
  // still after the character typed last.
  setLines({"H:" + std::string(100, 'a')});
  MemoEditor editor(lines_, kFollowWindow);
  std::vector<std::string> seen;
  // Records the line count and the cursor before each key, so the rewrap shows beside the place
  // where the cursor went.
  con_.onKeyRead([&] {
    seen.push_back(std::to_string(lines_.count()) + " " + std::to_string(con_.cursorX()) + "," +
                   std::to_string(con_.cursorY()));
  });
  keys("<Down><End>b");
  // Queued between "b" and "c", so the size changes in the middle of the typing and "c" is handled
  // in the wider window.
  con_.pushResize(132, 43);
  keys("c");
  con_.pushResize(80, 24);
  keys("<F10>");
  EXPECT_TRUE(editor.run());
  // Back at 70 columns the 102 characters wrap as 70 and 32. The cursor was at column 103 of the
  // single line; 70 less is 33 on the second line, still right after the "c".
  EXPECT_EQ(contents(), (Lines{"S:" + std::string(70, 'a'), "H:" + std::string(30, 'a') + "bc"}));
  // Before each key (the size changes are read as keys too): lines in the list, the cursor.
  EXPECT_EQ(seen, (std::vector<std::string>{"2 1,1", "2 1,2", "2 31,2", "2 32,2", "1 102,1", "1 103,1",
                                            "2 33,2"}));
}

TEST_F(MemoEditorTest, HelpNamesTheKeysAndTheirSecondKeys) {
  setLines({"H:some text"});
  std::vector<std::string> help;
  MemoEditor editor(lines_, 70);
  con_.onKeyRead([&] {
    // The hook runs before the key is taken. Of the three keys queued, two are left when the help
    // screen waits: the x that closes it and F10. Testing for an empty `help` keeps the snapshot
    // to one.
    if (help.empty() && con_.pendingKeys() == 2) {  // the key that leaves the help screen
      for (int line = 1; line <= 25; ++line) help.push_back(row(line));
    }
  });
  keys("<F1>x<F10>");
  EXPECT_TRUE(editor.run());
  std::string shown;
  for (const std::string& line : help) shown += line + "\n";
  // Looks for the lines anywhere on the screen, so the help's place and frame may change without
  // breaking the test.
  for (const char* text : {"The following commands are available:", "Top of Page  - Ctrl-Home, Ctrl-T",
                           "End of Page  - Ctrl-End, Ctrl-E", "Top of Memo  - Ctrl-PgUp, Ctrl-U",
                           "End of Memo  - Ctrl-PgDn, Ctrl-D", "Delete Line  - Ctrl-Y", "Quit         - F10, Alt+0",
                           "Quit-No Save - Escape"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(contents(), Lines{"H:some text"}) << "the key that leaves the help is not typed";
  // The memo and its frame must be drawn again after the help has covered them.
  EXPECT_EQ(row(1), padded("some text", 80));
  EXPECT_EQ(row(24), kDoubleLine);
  EXPECT_EQ(con_.beepCount(), 0);
}

// A long run of random keys over a memo of several paragraphs: after every key the cursor and the
// current line are inside the list, the lines are in the wrap (none longer than the width + 1), every
// tag is a line end, and the screen's cursor stands at the edit column of the current line.
TEST_F(MemoEditorTest, RandomKeysKeepTheCursorAndTheLinesSound) {
  // The moving keys, the editing keys, one refused key and some characters, among them the two
  // kinds of break, blank and hyphen, and a byte of the upper half.
  const std::vector<std::string> pool = {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>",
                                         "<PgDn>", "<^Home>", "<^End>", "<^PgUp>", "<^PgDn>", "<Ins>", "<Del>",
                                         "<BS>", "<Enter>", "<^Y>", "<Tab>", "a", "b", " ", "-", "<x8D>"};
  // The fixed seed gives the same keys in every run. The generator's sequence is laid down by the
  // C++ standard, and the plain % below keeps it so, as the results of the library's distributions
  // may differ between implementations.
  std::mt19937 rng(7);
  Lines start;
  // Twelve paragraphs of five lines. Each line has 19 characters, so the next "word" does not fit
  // the width of 20 and the lines are wrapped as the editor expects.
  for (int i = 0; i < 60; ++i) start.push_back((i % 5 == 4 ? "H:" : "S:") + std::string("word and more text "));
  setLines(start);
  MemoEditor editor(lines_, 20);
  std::string all;
  for (int i = 0; i < 3000; ++i) {
    // Typing is likelier than anything else, so lines fill up and wrap.
    const size_t pick = rng() % (pool.size() + 12);
    // The pool has 23 entries, so 12 of the 35 picks fall past it and type one of the letters c to
    // g: pick 30 gives 30 % 5 = 0, a "c". With the five characters in the pool, 17 picks in 35
    // type something.
    all += pick < pool.size() ? pool[pick] : std::string(1, static_cast<char>('c' + pick % 5));
  }
  keys(all + "<F10>");
  int checked = 0;
  // An assertion that fails in here leaves just the hook, so the keys are still played to the end.
  con_.onKeyRead([&] {
    ++checked;
    ASSERT_GE(editor.lineIndex, 0);
    // Must hold before the next line uses the index to fetch the item.
    ASSERT_LT(editor.lineIndex, lines_.count());
    // The column may equal the length, which is the place after the last character where typing
    // appends.
    ASSERT_LE(editor.editCol, static_cast<int>(lines_.at(editor.lineIndex)->text.size()));
    for (const StringItem* item : lines_) {
      ASSERT_LE(item->text.size(), 21u);
      ASSERT_TRUE(item->tag == kHardReturn || item->tag == kSoftReturn);
    }
    ASSERT_TRUE(WrappedLines(lines_, 20).isWrapped());
    ASSERT_EQ(con_.cursorX(), editor.editCol + 1);
    ASSERT_EQ(con_.cursorY(), editor.lineIndex - editor.topLine + 1);
  });
  EXPECT_TRUE(editor.run());
  // 3000 random keys and F10 are 3001 reads. Without this the test would pass even if the hook had
  // never run.
  EXPECT_GT(checked, 3000);
}

// ---------------------------------------------------------------- viewing and moving

struct MoveCase {
  // Where the viewer must stand after the keys: topLine is the line shown on the first row, and
  // both it and line count from 0.
  const char* name;
  const char* keys;  // F10 follows
  int topLine;
  int line;
};

TEST_F(MemoScreenTest, ViewerKeysMoveAndPage) {
  // 100 lines in a 25-line window: 23 text rows.
  const MoveCase kCases[] = {
      {"Down moves the cursor within the page", "<Down><Down><Down>", 0, 3},
      {"Up on the first line stays", "<Up>", 0, 0},
      {"PgDn moves the first row rows - 1 lines down", "<PgDn>", 22, 22},
      {"PgUp after PgDn comes back to the first page", "<PgDn><PgUp>", 0, 0},
      {"PgUp shows the lines just above the page", "<PgDn><PgDn><Down><PgUp>", 22, 23},
      {"PgUp on the first page stays", "<Down><PgUp>", 0, 1},
      {"Ctrl-PgDn shows the last line on the first row", "<^PgDn>", 99, 99},
      {"Ctrl-PgUp goes back to the first page", "<^PgDn><^PgUp>", 0, 0},
      {"Ctrl-End goes to the last row, Ctrl-Home to the first", "<^End>", 0, 22},
      {"Ctrl-Home", "<^End><^Home>", 0, 0},
      {"Ctrl+D stands for Ctrl-PgDn", "<^D>", 99, 99},
      {"Ctrl+U stands for Ctrl-PgUp", "<^D><^U>", 0, 0},
      {"Ctrl+E stands for Ctrl-End", "<^E>", 0, 22},
      {"Ctrl+T stands for Ctrl-Home", "<^E><^T>", 0, 0},
      {"Down on the last line stays on it", "<^PgDn><Down><Down>", 99, 99},
      {"PgDn near the end keeps the last line on the page", "<^PgDn><PgUp><PgDn><PgDn>", 99, 99},
  };
  for (const MoveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    numberedLines(100);
    // The console is kept from case to case, so the old screen is cleared before the new viewer
    // draws.
    platform::clearWindow();
    MemoViewer viewer(lines_);
    keys(std::string(c.keys) + "<F10>");
    EXPECT_TRUE(viewer.run());
    EXPECT_EQ(viewer.topLine, c.topLine);
    EXPECT_EQ(viewer.lineIndex, c.line);
    EXPECT_EQ(row(1), padded("Line " + std::to_string(c.topLine + 1), 80));
    EXPECT_EQ(con_.text(25, 65, 16), padded("Line: " + std::to_string(c.line + 1), 16));
    EXPECT_EQ(con_.cursorX(), 1) << "the viewer parks the cursor at the start of the current row";
    EXPECT_EQ(con_.cursorY(), c.line - c.topLine + 1);
    // The count is not set back between the cases, so a beep in one would show in all those after
    // it as well.
    EXPECT_EQ(con_.beepCount(), 0);
    EXPECT_EQ(contents().size(), 100u);
  }
}

TEST_F(MemoScreenTest, DownPastTheLastRowScrollsOneLine) {
  numberedLines(100);
  MemoViewer viewer(lines_);
  std::string down;
  for (int i = 0; i < 23; ++i) down += "<Down>";
  keys(down + "<F10>");
  viewer.run();
  EXPECT_EQ(viewer.topLine, 1);
  EXPECT_EQ(viewer.lineIndex, 23);
  EXPECT_EQ(row(1).substr(0, 7), "Line 2 ");
  EXPECT_EQ(row(23).substr(0, 8), "Line 24 ");
}

TEST_F(MemoScreenTest, ThePageAfterTheEndOfTheMemoIsBlank) {
  numberedLines(30);
  MemoViewer viewer(lines_);
  keys("<PgDn><F10>");
  viewer.run();
  EXPECT_EQ(row(1).substr(0, 8), "Line 23 ");
  EXPECT_EQ(row(8).substr(0, 8), "Line 30 ");
  EXPECT_EQ(row(9), std::string(80, ' '));
  EXPECT_EQ(row(23), std::string(80, ' '));
  EXPECT_EQ(row(25), padded(" F10 to Quit    ESC to Abort    F1-Help", 64) + padded("Line: 23", 16));
}

TEST_F(MemoScreenTest, TheViewerOffersNoEdit) {
  setLines({"H:read only", "H:text"});
  MemoViewer viewer(lines_);
  keys("x<BS><Del><Enter><Ins><^Y><Tab><x8D><Esc>");
  EXPECT_FALSE(viewer.run());
  EXPECT_EQ(contents(), (Lines{"H:read only", "H:text"}));
  // The eight keys before Escape are refused with one beep each, moving keys not being among them.
  EXPECT_EQ(con_.beepCount(), 8);
  // Columns 41 to 60, where the editor would show its mode and column.
  EXPECT_EQ(row(25).substr(40, 20), std::string(20, ' ')) << "no mode and no column";
}

TEST_F(MemoScreenTest, AnEmptyMemoInTheViewerShowsTheFrameOnly) {
  MemoViewer viewer(lines_);
  keys("<Down><PgDn><^PgDn><F10>");
  EXPECT_TRUE(viewer.run());
  // The editor gives an empty list its first line; the viewer must leave it empty and still take
  // the moving keys without a beep.
  EXPECT_EQ(lines_.count(), 0);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(24), kDoubleLine);
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(MemoScreenTest, MovingWithinThePageRewritesOnlyTheCursorRow) {
  // A row the key did not concern is left alone: a mark put on row 5 survives Down, but not a scroll.
  numberedLines(100);
  MemoViewer viewer(lines_);
  std::vector<char> marks;
  con_.onKeyRead([&] {
    if (marks.empty()) {  // the first screen drawn: the mark goes on it
      // Writing the mark moves the cursor, so its place is saved and put back for the viewer to go
      // on from.
      const int x = con_.cursorX(), y = con_.cursorY();
      platform::moveCursor(70, 5);
      platform::writeText("#");
      platform::moveCursor(x, y);
    }
    // Reads the cell after the mark is made, so the first entry is already '#'. The two Downs end
    // on row 3 and never reach row 5; PgDn draws every row again, and there the text of row 5 is
    // too short to reach column 70, which leaves a blank.
    marks.push_back(static_cast<char>(con_.charAt(70, 5)));
  });
  keys("<Down><Down><PgDn><F10>");
  viewer.run();
  EXPECT_EQ(marks, (std::vector<char>{'#', '#', '#', ' '}));
}

}  // namespace
}  // namespace dbf
