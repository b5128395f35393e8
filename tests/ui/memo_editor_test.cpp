// The memo viewer and editor over the in-memory console: what the keys do to the line list (text and
// tags), where the cursor ends, what the screen shows, and which keys are refused with a beep.
#include "ui/memo_editor.h"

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
#include "ui/screen.h"

namespace dbf {
namespace {

namespace key = platform::key;
using platform::KeyStroke;

const std::string kDoubleLine(80, static_cast<char>(205));

std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Keys written as text: characters are typed, <Name> is a key (<^Y> a control key, <x8D> a character
// by its code).
std::vector<KeyStroke> script(const std::string& text) {
  static const std::map<std::string, KeyStroke> kNamed = {
      {"Up", key::kUp},         {"Down", key::kDown},       {"Left", key::kLeft},
      {"Right", key::kRight},   {"Home", key::kHome},       {"End", key::kEnd},
      {"PgUp", key::kPgUp},     {"PgDn", key::kPgDn},       {"^Home", key::kCtrlHome},
      {"^End", key::kCtrlEnd},  {"^PgUp", key::kCtrlPgUp},  {"^PgDn", key::kCtrlPgDn},
      {"Ins", key::kIns},       {"Del", key::kDel},         {"BS", key::kBackspace},
      {"Enter", key::kEnter},   {"Esc", key::kEscape},      {"Tab", key::kTab},
      {"F1", key::functionKey(1)}, {"F2", key::functionKey(2)}, {"F10", key::functionKey(10)},
  };
  std::vector<KeyStroke> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(text[i])));
      continue;
    }
    size_t end = text.find('>', i);
    std::string name = text.substr(i + 1, end - i - 1);
    i = end;
    if (name.size() == 2 && name[0] == '^') {
      keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(name[1] - 'A' + 1)));
    } else if (name.size() == 3 && name[0] == 'x') {
      keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(std::stoi(name.substr(1), nullptr, 16))));
    } else {
      auto found = kNamed.find(name);
      if (found == kNamed.end()) ADD_FAILURE() << "no key named " << name;
      keys.push_back(found->second);
    }
  }
  return keys;
}

// Lines written as "H:text" (ends a paragraph) or "S:text" (wrapped).
using Lines = std::vector<std::string>;

class MemoScreenTest : public ::testing::Test {
 protected:
  MemoScreenTest() : use_(con_) {
    platform::setWindow(1, 1, 80, 25);
    setColours(14, 11, 1, 1, 7);
    useNormalColours();
    platform::clearWindow();
  }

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
      std::string tag = item->tag == kHardReturn ? "H:" : item->tag == kSoftReturn ? "S:" : "?:";
      out.push_back(tag + item->text);
    }
    return out;
  }

  void keys(const std::string& text) {
    for (const KeyStroke& k : script(text)) con_.pushKey(k);
  }

  // `count` hard lines "Line 1", "Line 2", ...
  void numberedLines(int count) {
    lines_.freeAll();
    for (int i = 1; i <= count; ++i) lines_.insertText(kHardReturn, "Line " + std::to_string(i));
  }

  std::string row(int line) { return con_.text(line); }

  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  StringItemCollection lines_{50, 10};
};

// ---------------------------------------------------------------- editing

struct EditCase {
  const char* name;
  int wrapWidth;
  Lines before;
  const char* keys;  // F10 follows
  Lines after;
  int line, col;  // the current line and the column in it afterwards
  int beeps;
  bool modified;
};

class MemoEditorTest : public MemoScreenTest {
 protected:
  void check(const EditCase& c) {
    SCOPED_TRACE(c.name);
    setLines(c.before);
    keys(std::string(c.keys) + "<F10>");
    MemoEditor editor(lines_, c.wrapWidth);
    EXPECT_TRUE(editor.runView());
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(editor.lineIndex, c.line);
    EXPECT_EQ(editor.editCol, c.col);
    EXPECT_EQ(con_.cursorX(), c.col + 1) << "the screen's cursor stands at the edit column";
    EXPECT_EQ(con_.cursorY(), c.line - editor.topLine + 1);
    EXPECT_EQ(con_.beepCount(), c.beeps);
    EXPECT_EQ(editor.modified, c.modified);
    EXPECT_EQ(editor.lineTotal, lines_.count());
    EXPECT_EQ(con_.pendingKeys(), 0u);
    con_ = platform::MemoryConsole();
    platform::setWindow(1, 1, 80, 25);
    platform::clearWindow();
  }
};

TEST_F(MemoEditorTest, TypingWrapsAtTheWidth) {
  const std::string l69 = std::string(60, 'a') + " bbbbbbbb";  // 69 characters
  const EditCase kCases[] = {
      {"typing past the width moves the last word and the cursor to a new line that ends the paragraph",
       70, {"H:" + l69}, "<End>c", {"S:" + std::string(60, 'a') + " ", "H:bbbbbbbbc"}, 1, 9, 0, true},
      {"the same at a small width", 10, {"H:aaaa bbb"}, "<End>cc", {"S:aaaa ", "H:bbbcc"}, 1, 5, 0, true},
      {"a space typed at the width ends the line there and the cursor goes on to the next", 10,
       {"H:aaaa bbbb"}, "<End> c", {"S:aaaa bbbb ", "H:c"}, 1, 1, 0, true},
      {"a word longer than the width is cut at the width", 10, {"H:"}, "abcdefghijk",
       {"S:abcdefghij", "H:k"}, 1, 1, 0, true},
      {"a hyphen is a break and stays at the end of the line", 10, {"H:aaaa-bbbb"}, "<End>c",
       {"S:aaaa-", "H:bbbbc"}, 1, 5, 0, true},
      {"typing into a full paragraph pushes words down the soft lines until one has room", 10,
       {"S:aaa bbb ", "S:ccc ddd ", "H:eee"}, "xxx", {"S:xxxaaa ", "S:bbb ccc ", "H:ddd eee"}, 0, 3, 0, true},
      {"words pushed out of a paragraph's last line go to a new line that ends the paragraph", 10,
       {"S:aaa bbb ", "H:ccc ddd", "H:next"}, "xxx", {"S:xxxaaa ", "S:bbb ccc ", "H:ddd", "H:next"}, 0, 3, 0,
       true},
      {"a line that ends exactly at its break moves nothing while the cursor stays before it", 10,
       {"S:aaa bbbb ", "H:ccc"}, "<Right>x", {"S:axaa bbbb ", "H:ccc"}, 0, 2, 0, true},
      {"the cursor before the break stays on its line, and typing goes on there", 10, {"H:aa bbbbbb"},
       "<Right><Right>xy", {"S:aaxy ", "H:bbbbbb"}, 0, 4, 0, true},
      {"the cursor stays on its line when the words pushed on break the next line before its column", 10,
       {"S:aaaaaaa b ", "S:cc ddddddd", "H:e"}, "<Right><Right><Right><Right><Right><Right>x",
       {"S:aaaaaaxa ", "S:b cc ", "H:ddddddde"}, 0, 7, 0, true},
      {"overwriting the space between two words joins them, and the joined word wraps", 10,
       {"S:aaaa bbbb ", "H:cc"}, "<Ins><End><Left>x", {"S:aaaa ", "H:bbbbxcc"}, 1, 5, 0, true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, OverwriteModeReplacesAndAppendsAtTheEnd) {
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

TEST_F(MemoEditorTest, JoinSplitAndRemoveLines) {
  const EditCase kCases[] = {
      {"Backspace at the start of line 2 joins it onto line 1 at the cursor, taking line 2's tag", 70,
       {"S:one ", "H:two", "H:three"}, "<Down><BS>", {"H:one two", "H:three"}, 0, 4, 0, true},
      {"a joined line too long for the width is wrapped again", 10, {"H:aaaa bbb", "H:cc dd"}, "<Down><BS>",
       {"S:aaaa ", "H:bbbcc dd"}, 1, 3, 0, true},
      {"Backspace inside a line deletes the character before the cursor", 70, {"H:abc"}, "<End><BS>", {"H:ab"}, 0,
       2, 0, true},
      {"Del deletes the character under the cursor, the last one too", 70, {"H:abc"}, "<End><Left><Del>",
       {"H:ab"}, 0, 2, 0, true},
      {"Del at the end of a line joins the next line onto it", 70, {"H:ab", "H:cd", "H:ef"}, "<End><Del>",
       {"H:abcd", "H:ef"}, 0, 2, 0, true},
      {"Enter in the middle of a line splits it; the first part ends a paragraph, the rest keeps its tag", 70,
       {"S:abc def ", "H:x"}, "<Right><Right><Right><Enter>", {"H:abc", "S: def ", "H:x"}, 1, 0, 0, true},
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
      {"typing into a joined line goes where the cursor stands", 70, {"H:ab", "H:cd"}, "<Down><BS>x",
       {"H:abxcd"}, 0, 3, 0, true},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, EditsThatCannotBeMadeBeepAndChangeNothing) {
  const std::string full(255, 'w');
  const EditCase kCases[] = {
      {"byte 0x8D, the file's soft-return mark, is refused as a typed character", 70, {"H:ab"}, "<End><x8D>",
       {"H:ab"}, 0, 2, 1, false},
      {"other characters of the upper half are typed", 70, {"H:ab"}, "<End><x82><x8C>",
       {"H:ab\x82\x8C"}, 0, 4, 0, true},
      {"Backspace at the start of the memo", 70, {"H:ab", "H:cd"}, "<BS>", {"H:ab", "H:cd"}, 0, 0, 1, false},
      {"Del at the end of the last line", 70, {"H:ab", "H:cd"}, "<Down><End><Del>", {"H:ab", "H:cd"}, 1, 2, 1,
       false},
      {"Ctrl+Y on the only line when it is empty", 70, {"H:"}, "<^Y>", {"H:"}, 0, 0, 1, false},
      {"Tab and control keys the editor has no use for", 70, {"H:ab"}, "<Tab><^B><^W><F2>", {"H:ab"}, 0, 0, 4,
       false},
      {"a character that would make a line longer than 255", 70, {"H:" + full}, "x", {"H:" + full}, 0, 0, 1,
       false},
      {"a join longer than 255 characters", 70, {"H:" + std::string(200, 'a'), "H:" + std::string(60, 'b')},
       "<Down><BS>", {"H:" + std::string(200, 'a'), "H:" + std::string(60, 'b')}, 1, 0, 1, false},
      {"the same join through Del", 70, {"H:" + std::string(70, 'a'), "H:" + std::string(190, 'b')},
       "<End><Del>", {"H:" + std::string(70, 'a'), "H:" + std::string(190, 'b')}, 0, 70, 1, false},
  };
  for (const EditCase& c : kCases) check(c);
}

TEST_F(MemoEditorTest, TheColumnStaysInsideTheLineAfterEveryMove) {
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
  // A list that can take no more lines: Enter is refused, and a line that should wrap keeps its text.
  lines_.setLimit(kMaxCollectionSize);
  for (int i = 0; i < kMaxCollectionSize; ++i) lines_.insertText(kHardReturn, "x");
  MemoEditor editor(lines_, 10);
  keys("<Enter><End>abcdefghijk<F10>");
  EXPECT_TRUE(editor.runView());
  EXPECT_EQ(lines_.count(), kMaxCollectionSize);
  EXPECT_EQ(lines_.at(0)->text, "xabcdefghijk");
  EXPECT_EQ(con_.beepCount(), 4) << "Enter, and each character from the one that reached the width";
}

// The text the memo file gives back for the lines: a soft return reads as a space unless the line ends
// in one (or in a hyphen).
std::string memoText(StringItemCollection& lines) {
  std::string text;
  for (const StringItem* item : lines) {
    text += item->text;
    if (item->tag == kHardReturn) {
      text += '\n';
    } else if (!item->text.empty() && item->text.back() != ' ' && item->text.back() != '-') {
      text += ' ';
    }
  }
  return text;
}

TEST_F(MemoEditorTest, APushThroughALongParagraphStopsAfterABoundedNumberOfLines) {
  // Every line of this paragraph is full, so a word typed at its start shifts every break to its end.
  const int limit = MemoEditor::kMaxRewrapLines;
  const int count = limit * 3;
  for (int i = 0; i < count; ++i) lines_.insertText(kSoftReturn, "aaaa bbbb ");
  lines_.insertText(kHardReturn, "end");
  const std::string before = memoText(lines_);
  MemoEditor editor(lines_, 10);
  keys("x<F10>");
  editor.runView();
  EXPECT_EQ(memoText(lines_), "x" + before) << "the text is the same, one character longer";
  ASSERT_EQ(lines_.count(), count + 2);
  EXPECT_EQ(lines_.at(0)->text, "xaaaa ");
  EXPECT_EQ(lines_.at(limit)->text, "bbbb aaaa ") << "pushed through as far as the limit";
  EXPECT_EQ(lines_.at(limit + 1)->text, "bbbb ") << "then the pushed word gets a line of its own";
  EXPECT_EQ(lines_.at(limit + 1)->tag, kSoftReturn);
  EXPECT_EQ(lines_.at(limit + 2)->text, "aaaa bbbb ") << "and the rest of the paragraph is left as it was";
  EXPECT_EQ(editor.lineIndex, 0);
  EXPECT_EQ(editor.editCol, 1);
}

// A line list allowed more lines than a collection usually holds, where collections take a maximum of
// their own (a memo's list does); null where they do not.
template <class List = StringItemCollection>
std::unique_ptr<List> listWithMaximum(int maxSize) {
  if constexpr (std::is_constructible_v<List, int, int, int>) {
    return std::make_unique<List>(maxSize, 10, maxSize);
  } else {
    return nullptr;
  }
}

TEST_F(MemoEditorTest, AListWithALargerMaximumTakesLinesPastTheUsualLimit) {
  std::unique_ptr<StringItemCollection> list = listWithMaximum(kMaxCollectionSize + 100);
  if (!list) GTEST_SKIP() << "collections take no maximum of their own here";
  for (int i = 0; i < kMaxCollectionSize; ++i) list->insertText(kHardReturn, "x");
  MemoEditor editor(*list, 10);
  keys("<Enter><End>abcdefghijk<F10>");
  EXPECT_TRUE(editor.runView());
  EXPECT_EQ(list->count(), kMaxCollectionSize + 2);
  EXPECT_EQ(list->at(1)->text, "xabcdefghi");
  EXPECT_EQ(list->at(2)->text, "jk");
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(MemoEditorTest, AnEmptyMemoOpensWithOneLineAndShowsOnlyTheFrame) {
  MemoEditor editor(lines_, 70);
  EXPECT_EQ(lines_.count(), 1);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(24), kDoubleLine);
  EXPECT_EQ(row(25), padded(" F10 to Quit    ESC to Abort    F1-Help", 80));
  EXPECT_EQ(con_.cursorX(), 1);
  EXPECT_EQ(con_.cursorY(), 1);
  keys("<F10>");
  EXPECT_TRUE(editor.runView());
  EXPECT_EQ(contents(), Lines{"H:"});
  EXPECT_FALSE(editor.modified);
}

TEST_F(MemoEditorTest, EscapeAnswersFalseWithTheEditsInTheList) {
  setLines({"H:abc"});
  MemoEditor editor(lines_, 70);
  keys("<End>d<Esc>");
  EXPECT_FALSE(editor.runView());
  EXPECT_EQ(contents(), Lines{"H:abcd"});
  EXPECT_TRUE(editor.modified);
}

TEST_F(MemoEditorTest, StatusLineShowsModeColumnAndLine) {
  setLines({"H:first", "H:second line"});
  std::vector<std::string> statuses;
  con_.onKeyRead([&] { statuses.push_back(row(25)); });
  MemoEditor editor(lines_, 70);
  keys("<Down><End><Ins><F10>");
  editor.runView();
  ASSERT_EQ(statuses.size(), 4u);
  // Fixed text from column 1, the mode at 48, the column at 55, the line at 65.
  const std::string fixed = padded(" F10 to Quit    ESC to Abort    F1-Help", 47);
  EXPECT_EQ(statuses[0], fixed + "[Ins]  Col:  1   Line: 1    " + std::string(5, ' '));
  EXPECT_EQ(statuses[1], fixed + "[Ins]  Col:  1   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(statuses[2], fixed + "[Ins]  Col: 12   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(statuses[3], fixed + "[OvL]  Col: 12   Line: 2    " + std::string(5, ' '));
  EXPECT_EQ(row(1), padded("first", 80));
  EXPECT_EQ(row(2), padded("second line", 80));
  EXPECT_EQ(row(24), kDoubleLine);
}

TEST_F(MemoEditorTest, StatusLineNeverScrollsANarrowWindow) {
  // In a window 75 columns wide the line number runs into the window's bottom-right cell, which cannot
  // be written without scrolling the window: the text is cut there instead.
  numberedLines(2000);
  platform::setWindow(1, 1, 75, 10);
  MemoViewer viewer(lines_);
  keys("<^PgDn><F10>");
  viewer.runView();
  EXPECT_EQ(con_.text(1, 1, 75), "Line 2000" + std::string(66, ' '));
  EXPECT_EQ(con_.text(9, 1, 75), std::string(75, static_cast<char>(205)));
  EXPECT_EQ(con_.text(10, 65, 11), "Line: 2000 ");
}

TEST_F(MemoEditorTest, HelpNamesTheKeysAndTheirSecondKeys) {
  setLines({"H:some text"});
  std::vector<std::string> help;
  MemoEditor editor(lines_, 70);
  con_.onKeyRead([&] {
    if (help.empty() && con_.pendingKeys() == 2) {  // the key that leaves the help screen
      for (int line = 1; line <= 25; ++line) help.push_back(row(line));
    }
  });
  keys("<F1>x<F10>");
  EXPECT_TRUE(editor.runView());
  std::string shown;
  for (const std::string& line : help) shown += line + "\n";
  for (const char* text : {"The following commands are available:", "Top of Page  - Ctrl-Home, Ctrl-T",
                           "End of Page  - Ctrl-End, Ctrl-E", "Top of Memo  - Ctrl-PgUp, Ctrl-U",
                           "End of Memo  - Ctrl-PgDn, Ctrl-D", "Delete Line  - Ctrl-Y", "Quit         - F10, Esc 0",
                           "Quit-No Save - Escape"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(contents(), Lines{"H:some text"}) << "the key that leaves the help is not typed";
  EXPECT_EQ(row(1), padded("some text", 80));
  EXPECT_EQ(row(24), kDoubleLine);
  EXPECT_EQ(con_.beepCount(), 0);
}

// A long run of random keys over a memo of several paragraphs: after every key the cursor and the
// current line are inside the list, no line is longer than 255 characters, every tag is a line end, and
// the screen's cursor stands at the edit column of the current line.
TEST_F(MemoEditorTest, RandomKeysKeepTheCursorAndTheLinesSound) {
  const std::vector<std::string> pool = {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>",
                                         "<PgDn>", "<^Home>", "<^End>", "<^PgUp>", "<^PgDn>", "<Ins>", "<Del>",
                                         "<BS>", "<Enter>", "<^Y>", "<Tab>", "a", "b", " ", "-", "<x8D>"};
  std::mt19937 rng(7);
  Lines start;
  for (int i = 0; i < 60; ++i) start.push_back((i % 5 == 4 ? "H:" : "S:") + std::string("word and more text "));
  setLines(start);
  MemoEditor editor(lines_, 20);
  std::string all;
  for (int i = 0; i < 3000; ++i) {
    // Typing is likelier than anything else, so lines fill up and wrap.
    const size_t pick = rng() % (pool.size() + 12);
    all += pick < pool.size() ? pool[pick] : std::string(1, static_cast<char>('c' + pick % 5));
  }
  keys(all + "<F10>");
  int checked = 0;
  con_.onKeyRead([&] {
    ++checked;
    ASSERT_GE(editor.lineIndex, 0);
    ASSERT_LT(editor.lineIndex, lines_.count());
    ASSERT_EQ(editor.lineTotal, lines_.count());
    ASSERT_LE(editor.editCol, static_cast<int>(editor.lineText.size()));
    ASSERT_EQ(editor.lineText, lines_.at(editor.lineIndex)->text);
    for (const StringItem* item : lines_) {
      ASSERT_LE(item->text.size(), 255u);
      ASSERT_TRUE(item->tag == kHardReturn || item->tag == kSoftReturn);
      ASSERT_EQ(item->text.find('\x8D'), std::string::npos);
    }
    ASSERT_EQ(con_.cursorX(), editor.editCol + 1);
    ASSERT_EQ(con_.cursorY(), editor.lineIndex - editor.topLine + 1);
  });
  EXPECT_TRUE(editor.runView());
  EXPECT_GT(checked, 3000);
}

// ---------------------------------------------------------------- viewing and moving

struct MoveCase {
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
    platform::clearWindow();
    MemoViewer viewer(lines_);
    keys(std::string(c.keys) + "<F10>");
    EXPECT_TRUE(viewer.runView());
    EXPECT_EQ(viewer.topLine, c.topLine);
    EXPECT_EQ(viewer.lineIndex, c.line);
    EXPECT_EQ(row(1), padded("Line " + std::to_string(c.topLine + 1), 80));
    EXPECT_EQ(con_.text(25, 65, 16), padded("Line: " + std::to_string(c.line + 1), 16));
    EXPECT_EQ(con_.cursorX(), 1) << "the viewer parks the cursor at the start of the current row";
    EXPECT_EQ(con_.cursorY(), c.line - c.topLine + 1);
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
  viewer.runView();
  EXPECT_EQ(viewer.topLine, 1);
  EXPECT_EQ(viewer.lineIndex, 23);
  EXPECT_EQ(row(1).substr(0, 7), "Line 2 ");
  EXPECT_EQ(row(23).substr(0, 8), "Line 24 ");
}

TEST_F(MemoScreenTest, ThePageAfterTheEndOfTheMemoIsBlank) {
  numberedLines(30);
  MemoViewer viewer(lines_);
  keys("<PgDn><F10>");
  viewer.runView();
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
  EXPECT_FALSE(viewer.runView());
  EXPECT_EQ(contents(), (Lines{"H:read only", "H:text"}));
  EXPECT_EQ(con_.beepCount(), 8);
  EXPECT_EQ(row(25).substr(40, 20), std::string(20, ' ')) << "no mode and no column";
}

TEST_F(MemoScreenTest, AnEmptyMemoInTheViewerShowsTheFrameOnly) {
  MemoViewer viewer(lines_);
  keys("<Down><PgDn><^PgDn><F10>");
  EXPECT_TRUE(viewer.runView());
  EXPECT_EQ(lines_.count(), 0);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(24), kDoubleLine);
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(MemoScreenTest, MovingWithinThePageRewritesOnlyTheCursorRow) {
  // A row the key did not concern is left alone: a mark put on row 5 survives Down, but not a scroll.
  numberedLines(100);
  MemoViewer viewer(lines_);
  platform::moveCursor(70, 5);
  platform::writeText("#");
  keys("<Down><Down>");
  std::vector<char> marks;
  con_.onKeyRead([&] { marks.push_back(static_cast<char>(con_.charAt(70, 5))); });
  keys("<PgDn><F10>");
  viewer.runView();
  EXPECT_EQ(marks, (std::vector<char>{'#', '#', '#', ' '}));
}

}  // namespace
}  // namespace dbf
