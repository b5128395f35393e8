// End to end: editing by hand in the real program (tmux, 80 x 25) on a copy of the demo folder, with the
// table and its name index named on the command line. One record is edited (a character, a numeric, a
// date, a logical and a memo field; before it is written the question about the demo's other indexes is
// answered no, and the main screen names them as not kept), two are appended (one with a memo), one is
// deleted with F9; then `dbftool dump` shows exactly those changes and `dbftool check` finds the name
// index consistent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo_folder_test.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;
namespace fs = std::filesystem;

// `dbftool dump` as record number -> its block of lines (the "Record n" line included).
std::map<int, std::string> dumpByRecord(const std::string& dump) {
  std::map<int, std::string> records;
  std::istringstream in(dump);
  std::string line;
  int current = 0;
  while (std::getline(in, line)) {
    if (line.rfind("Record ", 0) == 0) current = std::stoi(line.substr(7));
    records[current] += line + "\n";
  }
  return records;
}

// The value of `field` in a record's block (the first line only).
std::string fieldOf(const std::string& block, const std::string& field) {
  std::istringstream in(block);
  std::string line;
  while (std::getline(in, line)) {
    const std::string label = "  " + field;
    if (line.rfind(label, 0) == 0 && line.find(": ") != std::string::npos) return line.substr(line.find(": ") + 2);
  }
  return "";
}

class RecordFormE2eTest : public DemoFolderTest {
 protected:

  std::string dump() const {
    ToolRun run = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "dump demo/CUSTOMER");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // The record number the status line shows ("Update 17/200" gives 17), 0 when none.
  static int shownRecord(const TmuxSession& t) { return dbftest::shownRecord(t, "Update"); }
  static bool memoEditorShown(const TmuxSession& t) { return t.line(25).rfind(" F10 to Quit", 0) == 0; }
  static bool promptShown(const TmuxSession& t) { return t.line(7).find("NOTES:   Edit ? N") != std::string::npos; }
};

TEST_F(RecordFormE2eTest, EditAppendAndDeleteByHand) {
  const std::map<int, std::string> before = dumpByRecord(dump());
  ASSERT_EQ(before.size(), 200u);
  int edited = 0, deleted = 0;
  {
    TmuxSession t(demo_, "", 80, 25, {"CUSTOMER.DBF", "CUSTNAME.NDX"});
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();

    // Edit: the first record in name order.
    t.sendKeys("Right Right Enter");
    ASSERT_TRUE(waitFor([&] { return shownRecord(t) > 0 && t.line(1).find("CUSTNO:") != std::string::npos; }))
        << t.capture();
    edited = shownRecord(t);
    t.sendKeys("4242 Enter 'Aaron Edited' Enter Enter 03152001 Enter n");
    ASSERT_TRUE(waitFor([&] { return promptShown(t); })) << t.capture();
    t.sendKeys("y");
    ASSERT_TRUE(waitFor([&] { return memoEditorShown(t); })) << t.capture();
    t.sendKeys("'E2E ' F10");
    ASSERT_TRUE(waitFor([&] { return promptShown(t); })) << t.capture();
    t.sendKeys("F10");  // the question first: the other indexes are not to be kept
    ASSERT_TRUE(waitFor([&] { return indexQuestionShown(t); })) << t.capture();
    EXPECT_NE(t.capture().find("CUSTBAL.NDX  CUSTDATE.NDX"), std::string::npos) << t.capture();
    t.sendKeys("n");  // written; the next record in name order is shown
    ASSERT_TRUE(waitFor([&] { return shownRecord(t) > 0 && shownRecord(t) != edited; })) << t.capture();
    t.sendKeys("Escape");
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
    EXPECT_EQ(t.line(16).find("Not Kept:"), 33u) << t.capture();
    EXPECT_NE(t.line(17).find("CUSTBAL.NDX  CUSTDATE.NDX"), std::string::npos) << t.capture();

    // Append: two records, the first with a memo, then Escape on the third form.
    t.sendKeys("Right Right Right Enter");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/200"); })) << t.capture();
    t.sendKeys("7001 Enter 'Zed Appended' Enter Enter Enter Enter Enter y");
    ASSERT_TRUE(waitFor([&] { return memoEditorShown(t); })) << t.capture();
    t.sendKeys("'New memo' F10");
    ASSERT_TRUE(waitFor([&] { return promptShown(t); })) << t.capture();
    t.sendKeys("F10");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/201"); })) << t.capture();
    t.sendKeys("7002 Enter 'Yan Second' F10");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/202"); })) << t.capture();
    t.sendKeys("Escape");
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();

    // Edit again: it starts on the record Append left current (the last), and moves on in name order to
    // a record of the demo not yet deleted; F9 on it.
    t.sendKeys("Right Right Enter");
    ASSERT_TRUE(waitFor([&] { return shownRecord(t) == 202; })) << t.capture();
    for (int tries = 0; tries < 10 && deleted == 0; ++tries) {
      const int from = shownRecord(t);
      t.sendKeys("F10");
      ASSERT_TRUE(waitFor([&] { return shownRecord(t) > 0 && shownRecord(t) != from; })) << t.capture();
      if (shownRecord(t) <= 200 && !statusHas(t, "Deleted")) deleted = shownRecord(t);
    }
    ASSERT_NE(deleted, 0);
    t.sendKeys("F9");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Deleted"); })) << t.capture();
    t.sendKeys("Escape");
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();

    t.sendKeys("End Enter");  // Quit
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_EQ(t.spillFiles(), 0);
  }

  std::map<int, std::string> after = dumpByRecord(dump());
  ASSERT_EQ(after.size(), 202u);
  for (int n = 1; n <= 200; ++n) {
    if (n == edited || n == deleted) continue;
    EXPECT_EQ(after[n], before.at(n)) << "record " << n << " was not to change";
  }
  // The edited record: its five fields, the rest as it was.
  const std::string& old = before.at(edited);
  const std::string& now = after[edited];
  EXPECT_EQ(fieldOf(now, "CUSTNO"), "4242");
  EXPECT_EQ(fieldOf(now, "NAME"), "Aaron Edited");
  EXPECT_EQ(fieldOf(now, "CITY"), fieldOf(old, "CITY"));
  EXPECT_EQ(fieldOf(now, "SINCE"), "20010315");
  EXPECT_EQ(fieldOf(now, "BALANCE"), fieldOf(old, "BALANCE"));
  EXPECT_EQ(fieldOf(now, "ACTIVE"), "F");
  const std::string oldNotes = old.substr(old.find("  NOTES  : ") + 11);
  EXPECT_EQ(now.substr(now.find("  NOTES  : ") + 11), "E2E " + oldNotes);
  // The deleted record: only its mark.
  const std::string& wasShown = before.at(deleted);
  EXPECT_EQ(after[deleted], "Record " + std::to_string(deleted) + " (deleted)" + wasShown.substr(wasShown.find('\n')));
  // The appended records.
  EXPECT_EQ(fieldOf(after[201], "CUSTNO"), "7001");
  EXPECT_EQ(fieldOf(after[201], "NAME"), "Zed Appended");
  EXPECT_EQ(fieldOf(after[201], "NOTES"), "New memo");
  EXPECT_EQ(after[202], "Record 202\n  CUSTNO : 7002\n  NAME   : Yan Second\n  CITY   : \n  SINCE  : \n"
                        "  BALANCE: \n  ACTIVE : \n  NOTES  : \n");

  // The index the program had open is current (the demo's other indexes were not kept, as answered).
  ToolRun check = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "check demo/CUSTOMER demo/CUSTNAME");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// As a person types: PgUp on the first field of record 1 stays on record 1; the help names Alt+digit,
// and Alt+0 saves as F10 does; a long run of refused keys in the file dialog is taken at once (a bell
// that waited would hold the program for seconds).
TEST_F(RecordFormE2eTest, FirstRecordAltKeysAndRefusedKeysByHand) {
  TmuxSession t(demo_, "", 80, 24, {"CUSTOMER.DBF"});
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("Right Right Enter");
  ASSERT_TRUE(waitFor([&] { return shownRecord(t) == 1; })) << t.capture();
  t.sendKeys("PPage");
  t.sendKeys("F1");
  ASSERT_TRUE(waitFor([&] { return t.capture().find("Alt+0") != std::string::npos; })) << t.capture();
  EXPECT_EQ(t.capture().find("Esc 0"), std::string::npos) << t.capture();
  t.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return shownRecord(t) == 1; })) << t.capture();
  EXPECT_EQ(t.capture().find("no record"), std::string::npos) << t.capture();

  t.sendKeys("Enter 'Alt Saved' M-0");
  ASSERT_TRUE(waitFor([&] { return indexQuestionShown(t); })) << t.capture();
  t.sendKeys("n");
  ASSERT_TRUE(waitFor([&] { return shownRecord(t) == 2; })) << t.capture();
  t.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();

  t.sendKeys("Home Enter");  // File: the dialog over the demo folder
  auto dialogShown = [&] { return t.capture().find("Select File") != std::string::npos; };
  ASSERT_TRUE(waitFor(dialogShown)) << t.capture();
  t.sendKeys(std::string(100, 'q'));  // no name starts with q: each one rings the bell
  t.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return !dialogShown(); })) << t.capture();
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();

  ToolRun run = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "dump demo/CUSTOMER");
  EXPECT_NE(dumpByRecord(run.out)[1].find("NAME   : Alt Saved"), std::string::npos) << run.out.substr(0, 400);
}

}  // namespace
