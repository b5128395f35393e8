// A table's indexes kept together, in process on the in-memory console over a scratch folder holding the
// staff table with three indexes and two other tables' indexes: the Index dialog's marks, three indexes
// named on the command line kept through an append (checked by dbftool and walked by another reader), and
// the question before the first write on every write path, answered yes and no.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "areas/work_areas.h"
#include "index/indexed_table_support.h"
#include "lists/sort_spill.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace dbf {
namespace {

namespace fs = std::filesystem;
namespace key = platform::key;
using platform::KeyStroke;

KeyStroke typed(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }
const KeyStroke kSpace = typed(' ');
const std::string kQuestion = "Open them and keep them current? (Y/N)";

class IndexUpkeepTest : public ::testing::Test {
 protected:
  IndexUpkeepTest() : use_(con_), root_(fs::canonical(dir_.path()).string()) {
    testing_hooks::setSpillDirectories(dir_.path(), dir_.path());
    home_ = platform::drives().currentDirectory();
    platform::drives().changeDirectory(root_);
    itest::writeStaffTable(dir_, "STAFF");
    {
      IndexedTable maker(root_ + "/STAFF");
      maker.open();
      itest::makeIndex(maker, dir_, "BYNAME", "NAME");
      itest::makeIndex(maker, dir_, "BYCITY", "CITY+NAME");
      itest::makeIndex(maker, dir_, "BYSAL", "SALARY");
      // Indexes of other tables in the same folder: one on a NAME of another length, one on another field.
      writer::writeDbfFile(root_ + "/WIDE.DBF", {{"NAME", 'C', 20, 0}}, {{{"X"}, false}});
      writer::writeDbfFile(root_ + "/ZIPS.DBF", {{"ZIP", 'C', 5, 0}}, {{{"12345"}, false}});
      IndexedTable wide(root_ + "/WIDE"), zips(root_ + "/ZIPS");
      wide.open();
      zips.open();
      itest::makeIndex(wide, dir_, "OFWIDE", "NAME");
      itest::makeIndex(zips, dir_, "OFZIPS", "ZIP");
    }
    con_.onKeyRead([this] { screens_.push_back(screen()); });
    program_.startUp();
  }
  ~IndexUpkeepTest() override {
    areas::closeAll();
    program_.mainMenu.reset();
    releaseSpillFile();
    testing_hooks::setSpillDirectories("", "");
    platform::drives().changeDirectory(home_);
  }

  std::string screen() const {
    std::string text;
    for (int line = 1; line <= platform::kScreenLines; ++line) text += con_.text(line) + "\n";
    return text;
  }
  // How many of the screens a key was read on showed the question.
  int questionsAsked() const {
    int n = 0;
    for (const std::string& s : screens_) n += s.find(kQuestion) != std::string::npos ? 1 : 0;
    return n;
  }
  void press(const std::vector<KeyStroke>& keys) {
    for (KeyStroke k : keys) con_.pushKey(k);
  }
  std::string mainLine(int line) {
    program_.drawMainScreen();
    std::string text = con_.text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  static std::string centred(const std::string& text) {
    return std::string(static_cast<size_t>(40 - static_cast<int>(text.size()) / 2 - 1), ' ') + text;
  }

  // The file names of the indexes open on the table, the master first.
  std::vector<std::string> openNames() const {
    std::vector<std::string> names;
    for (const std::string& path : openIndexPaths()) names.push_back(path.substr(path.rfind('/') + 1));
    return names;
  }
  std::string masterName() const {
    TableIndex* master = areas::currentTable().master();
    return master == nullptr ? "" : master->fileName.substr(master->fileName.rfind('/') + 1);
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  const std::string root_;
  std::string home_;
  MainProgram program_;
  std::vector<std::string> screens_;
};

// The dialog lists BYCITY, BYNAME, BYSAL, OFWIDE, OFZIPS. Space marks; Enter chooses the order; the
// indexes open start marked, so another order keeps them; unmarking closes one; Escape closes them all.
TEST_F(IndexUpkeepTest, TheIndexDialogKeepsTheMarkedIndexesAndEnterChoosesTheOrder) {
  program_.openNamedFiles(root_ + "/STAFF", "");
  struct Step {
    std::vector<KeyStroke> keys;
    std::string marksShown;  // the marks column on the first screen of the dialog
    std::string master;
    std::vector<std::string> open;
    std::string indexLine;  // main screen line 14
  };
  const Step steps[] = {
      {{kSpace, key::kDown, key::kDown, kSpace, key::kUp, key::kEnter},
       "     ",
       "BYNAME.NDX",
       {"BYNAME.NDX", "BYCITY.NDX", "BYSAL.NDX"},
       centred(root_ + "/BYNAME (+2 kept)")},
      {{key::kDown, key::kDown, key::kEnter},
       "***  ",
       "BYSAL.NDX",
       {"BYSAL.NDX", "BYCITY.NDX", "BYNAME.NDX"},
       centred(root_ + "/BYSAL (+2 kept)")},
      {{kSpace, key::kDown, key::kEnter}, "***  ", "BYNAME.NDX", {"BYNAME.NDX", "BYSAL.NDX"},
       centred(root_ + "/BYNAME (+1 kept)")},
      {{key::kEscape}, " **  ", "", {}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.master);
    screens_.clear();
    press(step.keys);
    program_.chooseIndex();
    ASSERT_EQ(con_.pendingKeys(), 0u);
    std::string marks;
    for (int line = 4; line <= 8; ++line) marks += screens_[0][static_cast<size_t>(line - 1) * 81 + 25];
    EXPECT_EQ(marks, step.marksShown);
    EXPECT_EQ(masterName(), step.master);
    EXPECT_EQ(openNames(), step.open);
    EXPECT_EQ(mainLine(14), step.indexLine);
  }

  // An index of another table marked by hand is refused in a box, and the others open all the same.
  screens_.clear();
  press({kSpace, key::kEnd, kSpace, key::kUp, key::kUp, key::kUp, key::kEnter, kSpace});
  program_.chooseIndex();
  EXPECT_NE(screens_.back().find("Runtime error 1006"), std::string::npos) << screens_.back();
  EXPECT_EQ(openNames(), (std::vector<std::string>{"BYNAME.NDX", "BYCITY.NDX"}));
}

// Three indexes on the command line: the first orders the table, all three are kept through an Append,
// with no question (no index that fits is left closed; the other tables' indexes are never offered).
TEST_F(IndexUpkeepTest, ThreeIndexesNamedOnTheCommandLineAreAllKeptThroughAnAppend) {
  program_.openNamedFiles("STAFF", {"BYNAME", "BYCITY.NDX", root_ + "/BYSAL"});
  EXPECT_EQ(masterName(), "BYNAME.NDX");
  EXPECT_EQ(openNames(), (std::vector<std::string>{"BYNAME.NDX", "BYCITY.NDX", "BYSAL.NDX"}));
  EXPECT_EQ(mainLine(14), centred(root_ + "/BYNAME (+2 kept)"));

  press({key::kEnter, typed('A'), typed('A'), key::kEnter, typed('X'), key::kEnter, typed('5'), key::functionKey(10),
         key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_EQ(questionsAsked(), 0);
  EXPECT_EQ(areas::recCount(), 8);
  itest::expectAllConsistent(areas::currentTable());
  areas::closeAll();

  dbftest::ToolRun check = dbftest::runTool(dir_, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), "check STAFF");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (const char* name : {"BYNAME", "BYCITY", "BYSAL"})
    EXPECT_NE(check.out.find(std::string(name) + ".NDX: consistent with the table, 8 entries"), std::string::npos)
        << check.out;

  // Another reader walks each index and meets every record once, the new one included, in our order.
  if (dbftest::runTool(dir_, "perl", "-MXBase::Index -e 1").status != 0)
    GTEST_SKIP() << "Perl's XBase::Index is not installed (Debian package libdbd-xbase-perl)";
  for (const char* name : {"BYNAME", "BYCITY", "BYSAL"}) {
    SCOPED_TRACE(name);
    dbftest::ToolRun walk = dbftest::runTool(
        dir_, "perl",
        "-MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr; $i->prepare_select;"
        " while (my ($key, $record) = $i->fetch) { print \"$record\\n\" }' " + std::string(name) + ".NDX");
    ASSERT_EQ(walk.status, 0) << walk.err;
    std::vector<int32_t> theirs;
    std::istringstream lines(walk.out);
    for (std::string line; std::getline(lines, line);) theirs.push_back(std::stoi(line));
    NdxIndex index(root_ + "/" + name);
    std::vector<int32_t> ours;
    for (const auto& entry : itest::entries(index)) ours.push_back(entry.second);
    EXPECT_EQ(theirs, ours);
    EXPECT_EQ(std::count(theirs.begin(), theirs.end(), 8), 1);
    EXPECT_EQ(theirs.size(), 8u);
  }
}

// Every write path asks before the table's first write, once; yes opens the indexes that fit (never the
// other tables'), the order stays, and every index is current afterwards. A table in natural order keeps
// them without taking an order.
TEST_F(IndexUpkeepTest, TheFirstWriteOnEveryPathAsksOnceAndYesKeepsTheIndexes) {
  const KeyStroke kF2 = key::functionKey(2), kF9 = key::functionKey(9), kF10 = key::functionKey(10);
  struct Case {
    const char* path;
    std::string order;
    std::vector<KeyStroke> keys;
    void (MainProgram::*command)();
    std::string offered;  // the names line of the box
    std::vector<std::string> open;
  };
  const std::vector<KeyStroke> renamed = {key::kEnter, typed('Z'), typed('E'), typed('D'), kF10, typed('y')};
  auto with = [&](std::vector<KeyStroke> keys, std::vector<KeyStroke> after) {
    keys.insert(keys.end(), after.begin(), after.end());
    return keys;
  };
  const Case cases[] = {
      {"Edit", "BYNAME", with(renamed, {key::kEscape}), &MainProgram::editRecords, "    BYCITY.NDX  BYSAL.NDX",
       {"BYNAME.NDX", "BYCITY.NDX", "BYSAL.NDX"}},
      {"Append", "BYSAL", with(renamed, {key::kEscape}), &MainProgram::appendRecords, "    BYCITY.NDX  BYNAME.NDX",
       {"BYSAL.NDX", "BYCITY.NDX", "BYNAME.NDX"}},
      {"F9", "", {kF9, typed('y'), key::kEscape}, &MainProgram::editRecords,
       "    BYCITY.NDX  BYNAME.NDX  BYSAL.NDX", {"BYCITY.NDX", "BYNAME.NDX", "BYSAL.NDX"}},
      {"Browse F2", "BYCITY", with({kF2}, with(renamed, {key::kEscape})), &MainProgram::browseRecords,
       "    BYNAME.NDX  BYSAL.NDX", {"BYCITY.NDX", "BYNAME.NDX", "BYSAL.NDX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    program_.openNamedFiles("STAFF", c.order.empty() ? "" : c.order);
    screens_.clear();
    press(c.keys);
    (program_.*c.command)();
    ASSERT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(questionsAsked(), 1);
    std::string box;
    for (const std::string& s : screens_)
      if (s.find(kQuestion) != std::string::npos) box = s;
    EXPECT_NE(box.find(c.offered + " "), std::string::npos) << box;
    EXPECT_EQ(box.find("OFWIDE"), std::string::npos);
    EXPECT_EQ(box.find("OFZIPS"), std::string::npos);
    EXPECT_EQ(masterName(), c.order.empty() ? "" : c.order + ".NDX");
    EXPECT_EQ(openNames(), c.open);
    itest::expectAllConsistent(areas::currentTable());

    // The next write asks nothing.
    screens_.clear();
    press({key::kEnter, typed('Q'), kF10, key::kEscape});
    program_.appendRecords();
    EXPECT_EQ(con_.pendingKeys(), 0u);
    EXPECT_EQ(questionsAsked(), 0);
    itest::expectAllConsistent(areas::currentTable());
  }
  EXPECT_EQ(mainLine(14), centred(root_ + "/BYCITY (+2 kept)"));
  program_.openNamedFiles("STAFF", "");
  program_.keepIndex(root_ + "/BYSAL.NDX");
  EXPECT_EQ(mainLine(14), centred("natural order (+1 kept)"));
}

// No: the indexes stay closed, the main screen names them as not kept, and no write asks again in this
// run; one opened later with the Index dialog is kept and no longer named.
TEST_F(IndexUpkeepTest, AnsweredNoTheIndexesAreNotKeptAndNotAskedAboutAgain) {
  program_.openNamedFiles("STAFF", "BYNAME");
  const std::vector<KeyStroke> append = {key::kEnter, typed('Z'), key::functionKey(10)};
  press(append);
  press({typed('n'), key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(questionsAsked(), 1);
  EXPECT_EQ(openNames(), (std::vector<std::string>{"BYNAME.NDX"}));
  EXPECT_EQ(mainLine(16), std::string(33, ' ') + "Not Kept:");
  EXPECT_EQ(mainLine(17), centred("BYCITY.NDX  BYSAL.NDX"));

  screens_.clear();
  press(append);
  press({key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(questionsAsked(), 0);
  EXPECT_EQ(areas::recCount(), 9);
  {
    TableIndex stale(areas::currentTable(), root_ + "/BYCITY");
    EXPECT_FALSE(checkIndex(areas::currentTable(), stale).ok()) << "left out of date, as the user said";
  }

  // BYCITY opened by hand (marked, BYNAME still the order): kept, and only BYSAL is named; still no question.
  press({kSpace, key::kDown, key::kEnter});
  program_.chooseIndex();
  EXPECT_EQ(openNames(), (std::vector<std::string>{"BYNAME.NDX", "BYCITY.NDX"}));
  EXPECT_EQ(mainLine(17), centred("BYSAL.NDX"));
  screens_.clear();
  press(append);
  press({key::kEscape});
  program_.appendRecords();
  EXPECT_EQ(questionsAsked(), 0);
}

}  // namespace
}  // namespace dbf
