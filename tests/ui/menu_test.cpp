// The menu bar and the pick list: text, colours and cursor of the cells while each key is awaited, at
// every screen size and across a change of size.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/utf8.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/view.h"
#include "ui_fixture.h"

namespace dbf {
namespace {

namespace key = platform::key;
using platform::KeyStroke;

// ---------------------------------------------------------------- menu bar

const char* const kCommands[] = {" File", " Index", " Edit", " Append", " Browse", " Quit"};

class MenuBarTest : public UiTest {
 protected:
  MenuBarTest() {
    menu_ = std::make_unique<PagedList>(8, kInsertionOrder);
    for (const char* text : kCommands) menu_->add(static_cast<int32_t>(menu_->itemCount() + 1), text);
    // While each key is awaited: which item is highlighted on the last line (1-based, 0 for none or several).
    con_.onKeyRead([this] { highlights_.push_back(highlighted()); });
  }

  int highlighted() const {
    const int line = platform::screenLines();
    int found = 0;
    for (int item = 1; item <= 6; ++item) {
      int col = 8 * (item - 1) + 1;
      bool lit = con_.backgroundAt(col, line) == 7 && con_.foregroundAt(col, line) == 1 &&
                 con_.backgroundAt(col + 7, line) == 7;
      if (lit) found = found == 0 ? item : -1;
    }
    if (found > 0) {
      EXPECT_EQ(con_.cursorX(), 8 * (found - 1) + 1) << "cursor on the highlight";
      EXPECT_EQ(con_.cursorY(), line);
    }
    return found;
  }

  Choice run(int32_t start) { return MenuBar(*menu_, colours::kMenuBar).run(start); }

  std::unique_ptr<PagedList> menu_;
  std::vector<int> highlights_;
};

const std::string kBar = " File    Index   Edit    Append  Browse  Quit   ";

TEST_F(MenuBarTest, DrawsEveryItemEightWideOnTheLastLineAtEverySize) {
  for (const ScreenSize& size : kScreenSizes) {
    con_.resize(size.columns, size.lines);
    highlights_.clear();
    con_.pushKeys({key::kRight, key::kEscape});
    run(1);
    const std::string label = size.label();
    EXPECT_EQ(con_.text(size.lines), kBar + std::string(static_cast<size_t>(size.columns) - kBar.size(), ' '))
        << label;
    for (int col : {1, 9, 41, 48, size.columns}) {  // no highlight is left behind
      EXPECT_EQ(con_.foregroundAt(col, size.lines), 14) << label << " " << col;
      EXPECT_EQ(con_.backgroundAt(col, size.lines), 4) << label << " " << col;
    }
    EXPECT_EQ(con_.text(size.lines - 1), std::string(static_cast<size_t>(size.columns), ' ')) << label;
    EXPECT_EQ(highlights_, (std::vector<int>{1, 2})) << label;
  }
}

TEST_F(MenuBarTest, ASizeChangeWhileItWaitsDrawsItOnTheNewLastLineWithItsHighlight) {
  con_.pushKey(key::kRight);
  con_.pushResize(132, 43);
  con_.pushKey(key::kRight);
  con_.pushResize(80, 24);
  con_.pushKey(key::kEnter);
  const Choice choice = run(1);
  // Waits: on Index, the resize (read, not handed over), on Edit, the resize, on Append.
  EXPECT_EQ(highlights_, (std::vector<int>{1, 2, 2, 3, 3}));
  EXPECT_TRUE(choice.chosen);
  EXPECT_EQ(choice.tag, 3);
  EXPECT_EQ(con_.text(24, 1, static_cast<int>(kBar.size())), kBar);
}

TEST_F(MenuBarTest, KeysMoveTheHighlightAndWrapAround) {
  struct MenuCase {
    const char* name;
    int32_t start;
    std::vector<KeyStroke> keys;
    std::vector<int> highlights;  // while each key is awaited
    int32_t answerTag;            // 0: no answer
  };
  const KeyStroke letter = platform::keyForCharacter('x');
  const MenuCase kCases[] = {
      {"position above the list starts on the last item", 9, {key::kEnter}, {6}, 6},
      {"position 0 starts on the first item", 0, {key::kEnter}, {1}, 1},
      {"Right on the last item wraps to the first", 6, {key::kRight, key::kEnter}, {6, 1}, 1},
      {"Left on the first item wraps to the last", 1, {key::kLeft, key::kEnter}, {1, 6}, 6},
      {"Right and Left step", 1, {key::kRight, key::kRight, key::kLeft, key::kEnter}, {1, 2, 3, 2}, 2},
      {"End and Home", 2, {key::kEnd, key::kHome, key::kEnter}, {2, 6, 1}, 1},
      {"other keys do nothing", 3, {letter, key::functionKey(1), key::kEnter}, {3, 3, 3}, 3},
      {"Escape answers nothing", 3, {key::kRight, key::kEscape}, {3, 4}, 0},
  };
  for (const MenuCase& c : kCases) {
    highlights_.clear();
    for (KeyStroke k : c.keys) con_.pushKey(k);
    const Choice choice = run(c.start);
    EXPECT_EQ(highlights_, c.highlights) << c.name;
    EXPECT_EQ(choice.chosen, c.answerTag != 0) << c.name;
    EXPECT_EQ(choice.tag, c.answerTag) << c.name;
    EXPECT_EQ(choice.position, c.answerTag) << c.name;  // the tags are the positions here
    EXPECT_EQ(choice.key, c.keys.back()) << c.name << ": the key that ended it";
    EXPECT_EQ(con_.pendingKeys(), 0u) << c.name;
  }
  EXPECT_EQ(con_.beepCount(), 0);  // the menu bar never beeps
}

// ---------------------------------------------------------------- pick list

// The file dialog's list area: 28 columns, 14 item lines and the "more" line.
constexpr int kLeft = 26, kTop = 4, kRight = 53, kBottom = 18;
constexpr int kWidth = kRight - kLeft + 1;

class PickListTest : public UiTest {
 protected:
  PickListTest() {
    // Mark the whole screen, so lines a list does not draw are seen to stay as they were.
    platform::setWindow(1, 1, 80, 25);
    platform::writeText(std::string(80 * 24, '.'));
    platform::setWindow(kLeft, kTop, kRight, kBottom);
    setColours(0, 14, 2, 15, 2);
    useNormalColours();
    con_.onKeyRead([this] { waits_.push_back(snapshot()); });
  }

  struct Wait {
    std::vector<std::string> lines;  // the item lines, columns 2..13 of the window (the item width)
    std::string more;                // the "more" line
    int highlightRow = 0;            // the line shown in the selection colours (0: none)
    int cursorRow = 0, cursorCol = 0;
  };

  Wait snapshot() const {
    Wait w;
    for (int row = 1; row <= 14; ++row) {
      w.lines.push_back(con_.text(kTop + row - 1, kLeft + 1, 12));
      if (con_.foregroundAt(kLeft + 1, kTop + row - 1) == 15) w.highlightRow = row;
    }
    w.more = con_.text(kBottom, kLeft, kWidth);
    w.cursorRow = con_.cursorY() - kTop + 1;
    w.cursorCol = con_.cursorX() - kLeft + 1;
    return w;
  }

  static std::string item(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "ITEM%02d      ", n);
    return text;
  }
  // The item lines expected for a page starting at `first`.
  static std::vector<std::string> page(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) lines.push_back(item(n));
    return lines;
  }

  // Runs a pick list from `position` in the window the test set.
  static Choice pick(PagedList& list, int32_t position, PickList::Hooks hooks = {}) {
    PickList chooser(list, position, std::move(hooks));
    return chooser.run();
  }

  const std::string kMore = std::string(9, ' ') + "-- more --" + std::string(9, '.');
  const std::string kNoMore = std::string(27, ' ') + ".";
  std::vector<Wait> waits_;
};

TEST_F(PickListTest, PagesOfAThirtyItemList) {
  auto list = numberedList(30);
  con_.pushKeys({key::kPgDn, key::kPgDn, key::kEnter});
  const Choice answer = pick(*list, 1);

  ASSERT_EQ(waits_.size(), 3u);
  EXPECT_EQ(waits_[0].lines, page(1, 14));
  EXPECT_EQ(waits_[0].more, kMore);  // (28 - 10) div 2 spaces, then the text; the rest untouched
  EXPECT_EQ(waits_[0].highlightRow, 1);
  EXPECT_EQ(waits_[1].lines, page(15, 28));
  EXPECT_EQ(waits_[1].more, kMore);
  EXPECT_EQ(waits_[1].highlightRow, 1);
  EXPECT_EQ(waits_[2].lines, page(17, 30));  // the last page is a full page
  EXPECT_EQ(waits_[2].more, kNoMore);        // W - 1 spaces wipe "-- more --"
  EXPECT_EQ(waits_[2].highlightRow, 1);
  EXPECT_EQ(waits_[2].cursorRow, 1);
  EXPECT_EQ(waits_[2].cursorCol, 2);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.tag, 17);
  EXPECT_EQ(answer.position, 17);
}

TEST_F(PickListTest, AShortListLeavesTheLinesBelowItAlone) {
  auto list = numberedList(5);
  con_.pushKeys({key::kEnd, key::kDown, key::kEnter});
  const Choice answer = pick(*list, 1);

  ASSERT_EQ(waits_.size(), 3u);
  for (const Wait& w : waits_) {
    for (int row = 6; row <= 14; ++row) EXPECT_EQ(w.lines[row - 1], std::string(12, '.')) << row;
    EXPECT_EQ(w.more, kNoMore);
  }
  EXPECT_EQ(waits_[0].highlightRow, 1);
  EXPECT_EQ(waits_[1].highlightRow, 5);  // End: item 5 on line 5
  EXPECT_EQ(waits_[2].highlightRow, 5);  // Down on the last item stays there
  EXPECT_EQ(answer.tag, 5);
  EXPECT_EQ(answer.position, 5);
}

TEST_F(PickListTest, StartingPositionPicksThePage) {
  auto list = numberedList(30);
  con_.pushKeys({key::kEnter});
  const Choice answer = pick(*list, 14);
  ASSERT_EQ(waits_.size(), 1u);
  EXPECT_EQ(waits_[0].lines, page(14, 27));  // the page starts at item 14, highlighted on line 1
  EXPECT_EQ(waits_[0].highlightRow, 1);
  EXPECT_EQ(answer.position, 14);
}

struct PickCase {
  const char* name;
  int count;
  int32_t start;
  std::vector<KeyStroke> keys;
  int firstShown;   // page start while the last key is awaited
  int highlightRow; // and the highlighted line then
  int32_t answer;   // 0: Escape
};

TEST_F(PickListTest, MovingKeys) {
  const PickCase kCases[] = {
      {"Down steps, then scrolls by one at the bottom", 30, 1,
       std::vector<KeyStroke>(14, key::kDown), 2, 14, 15},
      {"Up on the first line scrolls back by one", 30, 14, {key::kUp, key::kUp}, 12, 1, 12},
      {"Up at the top of the list stays", 30, 1, {key::kUp}, 1, 1, 1},
      {"PgUp keeps the highlight's line", 30, 1, {key::kDown, key::kDown, key::kPgDn, key::kPgUp}, 1, 3, 3},
      {"PgUp on the first page stays", 30, 5, {key::kPgUp}, 1, 5, 5},
      {"End shows the last H items", 30, 1, {key::kEnd}, 17, 14, 30},
      {"Home goes to the first item", 30, 25, {key::kHome}, 1, 1, 1},
      {"PgDn on the last page stays", 30, 30, {key::kPgDn}, 17, 14, 30},
      {"Down at the end of a full list stays", 30, 30, {key::kDown}, 17, 14, 30},
      {"End on a list of exactly one page", 14, 1, {key::kEnd}, 1, 14, 14},
  };
  for (const PickCase& c : kCases) {
    waits_.clear();
    auto list = numberedList(c.count);
    for (KeyStroke k : c.keys) con_.pushKey(k);
    con_.pushKey(key::kEnter);
    const Choice answer = pick(*list, c.start);
    const Wait& last = waits_.back();
    EXPECT_EQ(last.lines[0], item(c.firstShown)) << c.name;
    EXPECT_EQ(last.highlightRow, c.highlightRow) << c.name;
    EXPECT_EQ(answer.tag, c.answer) << c.name;
    EXPECT_EQ(answer.position, c.answer) << c.name;
  }
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(PickListTest, OtherKeysBeepAndEscapeAnswersNothing) {
  auto list = numberedList(30);
  con_.pushKeys({platform::keyForCharacter('a'), key::functionKey(1), key::kDown, key::kEscape});
  const Choice answer = pick(*list, 3);
  EXPECT_FALSE(answer.chosen);
  EXPECT_EQ(answer.position, 0);
  EXPECT_EQ(answer.key, key::kEscape);
  ASSERT_EQ(con_.beepCount(), 2);
  for (const auto& tone : con_.tones()) {
    EXPECT_EQ(tone.hertz, 600);
    EXPECT_EQ(tone.milliseconds, 0) << "a refusal rings and goes on: it never waits out its tone";
  }
  EXPECT_EQ(waits_.back().highlightRow, 4);
}

TEST_F(PickListTest, ShortTextsArePaddedSoTheHighlightHasTheItemWidth) {
  auto list = std::make_unique<PagedList>(12, kInsertionOrder);
  list->add(1, "S");
  list->add(2, "ABCDEFGHIJKL");
  con_.pushKeys({key::kEnter});
  pick(*list, 1);
  ASSERT_EQ(waits_.size(), 1u);
  EXPECT_EQ(waits_[0].lines[0], "S" + std::string(11, ' '));
  EXPECT_EQ(waits_[0].lines[1], "ABCDEFGHIJKL");
  // While the key was awaited the bar covered columns 2..13 exactly; afterwards it is gone.
  EXPECT_EQ(waits_[0].highlightRow, 1);
  EXPECT_EQ(con_.foregroundAt(kLeft + 1, kTop), 0);
  EXPECT_EQ(con_.charAt(kLeft + 13, kTop), '.');
}

TEST_F(PickListTest, MovingWithinAPageRewritesOnlyTheTwoLines) {
  auto list = numberedList(30);
  con_.pushKeys({key::kDown, key::kDown, key::kEnter});
  // Scribble on line 10 while the first key is awaited: a page redraw would wipe it.
  bool scribbled = false;
  con_.onKeyRead([&] {
    if (!scribbled) {
      platform::moveCursor(2, 10);
      platform::writeText("SCRIBBLE");
      platform::moveCursor(2, 1);
      scribbled = true;
    }
  });
  EXPECT_EQ(pick(*list, 1).position, 3);
  EXPECT_EQ(con_.text(kTop + 9, kLeft + 1, 8), "SCRIBBLE");
}

TEST_F(PickListTest, ItemsWiderThanTheWindowStopAtItsRightEdge) {
  auto list = std::make_unique<PagedList>(40, kInsertionOrder);
  list->add(1, std::string(40, 'W'));
  list->add(2, "X");
  con_.pushKeys({key::kEnter});
  pick(*list, 1);
  EXPECT_EQ(con_.text(kTop, kLeft + 1, kWidth - 1), std::string(kWidth - 1, 'W'));
  EXPECT_EQ(con_.text(kTop, kRight + 1, 1), ".") << "nothing past the window";
  EXPECT_EQ(con_.text(kTop + 1, kLeft, 2), ".X") << "nothing wrapped onto the next line";
}

// The owner of a list places it anew after a change of size (here: from line 2 to the line above the
// last); the highlighted item stays on the page, highlighted.
TEST_F(PickListTest, ASizeChangeKeepsTheHighlightedItemOnThePage) {
  auto list = numberedList(200);
  PickList chooser(*list, 1);
  auto place = [&] { chooser.place(10, 2, 40, platform::screenLines() - 1); };
  ViewScope owner([&] {
    platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
    platform::clearWindow();
    place();
    chooser.draw();
  });
  con_.resize(300, 100);
  place();
  // While each key is awaited: the highlighted item and the screen line it is on.
  std::vector<std::pair<std::string, int>> shown;
  con_.onKeyRead([&] {
    for (int line = 2; line < platform::screenLines(); ++line)
      if (con_.foregroundAt(11, line) == 15) shown.emplace_back(con_.text(line, 11, 7), line);
  });
  con_.pushKeys({key::kEnd, key::kPgUp});
  con_.pushResize(80, 24);
  con_.pushKey(key::kUp);
  con_.pushResize(132, 43);
  con_.pushKey(key::kEnter);
  const Choice answer = chooser.run();
  const std::vector<std::pair<std::string, int>> expected = {
      {"ITEM01 ", 2},  {"ITEM200", 98}, {"ITEM103", 98},  // 97 item lines: End, then a page back
      {"ITEM103", 22},                                    // 21 item lines: the item on the last one
      {"ITEM102", 21}, {"ITEM102", 21},                   // Up; 40 item lines: the page stays
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(answer.position, 102);
  EXPECT_EQ(chooser.pageLines(), 40);
}

TEST_F(PickListTest, HooksShowItemsAndTakeKeys) {
  auto list = numberedList(30);
  PickList::Hooks hooks;
  hooks.showItem = [](const ListEntry& item, int32_t position, int width) {
    return platform::fromUtf8("#" + std::to_string(position) + " " + item.text() +
                              std::string(static_cast<size_t>(width), '-'));
  };
  std::vector<int32_t> offered;  // the highlighted position each key was offered with
  hooks.takeKey = [&](KeyStroke k, int32_t highlighted) -> int32_t {
    offered.push_back(highlighted);
    if (k.extended()) return 0;  // moving keys stay the list's
    return k.ch == 'z' ? 25 : (k.ch == 'y' ? 22 : 0);
  };
  con_.pushKeys({key::kDown, platform::keyForCharacter('z'), platform::keyForCharacter('y'),
                 platform::keyForCharacter('q'), key::kEnter});
  const Choice answer = pick(*list, 1, hooks);
  ASSERT_EQ(waits_.size(), 5u);
  EXPECT_EQ(waits_[0].lines[0], "#1 ITEM01---");  // the hook's text, cut to the item width
  EXPECT_EQ(waits_[1].highlightRow, 2);           // Down, as without hooks
  EXPECT_EQ(waits_[2].lines[0], "#17 ITEM17--");  // 25 is off the page: shown on the last page, line 9
  EXPECT_EQ(waits_[2].highlightRow, 9);
  EXPECT_EQ(waits_[3].highlightRow, 6);  // 22 is on the page: only the highlight moves
  EXPECT_EQ(waits_[4].highlightRow, 6);  // 'q' was left to the list: a beep
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(offered, (std::vector<int32_t>{1, 2, 25, 22}));  // never Enter
  EXPECT_EQ(answer.tag, 22);
  EXPECT_EQ(answer.position, 22);
}

}  // namespace
}  // namespace dbf
