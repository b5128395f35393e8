// The File and Index commands in process, on the in-memory console over a scratch directory: the
// chosen names on the main screen, Escape and "No Files" in each dialog, tables and indexes that cannot
// be opened (a box, nothing chosen, the program going on), and the names of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "areas/work_areas.h"
#include "base/data_file.h"
#include "base/runtime_error.h"
#include "index/indexed_table_support.h"
#include "lists/sort_spill.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbt_writer.h"

namespace dbf {
namespace {

namespace fs = std::filesystem;
namespace key = platform::key;
using dbftest::readAll;
using platform::KeyStroke;

KeyStroke typed(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

std::vector<KeyStroke> typing(const std::string& text) {
  std::vector<KeyStroke> keys;
  for (char c : text) keys.push_back(typed(c));
  return keys;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  FileCommandsTest() : use_(con_), root_(fs::canonical(dir_.path()).string()) {
    testing_hooks::setSpillDirectories(dir_.path(), dir_.path());
    home_ = platform::drives().currentDirectory();
    platform::drives().changeDirectory(root_);
    itest::writeStaffTable(dir_, "STAFF");
    IndexedTable maker(root_ + "/STAFF");
    maker.open();
    itest::makeIndex(maker, dir_, "BYNAME", "NAME");
    itest::makeIndex(maker, dir_, "BYCITY", "CITY");
    con_.onKeyRead([this] { screens_.push_back(screen()); });
    program_.startUp();
  }
  ~FileCommandsTest() override {
    areas::closeAll();
    program_.mainMenu.reset();
    releaseSpillFile();
    testing_hooks::setSpillDirectories("", "");
    platform::drives().changeDirectory(home_);
  }

  std::vector<std::string> screen() const {
    std::vector<std::string> lines;
    for (int line = 1; line <= platform::screenLines(); ++line) lines.push_back(con_.text(line));
    return lines;
  }
  static bool shows(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  void press(const std::vector<KeyStroke>& keys) {
    for (KeyStroke k : keys) con_.pushKey(k);
  }

  // The main screen's lines 10, 11, 13 and 14, trailing blanks removed.
  std::vector<std::string> namesShown() {
    program_.drawMainScreen();
    std::vector<std::string> lines;
    for (int line : {10, 11, 13, 14}) {
      std::string text = con_.text(line);
      text.erase(text.find_last_not_of(' ') + 1);
      lines.push_back(text);
    }
    return lines;
  }
  static std::string centred(const std::string& name) {
    return std::string(static_cast<size_t>(40 - static_cast<int>(name.size()) / 2 - 1), ' ') + name;
  }

  std::string masterName() const {
    AreaTable* table = areas::areaTable(1);
    return table != nullptr && table->master() != nullptr ? table->master()->fileName : "";
  }

  dbftest::TempDir dir_;
  platform::MemoryConsole con_;
  platform::ScopedConsole use_;
  const std::string root_;
  std::string home_;
  MainProgram program_;
  std::vector<std::vector<std::string>> screens_;
};

TEST_F(FileCommandsTest, FileThenIndexShowBothNamesOnTheMainScreen) {
  press(typing("st"));
  press({key::kEnter});
  program_.chooseTable();
  EXPECT_EQ(program_.activeFile, root_ + "/STAFF");
  EXPECT_EQ(program_.indexFile, "");
  ASSERT_NE(areas::areaTable(1), nullptr);
  EXPECT_EQ(areas::recCount(), 7);

  // Index starts in the table's directory, wherever the program is.
  fs::create_directory(root_ + "/elsewhere");
  std::ofstream(root_ + "/elsewhere/OTHER.NDX") << "x";
  platform::drives().changeDirectory(root_ + "/elsewhere");
  screens_.clear();
  press(typing("byn"));
  press({key::kEnter});
  program_.chooseIndex();
  EXPECT_EQ(screens_[0][3].substr(26, 12), "BYCITY.NDX  ");
  EXPECT_EQ(screens_[0][4].substr(26, 12), "BYNAME.NDX  ");
  EXPECT_EQ(screens_[0][5].substr(26, 12), std::string(12, ' '));
  EXPECT_EQ(program_.indexFile, root_ + "/BYNAME");
  EXPECT_NE(masterName(), "");
  areas::goTop();
  EXPECT_EQ(areas::getField("NAME"), "ADAMS       ");

  EXPECT_EQ(namesShown(), (std::vector<std::string>{std::string(33, ' ') + "Active File:", centred(root_ + "/STAFF"),
                                                     std::string(33, ' ') + "Index File:",
                                                     centred(root_ + "/BYNAME")}));

  // A new File chooses the table afresh, without an index.
  platform::drives().changeDirectory(root_);
  press(typing("st"));
  press({key::kEnter});
  program_.chooseTable();
  EXPECT_EQ(program_.indexFile, "");
  EXPECT_EQ(masterName(), "");
}

// The whole program: a change of size while the File dialog is open draws the main screen (its names and
// the menu bar on the new last line) and the dialog over it, centred, its highlight kept.
TEST_F(FileCommandsTest, ASizeChangeDrawsTheMainScreenUnderTheDialog) {
  program_.openNamedFiles(root_ + "/STAFF", "");
  areas::closeAll();  // run() starts afresh: the names come from this File
  program_.mainMenu.reset();
  press({key::kEnter, key::kDown});
  con_.pushResize(132, 43);
  press({key::kUp, key::kEnter});  // STAFF.DBF
  con_.pushResize(80, 24);
  press({key::kEnd, key::kEnter});  // Quit
  screens_.clear();
  std::vector<int> highlightColours;  // of the cell where "../" starts, while each key is awaited
  con_.onKeyRead([&] {
    screens_.push_back(screen());
    highlightColours.push_back(con_.foregroundAt(44, 5));
  });
  EXPECT_EQ(program_.run(), 0);
  ASSERT_EQ(screens_.size(), 8u);  // Enter, Down, the change, Up, Enter; the change, End, Enter
  EXPECT_EQ(highlightColours[3], 15) << "\"../\" is highlighted (white on green) after the change";
  const std::vector<std::string>& big = screens_[3];  // the first key after the change
  ASSERT_EQ(big.size(), 43u);
  EXPECT_EQ(big[42].substr(0, 48), " File    Index   Edit    Append  Browse  Quit   ");
  EXPECT_EQ(big[2].substr(41, 1), "\xC9") << "the dialog's frame, centred";
  EXPECT_EQ(big[4].substr(43, 4), "../ ") << "its highlight's line";
  const std::vector<std::string>& small = screens_.back();
  ASSERT_EQ(small.size(), 24u);
  EXPECT_TRUE(shows(small, "Active File:"));
  EXPECT_TRUE(shows(small, root_ + "/STAFF"));
  EXPECT_EQ(small[23].substr(0, 48), " File    Index   Edit    Append  Browse  Quit   ");
}

TEST_F(FileCommandsTest, OfTwoTablesWhoseNamesDifferInCaseTheChosenOneOpens) {
  fs::copy_file(root_ + "/STAFF.DBF", root_ + "/staff.dbf");
  fs::copy_file(root_ + "/BYNAME.NDX", root_ + "/byname.ndx");
  press({key::kHome, key::kDown, key::kEnter});  // STAFF.DBF, then staff.dbf
  program_.chooseTable();
  EXPECT_EQ(program_.activeFile, root_ + "/staff");
  ASSERT_NE(areas::areaTable(1), nullptr);
  EXPECT_EQ(areas::currentTable().fileName, root_ + "/staff.dbf");

  ASSERT_EQ(con_.pendingKeys(), 0u);
  press({key::kEnd, key::kEnter});  // BYCITY.NDX, BYNAME.NDX, byname.ndx
  program_.chooseIndex();
  EXPECT_EQ(masterName(), root_ + "/byname.ndx");
}

TEST_F(FileCommandsTest, ATableThatMayNotBeWrittenOpensForViewing) {
  const std::string tableBytes = readAll(root_ + "/STAFF.DBF");
  testing_hooks::refuseWriteAccess(root_ + "/STAFF.DBF");
  press(typing("st"));
  press({key::kEnter});
  program_.chooseTable();
  testing_hooks::refuseWriteAccess("");
  EXPECT_EQ(program_.activeFile, root_ + "/STAFF");
  ASSERT_NE(areas::areaTable(1), nullptr);
  EXPECT_FALSE(areas::currentTable().writable());
  EXPECT_EQ(areas::recCount(), 7);
  areas::useTable("");  // closing writes no header
  EXPECT_EQ(readAll(root_ + "/STAFF.DBF"), tableBytes);
}

TEST_F(FileCommandsTest, EscapeInTheIndexDialogClosesTheIndexesAndInTheFileDialogTheTable) {
  const std::string tableBytes = readAll(root_ + "/STAFF.DBF");
  const std::string indexBytes = readAll(root_ + "/BYCITY.NDX");
  program_.openNamedFiles(root_ + "/STAFF.DBF", root_ + "/BYCITY.NDX");
  ASSERT_NE(masterName(), "");

  press({key::kEscape});
  program_.chooseIndex();
  EXPECT_EQ(program_.indexFile, "");
  EXPECT_EQ(masterName(), "");
  EXPECT_EQ(program_.activeFile, root_ + "/STAFF");

  press({key::kEscape});
  program_.chooseTable();
  EXPECT_EQ(program_.activeFile, "");
  EXPECT_EQ(areas::areaTable(1), nullptr);
  EXPECT_EQ(namesShown(), (std::vector<std::string>{"", "", "", ""}));
  // Choosing, opening and closing wrote nothing.
  EXPECT_EQ(readAll(root_ + "/STAFF.DBF"), tableBytes);
  EXPECT_EQ(readAll(root_ + "/BYCITY.NDX"), indexBytes);
}

TEST_F(FileCommandsTest, NoFilesInTheIndexDialogLeavesTheIndexInUse) {
  fs::create_directory(root_ + "/bare");
  fs::copy_file(root_ + "/STAFF.DBF", root_ + "/bare/STAFF.DBF");
  program_.openNamedFiles("bare/STAFF.DBF", "BYNAME.NDX");
  EXPECT_EQ(program_.activeFile, root_ + "/bare/STAFF");
  EXPECT_EQ(program_.indexFile, root_ + "/BYNAME");

  press({key::kEnter});  // the key "No Files" waits for
  program_.chooseIndex();
  EXPECT_TRUE(shows(screens_.back(), "No Files"));
  EXPECT_EQ(program_.indexFile, "");
  EXPECT_NE(masterName(), "") << "the index in use stays in use";
}

TEST_F(FileCommandsTest, ATableThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
  std::ofstream(root_ + "/junk.dbf") << std::string(40, '\x7f');  // no table header
  itest::writeStaffTable(dir_, "nomemo", itest::someStaff(), 0x83);  // its memo file is missing
  struct Case {
    std::string typedName;
    std::string headline;
  };
  const Case kCases[] = {{"j", "Runtime error 1001"}, {"n", "Runtime error 2"}};
  for (const Case& c : kCases) {
    program_.openNamedFiles(root_ + "/STAFF", root_ + "/BYNAME");
    screens_.clear();
    press(typing(c.typedName));
    press({key::kEnter, typed(' ')});  // the box waits for any key
    program_.chooseTable();
    ASSERT_FALSE(screens_.empty()) << c.typedName;
    EXPECT_TRUE(shows(screens_.back(), c.headline)) << c.typedName;
    EXPECT_TRUE(shows(screens_.back(), "Press any key")) << c.typedName;
    EXPECT_EQ(program_.activeFile, "") << c.typedName;
    EXPECT_EQ(program_.indexFile, "") << c.typedName;
    EXPECT_EQ(areas::areaTable(1), nullptr) << c.typedName;
    EXPECT_EQ(con_.pendingKeys(), 0u) << c.typedName;
  }

  // The whole program: File, the damaged table, the box, then the menu again and Quit.
  areas::closeAll();
  program_.mainMenu.reset();
  screens_.clear();
  press({key::kEnter, typed('j'), key::kEnter, typed(' '), key::kEnd, key::kEnter});
  EXPECT_EQ(program_.run(), 0);
  EXPECT_EQ(program_.activeFile, "");
  ASSERT_EQ(screens_.size(), 6u);  // menu, dialog twice, box, menu twice
  EXPECT_TRUE(shows(screens_[3], "Runtime error 1001"));
}

TEST_F(FileCommandsTest, AnIndexThatCannotBeOpenedIsReportedAndLeftUnchosen) {
  itest::writeStaffTable(dir_, "OTHER");
  {
    // An index of another table, on a field STAFF does not have.
    dbf::writer::writeDbfFile(root_ + "/ZIPS.DBF", {{"ZIP", 'C', 5, 0}}, {{{"12345"}, false}});
    IndexedTable zips(root_ + "/ZIPS");
    zips.open();
    itest::makeIndex(zips, dir_, "BYZIP", "ZIP");
  }
  std::ofstream(root_ + "/JUNK.NDX") << std::string(600, '\x01');
  struct Case {
    std::string typedName;
    std::string headline;
    std::string subject;  // the operation and the file named first
    std::string reason;
  };
  // The box names the index that could not be used (and, where the table refused it, the table after).
  const Case kCases[] = {
      {"byz", "Runtime error 1006", "Compiling the key expression of " + root_ + "/BYZIP.NDX failed: its key",
       "names no field of the table " + root_ + "/STAFF.DBF"},
      {"j", "Runtime error 1010", "Opening index " + root_ + "/JUNK.NDX failed", ""},
  };
  for (const Case& c : kCases) {
    program_.openNamedFiles(root_ + "/STAFF", root_ + "/BYNAME");
    screens_.clear();
    press(typing(c.typedName));
    press({key::kEnter, typed(' ')});
    program_.chooseIndex();
    EXPECT_TRUE(shows(screens_.back(), c.headline)) << c.typedName;
    std::string box;  // the box's lines run together
    for (const std::string& line : screens_.back()) {
      const size_t start = line.find_first_not_of(" \xBA");
      if (start != std::string::npos && line.find('\xBA') != std::string::npos)
        box += line.substr(start, line.find_last_not_of(" \xBA") - start + 1) + " ";
    }
    // (Compared without blanks: the box wraps long lines after a blank or a "/".)
    auto solid = [](std::string text) {
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      return text;
    };
    EXPECT_NE(solid(box).find(solid(c.subject)), std::string::npos) << c.typedName << "\n" << box;
    EXPECT_NE(solid(box).find(solid(c.reason)), std::string::npos) << c.typedName << "\n" << box;
    EXPECT_EQ(program_.indexFile, "") << c.typedName;
    EXPECT_EQ(masterName(), "") << c.typedName;
    EXPECT_EQ(program_.activeFile, root_ + "/STAFF") << "the table stays chosen";
    areas::goTop();
    EXPECT_EQ(areas::recNo(), 1) << "natural order";
  }
}

TEST_F(FileCommandsTest, CommandLineNamesOpenAsIfChosen) {
  // Blanks, a comma and a path longer than a list of index names may hold.
  const std::string deep = "my data, 2024/" + std::string(70, 'p');
  fs::create_directories(root_ + "/" + deep);
  fs::copy_file(root_ + "/STAFF.DBF", root_ + "/" + deep + "/STAFF.DBF");
  fs::copy_file(root_ + "/BYCITY.NDX", root_ + "/" + deep + "/By City.ndx");
  // A family spelt in lower case: the memo file and the index found whatever their case.
  itest::writeStaffTable(dir_, "people", itest::someStaff(), 0x83);
  fs::rename(root_ + "/people.DBF", root_ + "/people.dbf");
  dbf::writer::DbtWriter(root_ + "/people.dbt", dbf::writer::DbtLayout::kDbase3).finish();
  fs::copy_file(root_ + "/BYNAME.NDX", root_ + "/names.ndx");

  struct Case {
    std::string table, index;
    std::string activeFile, indexFile;
  };
  const Case kCases[] = {
      {"STAFF", "", root_ + "/STAFF", ""},
      {"./staff.dbf", "BYNAME", root_ + "/staff", root_ + "/BYNAME"},
      {deep + "/STAFF.DBF", deep + "/By City.ndx", root_ + "/" + deep + "/STAFF", root_ + "/" + deep + "/By City"},
      {root_ + "/people.dbf", "names.ndx", root_ + "/people", root_ + "/names"},
  };
  for (const Case& c : kCases) {
    program_.openNamedFiles(c.table, c.index);
    EXPECT_EQ(program_.activeFile, c.activeFile) << c.table;
    EXPECT_EQ(program_.indexFile, c.indexFile) << c.table;
    EXPECT_EQ(areas::recCount(), 7) << c.table;
    EXPECT_EQ(masterName().empty(), c.index.empty()) << c.table;
  }

  // A table that cannot be opened ends with its run-time error (main prints it), nothing chosen.
  try {
    program_.openNamedFiles("missing.dbf", "");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 2);
  }
  EXPECT_EQ(program_.activeFile, "");
  EXPECT_EQ(areas::areaTable(1), nullptr);
}

}  // namespace
}  // namespace dbf
