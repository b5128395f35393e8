// The memo editor over a memo file: what the editor shows is, line for line, what loading the saved memo
// shows, whatever the keys were, in code page 437 and in UTF-8; the cases reported against the old line
// ends (a URL longer than a line, Ctrl+Y on a paragraph's last line, the character 0x8D) as they were
// reported; and the bytes a UTF-8 memo holds after typing and deleting, whole characters each time.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "memo/memo_test_support.h"
#include "platform/cell_width.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"
#include "ui/memo_editor.h"
#include "ui/memo_keys.h"
#include "ui/screen.h"
#include "ui/table_text.h"
#include "util/code_page_names.h"
#include "util/text.h"

namespace dbf {
namespace {

using memotest::Line;

class MemoRoundTripTest : public ::testing::Test {
 protected:
  MemoRoundTripTest() : use_(con_) {
    platform::setWindow(1, 1, 80, 25);
    setColours(14, 11, 1, 1, 7);
    useNormalColours();
    platform::clearWindow();
  }

  // A memo file holding `stored` (its bytes as another program wrote them) at block 1, loaded for the
  // editor in `page` (null: code page 437) as a table in that page loads it; a second memo object over
  // the same file reads what the saves write.
  void open(const std::string& stored, uint8_t version = 0x83, int width = DbtMemo::kDefaultLineWidth,
            const CodePage* page = nullptr) {
    page_ = page;
    memo_ = memotest::memoHolding(dir_, version, stored);
    reader_ = memotest::openMemo(dir_.file("T"), version);
    for (DbtMemo* memo : {memo_.get(), reader_.get()}) {
      memo->setLineWidth(width);
      memo->codePage = page;
      memo->softReturns = page == nullptr || !page->multiByte();
    }
    memo_->loadMemo(1);
    block_ = 1;
  }

  // Runs the editor over the memo's lines with `keys` (F10 follows).
  void edit(const std::string& keys) {
    for (const platform::KeyStroke& k : script(keys + "<F10>")) con_.pushKey(k);
    MemoEditor editor(*memo_->lines, memo_->lineWidth, page_);
    EXPECT_TRUE(editor.run());
  }

  // A line as the screen shows it, `width` columns, as UTF-8.
  std::string shownRow(const std::string& line, int width) const {
    std::u32string cells = fitted(shownText(page_, line), width);
    std::erase(cells, platform::kWideTail);
    return platform::toUtf8(cells);
  }

  // Saves the lines as the form does, and answers what loading the saved memo gives.
  std::vector<Line> saveAndLoad() {
    block_ = memo_->saveMemo(block_);
    reader_->loadMemo(block_);
    return memotest::linesOf(*reader_);
  }
  std::string savedText() {
    return memotest::rawMemoText(memotest::readFile(dir_.file("T.DBT")), memo_->memoVersion,
                                 static_cast<uint32_t>(block_));
  }

  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  dbftest::TempDir dir_;
  std::unique_ptr<DbtMemo> memo_, reader_;
  const CodePage* page_ = nullptr;
  int32_t block_ = 0;
};

TEST_F(MemoRoundTripTest, AWordLongerThanALineIsSavedAsTypedEditAfterEdit) {
  const std::string url = "http://example.com/" + std::string(90, 'u') + ".html";
  open("see:\r\n");
  edit("<Down><End> " + url);
  const std::vector<Line> shown = {
      {kSoftReturn, "see: "}, {kSoftReturn, url.substr(0, 70)}, {kHardReturn, url.substr(70)}};
  ASSERT_EQ(memotest::linesOf(*memo_), shown);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(saveAndLoad(), memotest::linesOf(*memo_));
    EXPECT_EQ(savedText(), "see: " + url + (round > 0 ? std::string(static_cast<size_t>(round), '!') : "") + "\r\n");
    memo_->loadMemo(block_);
    edit("<^PgDn><End>!");  // every edit is saved again, and no space ever appears in the word
  }
}

TEST_F(MemoRoundTripTest, CtrlYOnTheLastLineOfAWrappedParagraphKeepsTwoParagraphs) {
  std::string first;
  while (first.size() < 150) first += "words of the first paragraph ";
  for (uint8_t version : {uint8_t{0x83}, uint8_t{0x8B}}) {
    SCOPED_TRACE(version);
    open(first + "\r\nsecond paragraph\r\n", version);
    const std::vector<Line> loaded = memotest::linesOf(*memo_);
    ASSERT_EQ(loaded.size(), 4u);
    edit("<Down><Down><^Y>");
    std::vector<Line> expected = {loaded[0], {kHardReturn, loaded[1].text}, loaded[3]};
    EXPECT_EQ(memotest::linesOf(*memo_), expected) << "the line above ends the paragraph now";
    EXPECT_EQ(saveAndLoad(), expected);
    EXPECT_EQ(savedText(), loaded[0].text + loaded[1].text + "\r\nsecond paragraph\r\n");
  }
}

TEST_F(MemoRoundTripTest, ByteX8DIsACharacterTypedShownAndSaved) {
  open("luned\x8D mattina\r\n");
  EXPECT_EQ(memotest::linesOf(*memo_), (std::vector<Line>{{kHardReturn, "luned\x8D mattina"}}));
  edit("<End><Enter>cos<x8D>");
  EXPECT_EQ(con_.text(1, 1, 14), "luned\x8D mattina") << "shown as the character it is";
  EXPECT_EQ(con_.text(2, 1, 5), "cos\x8D ");
  EXPECT_EQ(saveAndLoad(), memotest::linesOf(*memo_));
  EXPECT_EQ(savedText(), "luned\x8D mattina\r\ncos\x8D\r\n");
}

// Typing and deleting in a memo whose characters take several bytes: the memo holds exactly the bytes
// expected, every key takes or puts whole characters, bytes no key touched stay as they were, and "Col:"
// counts screen columns.
TEST_F(MemoRoundTripTest, KeysTakeAndPutWholeCharactersOfTheMemosPage) {
  const std::string ri = "\xE6\x97\xA5", hon = "\xE6\x9C\xAC";
  std::string ri35;
  for (int i = 0; i < 35; ++i) ri35 += ri;
  struct Case {
    const char* page;
    std::string stored;
    const char* keys;
    std::string saved;
    int col;
    int beeps;
  };
  const Case kCases[] = {
      {"utf-8", "", "Grüße 日本 €", "Gr\xC3\xBC\xC3\x9F" "e " + ri + hon + " \xE2\x82\xAC\r\n", 13, 0},
      {"utf-8", "a" + ri + "b\r\n", "<Right><Ins>x", "axb\r\n", 3, 0},
      {"utf-8", "abc\r\n", "<Ins>日", ri + "bc\r\n", 3, 0},
      {"utf-8", "a" + ri + "b\r\n", "<End><Left><BS>", "ab\r\n", 2, 0},
      {"utf-8", "x\xE2\x82\xACy\r\n", "<Right><Del>", "xy\r\n", 2, 0},
      {"utf-8", ri + "\r\n" + hon + "\r\n", "<Down><BS>", ri + hon + "\r\n", 3, 0},
      {"utf-8", "ab" + ri + "\r\ncd\r\n", "<End><Del>", "ab" + ri + "cd\r\n", 5, 0},
      // 36 wide characters wrap after 35 (70 columns): Del at the end of the first line takes the 36th,
      // Backspace at the start of the second the 35th.
      {"utf-8", ri35 + hon + "\r\n", "<End><Del>", ri35 + "\r\n", 71, 0},
      {"utf-8", ri35 + hon + "\r\n", "<Down><BS>", ri35.substr(0, 34 * 3) + hon + "\r\n", 69, 0},
      // Up and Down keep the cursor's screen column, on the character that covers it.
      {"utf-8", ri + hon + "\r\nabcdef\r\n", "<End><Down>x", ri + hon + "\r\nabcdxef\r\n", 6, 0},
      {"utf-8", "abcdef\r\n" + ri + hon + "\xE8\xAA\x9E\r\n", "<Right><Right><Right><Right><Down>x",
       "abcdef\r\n" + ri + hon + "x\xE8\xAA\x9E\r\n", 6, 0},
      {"utf-8", "abcdef\r\n" + ri + hon + "\r\n", "<Right><Right><Right><Down>x", "abcdef\r\n" + ri + "x" + hon + "\r\n", 4, 0},
      // A broken sequence is one character: kept as it is when not typed into, deleted whole.
      {"utf-8", "ab\xE2\x82" "cd\r\n", "<End>!", "ab\xE2\x82" "cd!\r\n", 7, 0},
      {"utf-8", "x\xE2\x82\r\n", "", "x\xE2\x82\r\n", 1, 0},
      {"utf-8", "a\xE2\x82" "b\r\n", "<Right><Del>", "ab\r\n", 2, 0},
      // A double-byte page: its characters typed as their two bytes; one it lacks beeps.
      {"cp932", "", "日é本", "\x93\xFA\x96\x7B\r\n", 5, 1},
      {"cp932", "\x93\xFA" "a\r\n", "<Ins>x", "xa\r\n", 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.keys);
    open(c.stored, 0x83, DbtMemo::kDefaultLineWidth, codePageNamed(c.page));
    const int beeps = con_.beepCount();
    edit(c.keys);
    EXPECT_EQ(con_.beepCount() - beeps, c.beeps);
    EXPECT_EQ(trimRight(con_.text(25, 55, 8)), "Col: " + padLeft(std::to_string(c.col), 2));
    EXPECT_EQ(saveAndLoad(), memotest::linesOf(*memo_));
    EXPECT_EQ(savedText(), c.saved);
  }
}

// Random keys (typing with spaces, hyphens and 0x8D, Backspace, Del, Enter, Ctrl+Y, Ins, moves) on a memo:
// after every key the screen shows the editor's lines, and after every batch the lines are exactly what
// loading the saved memo gives. In UTF-8 the typing mixes characters of two to four bytes and wide ones
// into the words, and the memo holds a broken sequence; the cursor stands on the screen column of its
// character.
TEST_F(MemoRoundTripTest, WhatTheEditorShowsIsWhatTheSavedMemoLoadsAs) {
  struct Case {
    const CodePage* page;
    std::vector<std::string> more;  // typed besides letters, spaces and hyphens
    std::string storedWords;
  };
  const Case kCases[] = {
      {nullptr, {"<x8D>"}, ""},
      {codePageNamed("utf-8"), {"\u00E9", "\u20AC", "\u65E5\u672C", "\U0001F642", "\u00E9\u00E9"},
       "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 Gr\u00FC\u00DFe \u20AC\u20AC-\xE2\x82 "},
  };
  for (const Case& c : kCases) {
  std::vector<std::string> pool = {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>",
                                   "<PgDn>", "<^Home>", "<^End>", "<^PgUp>", "<^PgDn>", "<Ins>", "<Del>",
                                   "<BS>", "<BS>", "<Enter>", "<^Y>", " ", " ", "-"};
  pool.insert(pool.end(), c.more.begin(), c.more.end());
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::string(static_cast<size_t>(i % 9), 'w') + (i % 7 ? " " : "-");
  words += c.storedWords;
  const std::string stored = words + "\r\n\r\n" + std::string(150, 'L') + "\r\nshort\nsoft\x8D\nreturn\r\n" + words;
  for (int width : {DbtMemo::kDefaultLineWidth, 12}) {
    SCOPED_TRACE(std::string(c.page ? c.page->name() : "437") + ", width " + std::to_string(width));
    open(stored, 0x83, width, c.page);
    std::mt19937 rng(static_cast<unsigned>(width));
    std::string keys;
    for (int i = 0; i < 3000; ++i) {
      // Typing is likelier than anything else, so lines fill up and wrap; letters come in runs (words).
      const size_t pick = rng() % (pool.size() + 20);
      keys += pick < pool.size() ? pool[pick] : std::string(1 + rng() % 3, static_cast<char>('a' + pick % 5));
    }
    platform::clearWindow();
    MemoEditor editor(*memo_->lines, memo_->lineWidth, c.page);
    int seen = 0;
    con_.onKeyRead([&] {
      if (HasFatalFailure()) return;
      for (int row = 1; row <= platform::screenLines() - 2; ++row) {
        const int line = editor.topLine + row - 1;
        const std::string text = line < memo_->lineCount() ? memo_->lines->at(line)->text : "";
        if (c.page == nullptr) {
          ASSERT_EQ(con_.text(row), text + std::string(80 - text.size(), ' ')) << "row " << row << " after " << seen;
        } else {
          ASSERT_EQ(con_.utf8Text(row), shownRow(text, 80)) << "row " << row << " after " << seen;
        }
      }
      const std::string& current = memo_->lines->at(editor.lineIndex)->text;
      ASSERT_EQ(con_.cursorX(), static_cast<int>(shownText(c.page, current.substr(0, static_cast<size_t>(editor.editCol))).size()) + 1);
      ASSERT_EQ(con_.cursorY(), editor.lineIndex - editor.topLine + 1);
      if (++seen % 50 == 0) {
        ASSERT_EQ(saveAndLoad(), memotest::linesOf(*memo_)) << "after " << seen << " keys";
      }
    });
    for (const platform::KeyStroke& k : script(keys + "<F10>")) con_.pushKey(k);
    EXPECT_TRUE(editor.run());
    EXPECT_GT(seen, 3000);
    EXPECT_EQ(saveAndLoad(), memotest::linesOf(*memo_));
    con_.onKeyRead(nullptr);
  }
  }
}

}  // namespace
}  // namespace dbf
