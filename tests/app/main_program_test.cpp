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
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace dbf {
namespace {

namespace key = platform::key;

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

TEST_F(MainProgramTest, NamesAreShownThroughTheScreenAndLongOnesShowTheirEnd) {
  const std::string path100 = "/" + std::string(90, 'd') + "/people.X";
  struct Case {
    std::string name;
    int column;
    std::string shown;
  };
  const Case kCases[] = {
      {"/home/M\xc3\xbcller/\xe6\x97\xa5", 33, "/home/M\x81ller/?"},  // 14 characters shown
      {"/" + std::string(78, 'e'), 1, "/" + std::string(78, 'e')},        // 79: just fits centred
      {"/" + std::string(79, 'e'), 1, "/" + std::string(79, 'e')},        // 80: the whole line
      {path100, 1, path100.substr(20)},                                   // its last 80 characters
  };
  for (const Case& c : kCases) {
    program_.activeFile = c.name;
    program_.indexFile = c.name;
    program_.drawMainScreen();
    for (int line : {11, 14}) {
      EXPECT_EQ(con_.text(line, c.column, static_cast<int>(c.shown.size())), c.shown) << c.name;
      EXPECT_EQ(con_.text(line + 1), std::string(80, ' ')) << "nothing wrapped: " << c.name;
    }
    EXPECT_EQ(con_.text(10, 34, 12), "Active File:");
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
