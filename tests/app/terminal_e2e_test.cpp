// End to end: the real dbfedit in a real terminal (tmux, 80 x 25, a private server per test; see
// support/tmux_session.h): the menu bar and its colours, Quit, run-time errors and signals ending the
// program with the terminal restored, a terminal too small for the screen, and terminal types that
// cannot serve a full-screen program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

using namespace dbftest;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(dbfeditBinary())) << dbfeditBinary();
  }

  dbftest::TempDir dir_;
};

TEST_F(TerminalTest, MenuBarMovesAndQuitEndsWithStatusZero) {
  TmuxSession t(dir_.path());
  ASSERT_TRUE(waitFor([&] { return menuShown(t) && highlightColumn(t, 25) == 1; })) << t.capture();
  EXPECT_EQ(t.spillFiles(), 1) << "the menu's spill file exists while the program runs";

  // Colours: the main area yellow on blue, the bar yellow on red, the highlight blue on light grey.
  auto main = t.cells(12);
  ASSERT_EQ(main.size(), 80u);
  EXPECT_EQ(main[0].bg, 4);  // ANSI 4 is blue
  auto bar = t.cells(25);
  ASSERT_GE(bar.size(), 48u);
  EXPECT_EQ(bar[0].fg, 4);   // blue on light grey
  EXPECT_EQ(bar[0].bg, 7);
  EXPECT_EQ(bar[10].bg, 1);  // ANSI 1 is red
  EXPECT_TRUE(bar[10].fg == 11 || bar[10].fg == 3) << bar[10].fg;  // yellow (bright, or bold brown)

  t.sendKeys("Right");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 9; })) << "Right moves to Index";
  t.sendKeys("Left");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 1; })) << "Left moves back to File";
  t.sendKeys("Left");
  EXPECT_TRUE(waitFor([&] { return highlightColumn(t, 25) == 41; })) << "Left on File wraps to Quit";
  t.sendKeys("Enter");

  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);
  EXPECT_EQ(t.spillFiles(), 0) << "no .CPL file is left behind";
  expectUsableTerminal(t);
  // The last screen stays visible: the menu bar is still there, a line up.
  EXPECT_NE(t.capture().find(kMenuBar), std::string::npos) << t.capture();
}

TEST_F(TerminalTest, RuntimeErrorRestoresTheTerminalAndPrintsBothLines) {
  TmuxSession t(dir_.path(), "DBFEDIT_TEST_RUNTIME_ERROR=1009,1204,PEOPLE.DBF");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 1009 & 255);
  EXPECT_EQ(t.spillFiles(), 0) << "the exit hooks erased the spill file";
  expectUsableTerminal(t);
  auto lines = t.lines();
  bool found = false;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("Runtime error 1009", 0) == 0) {
      EXPECT_EQ(lines[i + 1].rfind("Opening table PEOPLE.DBF failed: damaged table file", 0), 0u) << lines[i + 1];
      found = true;
    }
  }
  EXPECT_TRUE(found) << t.capture();
}

TEST_F(TerminalTest, SignalsRunTheExitHooksAndRestoreTheTerminal) {
  struct Case {
    const char* name;
    int signal;
    bool byKey;  // Ctrl-C typed in the terminal rather than kill
  };
  for (Case c : {Case{"SIGINT by Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false},
                 Case{"SIGHUP", SIGHUP, false}}) {
    dbftest::TempDir dir;
    TmuxSession t(dir.path());
    ASSERT_TRUE(waitFor([&] { return menuShown(t) && t.pid() > 0; })) << c.name << "\n" << t.capture();
    if (c.byKey)
      t.sendKeys("C-c");
    else
      ASSERT_EQ(kill(t.pid(), c.signal), 0) << c.name;
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << c.name << "\n" << t.capture();
    EXPECT_EQ(t.exitStatus(), 128 + c.signal) << c.name;
    EXPECT_EQ(t.spillFiles(), 0) << c.name;
    expectUsableTerminal(t);
  }
}

TEST_F(TerminalTest, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
  TmuxSession t(dir_.path(), "", 60, 20);
  ASSERT_TRUE(waitFor([&] { return t.capture().find("at least 80 x 24") != std::string::npos; }))
      << t.capture();
  t.sendKeys("Enter");  // not taken while the message shows
  t.resize(80, 25);
  ASSERT_TRUE(waitFor([&] { return menuShown(t) && highlightColumn(t, 25) == 1; })) << t.capture();
  EXPECT_FALSE(t.finished());
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);
}

// A terminal that cannot place the cursor (TERM=dumb) would only show garbage: it is refused with the
// same message as a terminal type nobody knows, before anything is drawn.
TEST_F(TerminalTest, TerminalTypesThatCannotPlaceTheCursorAreRefused) {
  for (const char* term : {"dumb", "no-such-terminal"}) {
    dbftest::TempDir dir;
    TmuxSession t(dir.path(), std::string("TERM=") + term);
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << term << "\n" << t.capture();
    EXPECT_EQ(t.exitStatus(), 1) << term;
    const std::string expected =
        std::string("dbfedit: the terminal type \"") + term + "\" is unknown or cannot move the cursor (check TERM)";
    std::string shown = t.capture();  // the message, wrapped at the pane's width
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_NE(shown.find(expected), std::string::npos) << term << "\n" << t.capture();
    EXPECT_EQ(t.capture().find("File    Index"), std::string::npos) << term << ": nothing was drawn";
    EXPECT_EQ(t.spillFiles(), 0) << term;
  }
}

}  // namespace
