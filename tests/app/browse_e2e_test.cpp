// End to end: Browse in the real program (tmux, 80 x 25) on a copy of the demo folder, opened from the
// command line with the name index: the grid, scrolling, pages, the ends, column steps, finding a
// customer by name, F2 editing its city, and leaving; the change is on disk and the indexes check out.
// And the grid following the window: grown, shrunk below the least size and back, the highlight kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/demo_folder_test.h"
#include "support/tmux_session.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;

const std::string kBar = "\u2502";    // the column separator as the terminal shows it
const std::string kRule = "\u2500";   // the rule under the header
const std::string kCross = "\u253c";  // the rule under a separator

class BrowseEndToEndTest : public DemoFolderTest {
 protected:
  // `count` cells of screen line `line` from column `column` (1-based), as text.
  static std::string cellText(const TmuxSession& t, int line, int column, int count) {
    auto cells = t.cells(line);
    std::string text;
    for (int c = column; c < column + count && c <= static_cast<int>(cells.size()); ++c) text += cells[c - 1].ch;
    return text;
  }
  static std::string line(const TmuxSession& t, int n) { return cellText(t, n, 1, 80); }
  // The record number the status line names ("Browse 17/200" from column 12), 0 when none.
  static int statusRecord(const TmuxSession& t, int statusLine = 25) {
    std::string status = cellText(t, statusLine, 12, 19);
    if (status.rfind("Browse ", 0) != 0) return 0;
    return std::atoi(status.substr(7).c_str());
  }
  // The customer number a data line shows (CUSTNO, the first column); the demo's record r holds 1000 + r.
  static int customer(const TmuxSession& t, int n) { return std::atoi(cellText(t, n, 1, 6).c_str()); }
  static std::string name(const TmuxSession& t, int n) { return cellText(t, n, 8, 30); }
  // The screen line of the highlighted record, 0 when none shows it.
  static int highlighted(const TmuxSession& t, int statusLine = 25) {
    int r = statusRecord(t, statusLine);
    for (int n = 3; n < statusLine; ++n)
      if (r > 0 && customer(t, n) == 1000 + r) return n;
    return 0;
  }
  // Lines 1 to 24: the grid without the status line.
  static std::vector<std::string> grid(const std::vector<std::string>& lines) {
    return std::vector<std::string>(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), 24));
  }
  // Waits until the screen stops changing after keys (the grid is drawn again after every key).
  static std::vector<std::string> settled(const TmuxSession& t) {
    std::vector<std::string> before, now = t.lines();
    waitFor([&] {
      before = now;
      now = t.lines();
      return now == before;
    });
    return now;
  }
};

TEST_F(BrowseEndToEndTest, ScrollPageStepThroughColumnsFindACustomerAndEditIt) {
  TmuxSession t(demo_, "", 80, 25, {"CUSTOMER", "CUSTNAME"});
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Left Enter");  // Browse
  ASSERT_TRUE(waitFor([&] { return statusRecord(t) > 0; })) << t.capture();
  EXPECT_EQ(cellText(t, 1, 1, 12), "CUSTNO" + kBar + "NAME ");
  EXPECT_EQ(cellText(t, 2, 1, 8), std::string() + kRule + kRule + kRule + kRule + kRule + kRule + kCross + kRule);
  for (int n = 3; n <= 24; ++n) EXPECT_GT(customer(t, n), 1000) << n;
  EXPECT_EQ(highlighted(t), 3);
  const std::vector<std::string> firstPage = settled(t);
  const std::string bottom = line(t, 24);

  t.sendKeys("Down Down Down");
  ASSERT_TRUE(waitFor([&] { return highlighted(t) == 6; })) << t.capture();
  t.sendKeys("PageDown");
  ASSERT_TRUE(waitFor([&] { return line(t, 3) == bottom; })) << "the old bottom row on top\n" << t.capture();
  EXPECT_EQ(highlighted(t), 6);
  t.sendKeys("C-t");  // Ctrl-Home's second key: the first page, the highlight staying on its line
  ASSERT_TRUE(waitFor([&] { return grid(t.lines()) == grid(firstPage); })) << t.capture();
  EXPECT_EQ(highlighted(t), 6);

  // Sideways: Tab to the next field (its separator first), on to the highest view column (the line is 94
  // wide, so NOTES ends in column 79), Shift-Tab back, Right one character, Home, End.
  const std::string kLastColumns = "NOTES     " + kBar;
  const std::pair<const char*, std::string> kColumns[] = {
      {"Tab", kBar + "NAME"},   {"Tab", kLastColumns}, {"BTab", kBar + "NAME"}, {"Right", "NAME"},
      {"Home", "CUSTNO" + kBar}, {"End", kLastColumns}, {"Home", "CUSTNO" + kBar},
  };
  for (const auto& [keys, shows] : kColumns) {
    t.sendKeys(keys);
    ASSERT_TRUE(waitFor([&, shows = shows] {
      return shows == kLastColumns ? cellText(t, 1, 69, 11) == shows : cellText(t, 1, 1, 7).rfind(shows, 0) == 0;
    })) << keys << "\n" << t.capture();
  }
  ASSERT_TRUE(waitFor([&] { return grid(t.lines()) == grid(firstPage); })) << t.capture();

  // Ctrl+F and the start of a name: the first customer whose name begins with it, highlighted.
  t.sendKeys("C-f");
  ASSERT_TRUE(waitFor([&] { return cellText(t, 25, 2, 6) == "Find: "; })) << t.capture();
  t.sendKeys("K a r i n Enter");
  ASSERT_TRUE(waitFor([&] { return highlighted(t) != 0 && name(t, highlighted(t)).rfind("Karin", 0) == 0; }))
      << t.capture();
  const int found = highlighted(t);
  const int record = statusRecord(t);
  for (int up = found; up >= 3; --up) t.sendKeys("Up");  // to the top line, and one record further up
  ASSERT_TRUE(waitFor([&] { return customer(t, 4) == 1000 + record; })) << t.capture();
  EXPECT_NE(name(t, 3).rfind("Karin", 0), 0u) << "the record before it sorts before Karin";
  const std::vector<std::string> before = settled(t);
  t.sendKeys("C-f Q Q Q Enter Down");  // no name starts with QQQ: nothing moves, and Down goes on from there
  ASSERT_TRUE(waitFor([&] { return highlighted(t) == 4; })) << t.capture();
  EXPECT_EQ(grid(t.lines()), grid(before));

  // F2: the record form on the highlighted customer; its city typed over, F10 writes it (after the
  // question about the indexes not open, answered yes), and the grid shows the row as written.
  t.sendKeys("F2");
  ASSERT_TRUE(waitFor([&] { return cellText(t, 25, 12, 7) == "Update "; })) << t.capture();
  t.sendKeys("Enter Enter 'Edited City' F10");
  ASSERT_TRUE(waitFor([&] { return indexQuestionShown(t); })) << t.capture();
  t.sendKeys("y");
  ASSERT_TRUE(waitFor([&] { return statusRecord(t) == record && cellText(t, 4, 39, 11) == "Edited City"; }))
      << t.capture();
  EXPECT_EQ(highlighted(t), 4);

  t.sendKeys("F10");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);

  ToolRun check = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"),
                          "check demo/CUSTOMER demo/CUSTNAME demo/CUSTBAL demo/CUSTDATE");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  ToolRun dump = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "dump demo/CUSTOMER");
  const size_t at = dump.out.find("Record " + std::to_string(record) + "\n");
  ASSERT_NE(at, std::string::npos) << dump.err;
  EXPECT_EQ(dump.out.substr(dump.out.find("  CITY   : ", at), 22), "  CITY   : Edited City");
}

TEST_F(BrowseEndToEndTest, TheGridFollowsTheWindowAndKeepsTheHighlightedRecord) {
  TmuxSession t(demo_, "", 80, 25, {"CUSTOMER", "CUSTNAME"});
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Left Enter");  // Browse
  ASSERT_TRUE(waitFor([&] { return statusRecord(t) > 0; })) << t.capture();
  t.sendKeys("Down Down");
  ASSERT_TRUE(waitFor([&] { return highlighted(t) == 5; })) << t.capture();
  const int record = statusRecord(t);
  EXPECT_NE(cellText(t, 1, 69, 11), "NOTES     " + kBar) << "at 80 columns the line (94 wide) is cut";

  // Wider and taller: rows down to line 49, the status line on line 50, the whole line with its last field.
  t.resize(160, 50);
  ASSERT_TRUE(waitFor([&] { return statusRecord(t, 50) == record; })) << t.capture();
  ASSERT_TRUE(waitFor([&] { return customer(t, 49) > 1000; })) << t.capture();
  EXPECT_EQ(highlighted(t, 50), 5);
  EXPECT_EQ(cellText(t, 1, 84, 11), "NOTES     " + kBar) << t.capture();

  // Below the least size the program says so and waits; back at 80 x 25 Browse is as it was.
  t.resize(60, 20);
  ASSERT_TRUE(waitFor([&] { return t.capture().find("at least 80 x 24") != std::string::npos; })) << t.capture();
  t.resize(80, 25);
  ASSERT_TRUE(waitFor([&] { return statusRecord(t) == record && highlighted(t) == 5; })) << t.capture();
  EXPECT_GT(customer(t, 24), 1000);

  t.sendKeys("F10");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);
}

}  // namespace
