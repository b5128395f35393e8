// End to end: choosing a table and an index in the real program (tmux, 80 x 25) on a copy of the demo
// folder, the same files named on the command line, and the command line's help, version and errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/demo_folder_test.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;
namespace fs = std::filesystem;

// Each test starts the program in a tmux session, sends keys and polls the screen with waitFor
// until the expected state shows, and only then reads it for the remaining checks. The helpers
// take a fresh capture on every call and count screen lines from 1, so line n is lines[n - 1].
class FileDialogTest : public DemoFolderTest {
 protected:
  void SetUp() override {
    DemoFolderTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it must be
    // tested here before the folder is used.
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directory(demo_ + "/archive");
    // The folder holds an index but no table, so the File dialog should list nothing in it except
    // "../".
    fs::copy_file(demo_ + "/CUSTNAME.NDX", demo_ + "/archive/OLDNAME.NDX");
  }

  // Screen lines 10 to 14: the names the main screen shows.
  static std::vector<std::string> names(const TmuxSession& t) {
    auto lines = t.lines();
    // Guards the iterator range below; an empty result fails the caller's size check instead of
    // reading past the end.
    if (lines.size() < 14) return {};
    return std::vector<std::string>(lines.begin() + 9, lines.begin() + 14);
  }
  static bool lineStarts(const TmuxSession& t, int line, const std::string& text) {
    auto lines = t.lines();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    return static_cast<int>(lines.size()) >= line && lines[line - 1].rfind(text, 0) == 0;
  }
  // The dialog's item on screen line `line` (columns 27 to 53, blanks trimmed).
  static std::string item(const TmuxSession& t, int line) {
    auto lines = t.lines();
    if (static_cast<int>(lines.size()) < line) return "";
    std::string text = lines[line - 1];
    // The border character takes several bytes in UTF-8, so byte offsets are not screen columns;
    // the text is found between the borders instead.
    size_t start = text.find("║ ");
    if (start == std::string::npos) return "";
    text = text.substr(start + std::string("║ ").size());
    size_t end = text.find("║");
    text = text.substr(0, end);
    // On an all-blank item the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased. A blank line and a missing dialog therefore both give "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

TEST_F(FileDialogTest, FileAndIndexChooseByHandAndFromTheCommandLine) {
  std::vector<std::string> chosen;
  {
    TmuxSession t(demo_);
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
    t.sendKeys("Enter");  // File
    ASSERT_TRUE(waitFor([&] { return item(t, 4) == "CUSTOMER.DBF"; })) << t.capture();
    EXPECT_EQ(item(t, 5), "../");
    EXPECT_EQ(item(t, 6), "archive/");
    EXPECT_NE(t.capture().find("Select File"), std::string::npos);

    t.sendKeys("Down Down Enter");  // into archive/
    ASSERT_TRUE(waitFor([&] { return item(t, 4) == "../" && item(t, 5).empty(); })) << t.capture();
    EXPECT_NE(t.capture().find("demo/archive/"), std::string::npos) << t.capture();
    t.sendKeys("Enter");  // and back
    ASSERT_TRUE(waitFor([&] { return item(t, 4) == "CUSTOMER.DBF"; })) << t.capture();
    t.sendKeys("Enter");
    ASSERT_TRUE(waitFor([&] { return menuShown(t) && lineStarts(t, 10, std::string(33, ' ') + "Active File:"); }))
        << t.capture();

    t.sendKeys("Right Enter");  // Index
    ASSERT_TRUE(waitFor([&] { return item(t, 6) == "CUSTNAME.NDX"; })) << t.capture();
    EXPECT_EQ(item(t, 4), "CUSTBAL.NDX");
    EXPECT_EQ(item(t, 7), "") << "no directories in the Index dialog";
    // The "n" is what tells CUSTNAME from CUSTBAL, and lower case must match the upper-case names.
    t.sendKeys("c u s t n Enter");  // typed ahead
    ASSERT_TRUE(waitFor([&] { return menuShown(t) && lineStarts(t, 13, std::string(33, ' ') + "Index File:"); }))
        << t.capture();
    chosen = names(t);
    ASSERT_EQ(chosen.size(), 5u);
    EXPECT_NE(chosen[1].find(demo_ + "/CUSTOMER"), std::string::npos) << chosen[1];
    EXPECT_NE(chosen[4].find(demo_ + "/CUSTNAME"), std::string::npos) << chosen[4];

    t.sendKeys("End Enter");
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_EQ(t.spillFiles(), 0);
  }
  {
    TmuxSession t(demo_, "", 80, 25, {"CUSTOMER.DBF", "CUSTNAME.NDX"});
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
    EXPECT_EQ(names(t), chosen) << "the same screen as after File and Index";
    t.sendKeys("End Enter");
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
    EXPECT_EQ(t.exitStatus(), 0);
  }
}

TEST_F(FileDialogTest, ATableThatCannotBeOpenedFromTheCommandLineEndsBeforeTheScreen) {
  TmuxSession t(demo_, "", 80, 25, {"missing.dbf"});
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 2);
  EXPECT_EQ(t.spillFiles(), 0);
  expectUsableTerminal(t);
  auto lines = t.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Runtime error 2");
  EXPECT_NE(lines[1].find("missing"), std::string::npos) << lines[1];
  EXPECT_EQ(t.capture().find("File    Index"), std::string::npos) << "the screen was never shown";
}

TEST_F(FileDialogTest, CommandLineOptions) {
  struct Case {
    std::string args;
    int status;
    std::string out, err;  // texts each must contain ("" for nothing at all)
  };
  // A missing index makes accepted options end with status 2 before any screen opens, while a
  // refused option gives 64.
  const Case kCases[] = {
      {"--help", 0, "Usage: dbfedit [--codepage NAME] [--edit-with-structural-index] [TABLE [INDEX...]]", ""},
      {"--edit-with-structural-index CUSTOMER nosuch.ndx", 2, "", "Runtime error 2"},
      {"--version", 0, "dbfedit ", ""},
      {"--colour", 64, "", "dbfedit: unknown option --colour"},
      {"CUSTOMER CUSTNAME CUSTBAL nosuch.ndx", 2, "", "Runtime error 2"},  // any index of several
      {"--codepage klingon", 64, "", "dbfedit: unknown code page \"klingon\"; known: cp437, "},
      {"--codepage", 64, "", "dbfedit: unknown code page \"\""},
      {"--codepage=windows-1252 CUSTOMER nosuch.ndx", 2, "", "Runtime error 2"},
      {"CUSTOMER nosuch.ndx", 2, "", "Runtime error 2"},
      {"-- -x.dbf", 2, "", "Runtime error 2"},  // after "--" a name, however it starts
  };
  for (const Case& c : kCases) {
    // The inner quotes protect the program's path and the outer ones keep the command a single
    // argument to sh -c; args stays unquoted inside so that the shell splits it into words.
    ToolRun run = runTool(dir_, "sh", "-c " + shellQuoted("cd demo && " + shellQuoted(dbfeditBinary()) + " " + c.args));
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    // Searching for "" always succeeds, so an empty expectation needs its own check that nothing
    // was printed.
    if (c.out.empty())
      EXPECT_EQ(run.out, "") << c.args;
    else
      EXPECT_NE(run.out.find(c.out), std::string::npos) << c.args << "\n" << run.out;
    if (c.err.empty())
      EXPECT_EQ(run.err, "") << c.args;
    else
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << "\n" << run.err;
  }
}

}  // namespace
