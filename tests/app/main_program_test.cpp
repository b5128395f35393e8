// The program shell in process, on the in-memory console: start-up, the main screen, the menu bar on
// line 25 and the loop until Quit.
#include "app/main_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/exit_hooks.h"
#include "lists/sort_spill.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "support/screen_sizes.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {
namespace {

namespace key = platform::key;

const std::string kBarText = " File    Index   Edit    Append  Browse  Quit   ";

class MainProgramTest : public ::testing::Test {
 protected:
  MainProgramTest() : use_(con_) { testing_hooks::setSpillDirectories(dir_.path(), dir_.path()); }
  ~MainProgramTest() override {
    program_.mainMenu.reset();
    releaseSpillFile();
    testing_hooks::setSpillDirectories("", "");
  }

  int spillFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().extension() == ".CPL") ++n;
    return n;
  }

  // The menu item highlighted on line 25 (1-based), 0 when none is.
  int highlightedItem() const {
    for (int item = 1; item <= 6; ++item)
      if (con_.backgroundAt(8 * (item - 1) + 1, 25) == 7) return item;
    return 0;
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  MainProgram program_;
};

TEST_F(MainProgramTest, RunsTheMenuLoopUntilQuit) {
  // Edit and Escape do nothing without a table; every time the bar comes back " File" is highlighted.
  con_.pushKeys({key::kRight, key::kRight, key::kEnter, key::kRight, key::kEscape, key::kLeft, key::kEnter});
  std::vector<int> highlights;
  std::vector<int> spills;
  con_.onKeyRead([&] {
    highlights.push_back(highlightedItem());
    spills.push_back(spillFiles());
    // The main area is yellow on blue and blank; the bar is yellow on red.
    for (int line : {1, 12, 24}) {
      EXPECT_EQ(con_.text(line), std::string(80, ' '));
      EXPECT_EQ(con_.foregroundAt(40, line), 14);
      EXPECT_EQ(con_.backgroundAt(40, line), 1);
    }
    EXPECT_EQ(con_.text(25), std::string(" File    Index   Edit    Append  Browse  Quit   ") + std::string(32, ' '));
    EXPECT_EQ(con_.backgroundAt(80, 25), 4);
    EXPECT_EQ(con_.foregroundAt(60, 25), 14);
  });

  EXPECT_EQ(program_.run(), 0);
  EXPECT_EQ(highlights, (std::vector<int>{1, 2, 3, 1, 2, 1, 6}));
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_EQ(spills.front(), 1);  // the menu created the spill file
  EXPECT_EQ(program_.mainMenu, nullptr);  // disposed at shutdown
  // The screen is left as it was: the main area and the red bar stay.
  EXPECT_EQ(con_.backgroundAt(1, 1), 1);
  EXPECT_EQ(con_.backgroundAt(1, 25), 4);
  runExitHooks();
  EXPECT_EQ(spillFiles(), 0);  // the exit hooks erased it
}

TEST_F(MainProgramTest, MainScreenCentresTheChosenNames) {
  struct Case {
    std::string active, index;
    int activeColumn, indexColumn;
  };
  const Case kCases[] = {
      {"", "", 0, 0},
      {"C:\\DATA\\CUST", "", 34, 0},                  // 12 characters start at 40 - 6
      {"C:\\DATA\\CUST1", "C:\\DATA\\CUSTNO", 34, 33},  // 13 at 40 - 6 as well; 14 at 40 - 7
      {"/home/a/demo/people", "/home/a/demo/peopname", 31, 30},
  };
  for (const Case& c : kCases) {
    program_.activeFile = c.active;
    program_.indexFile = c.index;
    platform::setWindow(30, 5, 50, 8);  // drawing starts from whatever window the last screen left
    program_.drawMainScreen();
    std::string label = c.active + "|" + c.index;
    EXPECT_EQ(con_.text(10, 34, 12), c.active.empty() ? std::string(12, ' ') : "Active File:") << label;
    EXPECT_EQ(con_.text(13, 34, 11), c.index.empty() ? std::string(11, ' ') : "Index File:") << label;
    if (!c.active.empty()) {
      EXPECT_EQ(con_.text(11, c.activeColumn, static_cast<int>(c.active.size())), c.active) << label;
      EXPECT_EQ(con_.text(11, c.activeColumn - 1, 1), " ") << label;
    } else {
      EXPECT_EQ(con_.text(11), std::string(80, ' '));
    }
    if (!c.index.empty()) {
      EXPECT_EQ(con_.text(14, c.indexColumn, static_cast<int>(c.index.size())), c.index) << label;
    } else {
      EXPECT_EQ(con_.text(14), std::string(80, ' '));
    }
    EXPECT_EQ(con_.foregroundAt(34, 10), 14) << label;
    EXPECT_EQ(con_.backgroundAt(1, 25), 1) << "the whole screen is cleared";
    EXPECT_EQ(platform::windowTop(), 1);
    EXPECT_EQ(platform::windowBottom(), 25);
  }
}

TEST_F(MainProgramTest, NamesAreShownAsTheirCharactersAndLongOnesAreCutInTheMiddle) {
  const std::string path100 = "/" + std::string(90, 'd') + "/people.X";
  struct Case {
    std::string name;
    int column;
    std::string shown;  // UTF-8
  };
  const Case kCases[] = {
      {"/home/M\xc3\xbcller/\xe6\x97\xa5", 33, "/home/M\xc3\xbcller/\xe6\x97\xa5"},  // 14 characters
      {"/bad\xff/\x1b[2J", 35, "/bad\xef\xbf\xbd/?[2J"},  // no UTF-8, and a control character
      {"/" + std::string(78, 'e'), 1, "/" + std::string(78, 'e')},  // 79: just fits centred
      {"/" + std::string(79, 'e'), 1, "/" + std::string(79, 'e')},  // 80: the whole line
      // Longer: its start, the mark of the cut, and its end with the file name.
      {path100, 1, path100.substr(0, 26) + "\u2026" + path100.substr(path100.size() - 53)},
  };
  for (const Case& c : kCases) {
    program_.activeFile = c.name;
    program_.indexFile = c.name;
    program_.drawMainScreen();
    for (int line : {11, 14}) {
      EXPECT_EQ(con_.utf8Text(line).find(c.shown), static_cast<size_t>(c.column - 1)) << c.name;
      EXPECT_EQ(con_.text(line + 1), std::string(80, ' ')) << "nothing wrapped: " << c.name;
    }
    EXPECT_EQ(con_.text(10, 34, 12), "Active File:");
  }
}

// The names sit around the middle of any screen (at 80 x 24 where they are at 80 x 25), the menu bar on
// the last line; a change of size while the menu waits draws both again.
TEST_F(MainProgramTest, TheMainScreenIsCentredAtEverySizeAndFollowsAChange) {
  const std::string name = "/data/CUSTOMER";  // 14 characters
  struct Expected {
    int labelColumn, activeLine, nameColumn;
  };
  const Expected kExpected[] = {{34, 10, 33}, {34, 10, 33}, {60, 19, 59}, {144, 47, 143}};
  program_.buildMainMenu();
  program_.activeFile = name;
  for (size_t i = 0; i < std::size(dbftest::kScreenSizes); ++i) {
    const dbftest::ScreenSize& size = dbftest::kScreenSizes[i];
    const Expected& e = kExpected[i];
    // Drawn at 80 x 25 first, then the size changes while the menu waits.
    con_.resize(80, 25);
    program_.drawMainScreen();
    int seenBars = 0;
    con_.onKeyRead([&] {
      if (con_.text(platform::screenLines(), 1, 48) == kBarText) ++seenBars;
    });
    ViewScope mainScreen([&] {
      program_.drawMainScreen();
      program_.drawMenuBar();
    });
    con_.pushKey(key::kRight);
    con_.pushResize(size.columns, size.lines);
    con_.pushKey(key::kEscape);
    EXPECT_EQ(program_.chooseCommand(), kCommandNone);
    const std::string label = size.label();
    EXPECT_EQ(con_.text(e.activeLine, e.labelColumn, 12), "Active File:") << label;
    EXPECT_EQ(con_.text(e.activeLine + 1, e.nameColumn, 14), name) << label;
    EXPECT_EQ(con_.text(e.activeLine + 1, e.nameColumn - 1, 1), " ") << label;
    EXPECT_EQ(con_.text(size.lines, 1, 48), kBarText) << label;
    EXPECT_EQ(con_.backgroundAt(size.columns, size.lines), 4) << label;
    EXPECT_EQ(con_.backgroundAt(size.columns, size.lines - 1), 1) << label;
    EXPECT_EQ(seenBars, 3) << label << ": the bar was there at every key, also after the change";
    con_.onKeyRead(nullptr);
  }
}

TEST_F(MainProgramTest, ChooseCommandAnswersTheTagOrZero) {
  program_.buildMainMenu();
  const std::pair<std::vector<platform::KeyStroke>, int32_t> kCases[] = {
      {{key::kEnter}, kCommandFile},
      {{key::kEnd, key::kEnter}, kCommandQuit},
      {{key::kLeft, key::kLeft, key::kEnter}, kCommandBrowse},
      {{key::kRight, key::kEscape}, kCommandNone},
  };
  for (const auto& [keys, command] : kCases) {
    for (auto k : keys) con_.pushKey(k);
    EXPECT_EQ(program_.chooseCommand(), command);
  }
}

}  // namespace
}  // namespace dbf
