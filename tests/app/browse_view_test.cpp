// The Browse view on the in-memory console at 80 x 25: the grid, the highlight and the status line, the
// vertical and horizontal keys with their second keys, the help screen drawn from the key table, F2 on an
// empty table, seven-digit record numbers, and finding a record by its key in record order (refused) and
// on character, numeric and date indexes. (Other sizes and size changes: browse_sizes_test.cpp.)
#include "app/browse_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/browse_view_fixture.h"
#include "base/data_file.h"
#include "platform/console.h"

namespace {

namespace key = platform::key;
namespace areas = dbf::areas;

using browsetest::BrowseViewTest;
using browsetest::ctrl;
using browsetest::kHelpMark;
using browsetest::Shown;
using platform::KeyStroke;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(BrowseViewTest, FiveRecordsFillFiveLinesAndTheHighlightStopsOnTheLast) {
  openInArea(writePeople("FIVE", 5));
  platform::setWindow(30, 5, 50, 8);  // Browse draws in the whole screen and its own colours, whatever was left
  dbf::setColours(0, 0, 0, 0, 0);
  auto s = browse({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kCtrlEnd});
  ASSERT_EQ(s.size(), 7u);
  EXPECT_TRUE(s[0].wholeScreen);
  EXPECT_EQ(s[0].lineColours, 14 * 16 + 1);
  EXPECT_EQ(s[0].line(1), "NAME      \xB3" "AGE  \xB3" "BORN      \xB3" + std::string(52, ' '));
  EXPECT_EQ(s[0].line(2), std::string(10, '\xC4') + "\xC5" + std::string(5, '\xC4') + "\xC5" + std::string(10, '\xC4') +
                              "\xC5" + std::string(52, ' '));
  for (int line = 3; line <= 7; ++line) EXPECT_EQ(s[0].age(line), line - 2);
  for (int line = 8; line <= 24; ++line) EXPECT_EQ(s[0].line(line), std::string(80, ' ')) << line;
  const int highlights[] = {3, 4, 5, 6, 7, 7, 7};
  for (size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].highlight, highlights[k]) << k;
    EXPECT_EQ(s[k].status().substr(11, 19), "Browse " + dbf::padRight(std::to_string(highlights[k] - 2) + "/5", 12));
    EXPECT_EQ(s[k].status().substr(30, 9), kHelpMark);
    EXPECT_EQ(s[k].status().substr(39, 36), statusName());
  }
  EXPECT_EQ(s[6].lines, s[5].lines) << "Ctrl-End shows the same five rows";
  EXPECT_EQ(con_.backgroundAt(40, 25), 7) << "the status line in the selection colours";
}

TEST_F(BrowseViewTest, PagesAndEnds) {
  openInArea(writePeople("HUNDRED", 100));
  auto s = browse({key::kUp, key::kPgDn, key::kPgUp, key::kCtrlEnd, key::kPgDn, key::kPgUp, ctrl('T'), ctrl('E')});
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[1].lines, s[0].lines) << "Up on line 3 showing record 1 changes nothing";
  auto expectPage = [&](const Shown& page, int first, int rows, const char* what) {
    for (int line = 3; line <= 24; ++line) {
      if (line - 3 < rows)
        EXPECT_EQ(page.age(line), first + line - 3) << what << " line " << line;
      else
        EXPECT_EQ(page.line(line), std::string(80, ' ')) << what << " line " << line;
    }
  };
  expectPage(s[2], 22, 22, "PgDn: the old bottom row on top");
  expectPage(s[3], 1, 22, "PgUp");
  expectPage(s[4], 79, 22, "Ctrl-End");
  expectPage(s[5], 100, 1, "PgDn on the last page");
  EXPECT_EQ(s[5].highlight, 3);
  EXPECT_EQ(s[5].status().substr(11, 16), "Browse 100/100  ");
  expectPage(s[6], 79, 22, "PgUp: the page that ends with it");
  expectPage(s[7], 1, 22, "Ctrl+T is Ctrl-Home");
  expectPage(s[8], 79, 22, "Ctrl+E is Ctrl-End");
}

TEST_F(BrowseViewTest, ColumnKeysMoveTheSlice) {
  openInArea(writeTable("WIDE", {{"FIRST", 'C', 20, 0}, {"SECOND", 'C', 30, 0}, {"THIRD", 'C', 67, 0}},
                        {{{"one", "two", "three"}, false}}));
  auto s = browse({key::kRight, key::kEnd, key::kHome, key::kTab, key::kTab, key::kShiftTab, key::kLeft, key::kRight});
  const std::pair<int, std::string> kStarts[] = {
      {0, "FIRST"}, {1, "IRST"}, {2, "d"}, {3, "FIRST"}, {4, "\xB3SECOND"}, {5, "d"}, {6, "\xB3SECOND"},
      {7, " \xB3SECOND"}, {8, "\xB3SECOND"},
  };
  // View column 42, the highest, starts inside SECOND's column: its last 10 characters.
  for (const auto& [k, start] : kStarts) {
    if (start == "d") {
      EXPECT_EQ(s[static_cast<size_t>(k)].line(1).substr(0, 11), std::string(10, ' ') + "\xB3") << k;
      EXPECT_EQ(s[static_cast<size_t>(k)].line(3).substr(11, 6), "three ") << k;
    } else {
      EXPECT_EQ(s[static_cast<size_t>(k)].line(1).substr(0, start.size()), start) << k;
    }
  }
  EXPECT_EQ(s[0].line(1).substr(79, 1), " ") << "the grid is 79 characters wide";
}

TEST_F(BrowseViewTest, TheDeletedMarkDescribesTheHighlightedRecord) {
  openInArea(writePeople("HUNDRED", 100));  // 3, 13, 23 ... are marked deleted
  // Down to record 3 and on to 4; after PgDn the table has read record 43 (deleted) while the highlight is
  // on 26; Up from the top line of the last page reaches 83.
  auto s = browse({key::kDown, key::kDown, key::kDown, key::kCtrlHome, key::kDown, key::kPgDn, key::kDown,
                   key::kCtrlEnd, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp});
  const std::pair<int, bool> kExpected[] = {{1, false},  {2, false},  {3, true},   {4, false},  {4, false},
                                            {5, false},  {26, false}, {27, false}, {84, false}, {83, true},
                                            {82, false}, {81, false}, {80, false}, {79, false}, {78, false}};
  ASSERT_EQ(s.size(), std::size(kExpected));
  for (size_t k = 0; k < s.size(); ++k) {
    const auto [recNo, deleted] = kExpected[k];
    EXPECT_EQ(s[k].status().substr(18, std::to_string(recNo).size()), std::to_string(recNo)) << k;
    EXPECT_EQ(s[k].status().substr(2, 7), deleted ? "Deleted" : "       ") << k;
  }
}

TEST_F(BrowseViewTest, HelpScreenListsTheKeyTableAndNamesKeysThatWork) {
  openInArea(writePeople("FIVE", 5));
  auto s = browse({key::kDown, key::functionKey(1), key::kEnter});
  ASSERT_EQ(s.size(), 4u);
  const Shown& help = s[2];
  const std::vector<std::string> lines = dbf::BrowseView::browseKeys().helpLines();
  ASSERT_EQ(lines.size(), 16u);
  // Centred: the title, an empty line, then the table's lines three columns further right.
  const std::string title = "The following commands are available:";
  const int top = (25 - 16 - 2) / 2 + 1, column = (80 - 37) / 2 + 1;
  EXPECT_EQ(help.line(top), std::string(column - 1, ' ') + title + std::string(80 - 36 - column, ' '));
  EXPECT_EQ(help.line(top + 1), std::string(80, ' '));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(dbf::trimRight(help.line(top + 2 + static_cast<int>(i))), std::string(column + 2, ' ') + lines[i]);
  // The second keys are named as they work: Alt+digit for a function key, Ctrl+T and Ctrl+E.
  for (const char* text : {"Edit Record  - F2, Alt+2", "Quit         - F10, Alt+0, Escape",
                           "Help         - F1, Alt+1", "Top of File  - Ctrl-Home, Ctrl-T",
                           "End of File  - Ctrl-End, Ctrl-E", "Find Record  - Ctrl-F"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text;
  // Back in the grid: the highlight where it was, the status line about it.
  EXPECT_EQ(s[3].lines, s[1].lines);
  EXPECT_EQ(s[3].highlight, 4);
}

TEST_F(BrowseViewTest, F2OnAnEmptyTableBeepsAndAppendsNothing) {
  openInArea(writePeople("EMPTY", 0));
  auto s = browse({key::functionKey(2), key::kDown, key::kPgDn, key::kUp});
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(areas::recCount(), 0);
  for (const Shown& k : s) {
    EXPECT_EQ(k.line(1).substr(0, 4), "NAME");
    EXPECT_EQ(k.line(3), std::string(80, ' '));
    EXPECT_EQ(k.highlight, 0);
    EXPECT_EQ(k.status().substr(11, 12), "Browse 0/0  ");
  }
}

TEST_F(BrowseViewTest, SevenDigitNumbersKeepTheStatusLineInPlace) {
  {
    dbf::writer::DbfWriter writer(dir_.file("MILLION.DBF"), {{"C", 'C', 1, 0}});
    for (int r = 0; r < 1000000; ++r) writer.add({"x"});
  }
  openInArea(dir_.file("MILLION"));
  auto s = browse({key::kCtrlEnd, key::kPgDn, key::kUp, key::kCtrlHome});
  const char* const kPositions[] = {"1/1000000      ", "999979/1000000 ", "1000000/1000000", "999999/1000000 ",
                                    "1/1000000      "};
  ASSERT_EQ(s.size(), 5u);
  for (size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].status().substr(11, 22), std::string("Browse ") + kPositions[k]) << k;
    EXPECT_EQ(s[k].status().substr(34, 9), kHelpMark) << k;
    EXPECT_EQ(s[k].status().substr(43, 36), statusName()) << k;
  }
}

TEST_F(BrowseViewTest, F2EditsTheHighlightedRecordAndTheGridComesBack) {
  openInArea(writePeople("HUNDRED", 100));
  const KeyStroke kF2 = key::functionKey(2), kF10 = key::functionKey(10);
  auto ch = [](char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); };
  auto s = browse({key::kDown, kF2, ch('Z'), ch('Z'), key::kEnter, kF10,  // record 2: saved with F10
                   key::kDown, kF2, ch('Q'), key::kEscape, ch('Y'),        // record 3: saved in the save box
                   key::kDown, kF2, ch('X'), key::kEscape, ch('N'),        // record 4: dropped in the save box
                   key::kDown, kF2, kF10});                                 // record 5: F10 without a change
  auto nameOf = [](int32_t r) {
    areas::goTo(r);
    return dbf::trimRight(areas::getField("NAME"));
  };
  EXPECT_EQ(nameOf(2), "ZZ");
  EXPECT_EQ(nameOf(3), "Q");
  EXPECT_EQ(nameOf(4), "P000097");
  EXPECT_EQ(nameOf(5), "P000096");
  // Back in the grid after each edit: the rows as written, the highlight and the status line on the
  // record, in Browse's window and colours.
  struct After {
    size_t k;  // the key read after the edit
    int line;
    std::string name;
  };
  for (const After& a : {After{6, 4, "ZZ"}, After{11, 5, "Q"}, After{16, 6, "P000097"}, After{19, 7, "P000096"}}) {
    const size_t k = a.k;
    const std::string& name = a.name;
    ASSERT_LT(k, s.size());
    const Shown& back = s[k];
    EXPECT_EQ(back.highlight, a.line) << k;
    EXPECT_EQ(dbf::trimRight(back.line(back.highlight).substr(0, 10)), name) << k;
    EXPECT_EQ(back.status().substr(11, 12), "Browse " + std::to_string(back.highlight - 2) + "/100") << k;
    EXPECT_TRUE(back.wholeScreen) << k;
    EXPECT_EQ(back.lineColours, 14 * 16 + 1) << k;
    EXPECT_EQ(back.statusBackground, 7) << k;
  }
  EXPECT_NE(s[3].status().find("Update 2/100"), std::string::npos) << "F2 ran the form on record 2";
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.highlighted, 5);
}

TEST_F(BrowseViewTest, F2OnATableThatMayNotBeWrittenShowsTheRecord) {
  const std::string table = writePeople("HUNDRED", 10);
  dbf::testing_hooks::refuseWriteAccess(table + ".DBF");
  openInArea(table);
  dbf::testing_hooks::refuseWriteAccess("");
  ASSERT_FALSE(areas::currentTable().writable());
  const std::string before = fileBytes(table + ".DBF");
  auto s = browse({key::functionKey(2), platform::keyForCharacter('Z'), key::functionKey(10)});
  EXPECT_NE(s[1].status().find("Display 1/10"), std::string::npos) << s[1].status();
  EXPECT_EQ(fileBytes(table + ".DBF"), before);
}

class BrowseFindTest : public BrowseViewTest {
 protected:
  // Ctrl+F, the text and Enter.
  std::vector<platform::KeyStroke> find(const std::string& text) {
    std::vector<platform::KeyStroke> keys{ctrl('F')};
    for (char c : text) keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(c)));
    keys.push_back(key::kEnter);
    return keys;
  }
};

TEST_F(BrowseFindTest, InRecordOrderThereIsNothingToSearch) {
  openInArea(writePeople("HUNDRED", 100));
  auto s = browse({key::kDown, ctrl('F')});
  EXPECT_EQ(con_.beepCount(), 1);
  EXPECT_EQ(s[2].lines, s[1].lines) << "no prompt, nothing moved";
}

TEST_F(BrowseFindTest, FindsTheFirstRecordWhoseKeyBeginsWithTheText) {
  const std::string table = writePeople("HUNDRED", 100);
  struct Case {
    std::string expression, typed;
    int record;  // the record made current; 0 when the search fails (a beep, nothing moves)
  };
  const Case kCases[] = {
      {"NAME", "P00005", 51},       // names run backwards: P000050 is record 51, the first P00005x
      {"NAME", "P000097", 4},       {"NAME", "Q", 0},  {"NAME", "p", 0},
      {"AGE", "42", 42},            {"AGE", " 7 ", 7}, {"AGE", "42.5", 0}, {"AGE", "4x", 0},
      {"BORN", "07/15/1992", 42},   {"BORN", "19920715", 42}, {"BORN", "07/16/1992", 0}, {"BORN", "13/01/1992", 0},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression + " " + c.typed);
    openInArea(table, makeIndex(table, "IDX" + std::to_string(n++), c.expression));
    const int beeps = con_.beepCount();
    std::vector<platform::KeyStroke> keys{key::kDown, key::kDown};
    for (auto k : find(c.typed)) keys.push_back(k);
    auto s = browse(keys);
    ASSERT_EQ(s.size(), 4u + c.typed.size() + 1);
    const Shown& before = s[2];
    const Shown& after = s.back();
    if (c.record == 0) {
      EXPECT_EQ(con_.beepCount(), beeps + 1);
      EXPECT_EQ(after.lines, before.lines);
      EXPECT_EQ(after.highlight, before.highlight);
    } else {
      EXPECT_EQ(con_.beepCount(), beeps);
      EXPECT_EQ(after.statusRecord(), c.record);
      EXPECT_EQ(after.age(after.highlight), c.record);
    }
    // While typing, the prompt takes the status line.
    EXPECT_EQ(s[s.size() - 2].status().substr(1, 6 + c.typed.size()), "Find: " + c.typed);
  }
}

TEST_F(BrowseFindTest, EscapeLeavesThePromptAndScrollingGoesOnFromTheFoundRecord) {
  const std::string table = writePeople("HUNDRED", 100);
  openInArea(table, makeIndex(table, "BYAGE", "AGE"));
  std::vector<platform::KeyStroke> keys{ctrl('F'), platform::keyForCharacter('9'), key::kEscape};
  for (auto k : find("60")) keys.push_back(k);
  keys.push_back(key::kUp);
  keys.push_back(key::kPgDn);
  auto s = browse(keys);
  EXPECT_EQ(con_.beepCount(), 0);
  EXPECT_EQ(s[3].lines, s[0].lines) << "Escape: the grid and the status line as before";
  const Shown& found = s[s.size() - 3];
  EXPECT_EQ(found.highlight, 3);
  EXPECT_EQ(found.age(3), 60);
  EXPECT_EQ(s[s.size() - 2].age(3), 59) << "Up on the top line scrolls to the record before";
  EXPECT_EQ(s.back().age(3), 80) << "PgDn: the old bottom row on top";
}

}  // namespace
