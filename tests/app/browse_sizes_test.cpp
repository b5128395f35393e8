// The Browse view at every size, and while the size changes: the layout at 80 x 24, 80 x 25, 132 x 43 and
// 300 x 100 (rows, fields, the status line on the last line, the keys that depend on the number of rows,
// the help screen); a change of size while browsing keeps the highlighted record on screen, and one
// while F2's form, its save box, the help screen or the Find prompt is over Browse keeps what they hold
// and brings Browse back at the new size.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/browse_view_fixture.h"

namespace {

namespace key = platform::key;
namespace areas = dbf::areas;

using browsetest::BrowseViewTest;
using browsetest::ch;
using browsetest::ctrl;
using browsetest::FieldSpec;
using browsetest::kHelpMark;
using browsetest::RecordSpec;
using browsetest::Shown;
using platform::KeyStroke;

struct Size {
  int columns, lines;
};
const Size kSizes[] = {{80, 24}, {80, 25}, {132, 43}, {300, 100}};

const std::string kBar = "\xB3";

// The name of field f of the wide table: F01..F12.
std::string wideName(int f) { return "F" + std::string(f < 10 ? "0" : "") + std::to_string(f); }

class BrowseSizesTest : public BrowseViewTest {
 protected:
  // Twelve fields F01..F12 of 20 characters (a line of 252); F01 of record r holds "R" and r in 4 digits.
  std::string writeWide(int count) {
    std::vector<FieldSpec> fields;
    for (int f = 1; f <= 12; ++f) fields.push_back({wideName(f), 'C', 20, 0});
    std::vector<RecordSpec> records;
    for (int r = 1; r <= count; ++r) {
      char first[8];
      std::snprintf(first, sizeof first, "R%04d", r);
      std::vector<std::string> values(12, "x");
      values[0] = first;
      records.push_back({values, false});
    }
    return writeTable("WIDE", fields, records);
  }
  // The whole header line of the wide table (without the screen's cut).
  static std::string wideHeader() {
    std::string header;
    for (int f = 1; f <= 12; ++f) header += dbf::padRight(wideName(f), 20) + kBar;
    return header;
  }
  // The record a line of the wide table shows (0 for a blank line).
  static int wideRecord(const Shown& s, int line) {
    const std::string text = s.line(line);
    return text[0] == 'R' ? std::atoi(text.substr(1, 4).c_str()) : 0;
  }
};

TEST_F(BrowseSizesTest, TheLayoutFollowsTheScreenSize) {
  openInArea(writeWide(200));
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.lines));
    con_.resize(size.columns, size.lines);
    const int rows = size.lines - 3;
    std::vector<KeyStroke> keys(static_cast<size_t>(rows - 1), key::kDown);  // to the bottom line
    for (KeyStroke k : {key::kDown, key::kPgDn, key::kEnd}) keys.push_back(k);
    auto s = browse(keys);
    ASSERT_EQ(s.size(), keys.size() + 1);

    // The header and rule as wide as the screen less its last column: more fields on a wider screen, all
    // twelve, the last one whole, when the line fits.
    const int width = std::min(252, size.columns - 1);
    const Shown& first = s[0];
    EXPECT_EQ(first.line(1), wideHeader().substr(0, static_cast<size_t>(width)) +
                                 std::string(static_cast<size_t>(size.columns - width), ' '));
    EXPECT_EQ(first.line(2).substr(0, 20), std::string(20, '\xC4'));
    EXPECT_EQ(first.line(2).substr(static_cast<size_t>(width)),
              std::string(static_cast<size_t>(size.columns - width), ' '));
    // Rows on every line down to the one above the status line; the status line last.
    for (int line = 3; line < size.lines; ++line) EXPECT_EQ(wideRecord(first, line), line - 2) << line;
    EXPECT_EQ(first.highlight, 3);
    EXPECT_EQ(first.status().substr(11, 12), "Browse 1/200");
    EXPECT_EQ(first.status().substr(30, 9), kHelpMark);
    EXPECT_EQ(first.statusBackground, 7);
    EXPECT_EQ(first.lineColours, 14 * 16 + 1);

    const Shown& bottom = s[static_cast<size_t>(rows - 1)];
    EXPECT_EQ(bottom.highlight, size.lines - 1);
    EXPECT_EQ(bottom.statusRecord(), rows);
    const Shown& scrolled = s[static_cast<size_t>(rows)];
    EXPECT_EQ(wideRecord(scrolled, 3), 2) << "Down on the bottom line scrolls";
    EXPECT_EQ(scrolled.statusRecord(), rows + 1);
    const Shown& paged = s[static_cast<size_t>(rows + 1)];
    EXPECT_EQ(wideRecord(paged, 3), rows + 1) << "PgDn: the old bottom row on top";
    EXPECT_EQ(wideRecord(paged, size.lines - 1), 2 * rows);
    // End: the last field whole at the right edge (at 300 columns the whole line shows already).
    const std::string atEnd = s.back().line(1);
    EXPECT_EQ(atEnd.substr(static_cast<size_t>(width - 21), 21), dbf::padRight("F12", 20) + kBar);
  }
}

TEST_F(BrowseSizesTest, TheHelpScreenIsCentredAtEverySize) {
  openInArea(writePeople("FIVE", 5));
  const std::vector<std::string> lines = dbf::BrowseView::browseKeys().helpLines();
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.lines));
    con_.resize(size.columns, size.lines);
    auto s = browse({key::functionKey(1), key::kEnter});
    const Shown& help = s[1];
    const int top = (size.lines - static_cast<int>(lines.size()) - 2) / 2 + 1;
    const int column = (size.columns - 37) / 2 + 1;
    EXPECT_EQ(help.line(top).substr(static_cast<size_t>(column - 1), 37), "The following commands are available:");
    const std::string last = help.line(top + 2 + static_cast<int>(lines.size()) - 1);
    EXPECT_EQ(last.substr(static_cast<size_t>(column + 2), lines.back().size()), lines.back());
    EXPECT_EQ(s[2].lines, s[0].lines) << "the grid again after the help";
  }
}

// What one step of a script left on screen.
struct Expected {
  std::vector<KeyStroke> keys;  // a key::kResize stands for the size given
  Size size;
  int top;     // the record on the first data line; every line below it is filled
  int record;  // the highlighted record
  int line;    // its line
};

TEST_F(BrowseSizesTest, ASizeChangeKeepsTheHighlightedRecordOnScreen) {
  openInArea(writePeople("HUNDRED", 100));  // in record order: record r shows AGE r
  const Expected kSteps[] = {
      {{key::kDown, key::kDown, key::kDown, key::kDown, key::kDown}, {80, 25}, 1, 6, 8},
      {{key::kPgDn}, {80, 25}, 22, 27, 8},
      {{key::kResize}, {132, 43}, 22, 27, 8},    // more rows: the records after the page
      {{key::kResize}, {80, 24}, 22, 27, 8},     // fewer: from the bottom
      {std::vector<KeyStroke>(14, key::kDown), {80, 24}, 22, 41, 22},
      {{key::kResize}, {300, 100}, 4, 41, 40},   // after the last record, the records before the page
      {{key::kResize}, {80, 25}, 20, 41, 24},    // from the bottom, then from the top: on the last line
      {{key::kResize}, {80, 24}, 21, 41, 23},
      {{key::kDown, key::kUp}, {80, 24}, 22, 41, 22},  // the moves go on at the new size
      {{key::kCtrlEnd}, {80, 24}, 80, 99, 22},
      {{key::kResize}, {132, 43}, 61, 99, 41},
  };
  int k = 0;
  for (const Expected& step : kSteps) {
    for (KeyStroke stroke : step.keys) {
      if (stroke == key::kResize) con_.pushResize(step.size.columns, step.size.lines);
      else con_.pushKey(stroke);
    }
  }
  con_.pushKey(key::kEscape);
  auto s = run();
  for (const Expected& step : kSteps) {
    k += static_cast<int>(step.keys.size());
    SCOPED_TRACE(k);
    ASSERT_LT(static_cast<size_t>(k), s.size());
    const Shown& after = s[static_cast<size_t>(k)];
    EXPECT_EQ(after.columns, step.size.columns);
    EXPECT_EQ(after.height, step.size.lines);
    EXPECT_EQ(after.age(3), step.top);
    EXPECT_EQ(after.statusRecord(), step.record);
    EXPECT_EQ(after.highlight, step.line);
    EXPECT_EQ(after.age(step.line), step.record);
    EXPECT_TRUE(after.wholeScreen);
    EXPECT_EQ(after.statusBackground, 7);
    for (int line = 3; line < after.height; ++line) EXPECT_EQ(after.age(line), step.top + line - 3) << line;
  }
  EXPECT_EQ(result.highlighted, 99);
}

TEST_F(BrowseSizesTest, ASizeChangeKeepsTheViewColumnWhereItStillShowsSomething) {
  openInArea(writeWide(5));
  con_.pushKeys({key::kTab, key::kTab});
  con_.pushResize(300, 100);  // the whole line fits: from its start
  con_.pushResize(80, 25);
  con_.pushKeys({key::kEnd});
  con_.pushResize(132, 43);   // the highest view column is lower now: the last field at the right edge
  con_.pushResize(80, 25);    // still a useful column: kept
  con_.pushKey(key::kEscape);
  auto s = run();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[2].line(1).substr(0, 4), kBar + "F03");
  EXPECT_EQ(s[3].line(1).substr(0, 3), "F01");
  EXPECT_EQ(s[4].line(1).substr(0, 3), "F01");
  EXPECT_EQ(s[5].line(1).substr(58, 21), dbf::padRight("F12", 20) + kBar);
  EXPECT_EQ(s[6].line(1).substr(110, 21), dbf::padRight("F12", 20) + kBar);
  EXPECT_EQ(s[7].line(1).substr(0, 79), wideHeader().substr(121, 79));
}

TEST_F(BrowseSizesTest, ASizeChangeUnderTheFormAndItsSaveBoxKeepsWhatIsTyped) {
  const std::string table = writePeople("HUNDRED", 100);
  openInArea(table);
  const KeyStroke kF2 = key::functionKey(2), kF10 = key::functionKey(10);
  con_.pushKeys({key::kDown, kF2, ch('Z'), ch('Z')});  // record 2's name half typed
  con_.pushResize(132, 43);
  con_.pushKey(ch('Y'));
  con_.pushResize(80, 24);
  con_.pushKeys({key::kEnter, kF10});                 // saved: Browse comes back at 80 x 24
  con_.pushKeys({key::kDown, kF2, ch('Q'), key::kEscape});  // record 3: the save box
  con_.pushResize(132, 43);
  con_.pushKeys({ch('Y'), key::kEscape});
  auto s = run();
  ASSERT_EQ(s.size(), 16u);
  // The form at each new size, the name as typed so far on its line.
  EXPECT_EQ(s[5].columns, 132);
  EXPECT_EQ(s[5].line(1).substr(0, 15), "      NAME: ZZ ");
  EXPECT_NE(s[5].status().find("Update 2/100"), std::string::npos);
  EXPECT_EQ(s[7].height, 24);
  EXPECT_EQ(s[7].line(1).substr(0, 16), "      NAME: ZZY ");
  // Browse after the form, at the size it has now: 21 rows, the record as written highlighted.
  const Shown& back = s[9];
  EXPECT_EQ(back.height, 24);
  EXPECT_EQ(back.highlight, 4);
  EXPECT_EQ(back.line(4).substr(0, 4), "ZZY ");
  EXPECT_EQ(back.age(23), 21);
  EXPECT_EQ(back.statusRecord(), 2);
  // The save box drawn again over the form at 132 x 43, and Browse after it.
  EXPECT_EQ(s[14].columns, 132);
  bool box = false;
  for (const std::string& line : s[14].lines) box = box || line.find("Save before exit?") != std::string::npos;
  EXPECT_TRUE(box);
  const Shown& last = s[15];
  EXPECT_EQ(last.columns, 132);
  EXPECT_EQ(last.highlight, 5);
  EXPECT_EQ(last.line(5).substr(0, 2), "Q ");
  EXPECT_EQ(last.age(42), 40);
  areas::goTo(2);
  EXPECT_EQ(dbf::trimRight(areas::getField("NAME")), "ZZY");
  areas::goTo(3);
  EXPECT_EQ(dbf::trimRight(areas::getField("NAME")), "Q");
}

TEST_F(BrowseSizesTest, ASizeChangeUnderTheHelpAndTheFindPromptKeepsThem) {
  const std::string table = writePeople("HUNDRED", 100);
  openInArea(table, makeIndex(table, "BYNAME", "NAME"));  // names run backwards: P000050 is record 51
  con_.pushKey(key::functionKey(1));
  con_.pushResize(132, 43);
  con_.pushKeys({key::kEnter, ctrl('F'), ch('P'), ch('0'), ch('0'), ch('0'), ch('0')});
  con_.pushResize(80, 24);
  con_.pushKeys({ch('5'), key::kEnter, key::kEscape});
  auto s = run();
  ASSERT_EQ(s.size(), 13u);
  const Shown& help = s[2];
  EXPECT_EQ(help.columns, 132);
  EXPECT_EQ(help.line((43 - 18) / 2 + 1).substr((132 - 37) / 2, 37), "The following commands are available:");
  EXPECT_EQ(s[3].height, 43);
  EXPECT_EQ(s[3].age(42), 61) << "Browse at 132 x 43 after the help: 40 rows";
  const Shown& prompt = s[10];
  EXPECT_EQ(prompt.height, 24);
  EXPECT_EQ(prompt.status().substr(1, 10), "Find: P000");
  EXPECT_EQ(prompt.age(23), 80) << "Browse drawn at 80 x 24 under the prompt";
  const Shown& found = s[12];
  EXPECT_EQ(found.statusRecord(), 51);
  EXPECT_EQ(found.age(found.highlight), 51);
  EXPECT_EQ(result.highlighted, 51);
}

}  // namespace
