// End to end: the real program (tmux, 80 x 25) on a copy of the demo folder, started as a new user would
// start it, with the table and one of its three indexes. The first Append asks about the other two, the
// answer is yes, and after Quit every index of the folder checks clean, the new record in each.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_folder_test.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;

using IndexUpkeepE2eTest = DemoFolderTest;

TEST_F(IndexUpkeepE2eTest, AnAppendAnsweredYesLeavesEveryIndexCurrent) {
  {
    TmuxSession t(demo_, "", 80, 25, {"CUSTOMER", "CUSTNAME"});
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
    t.sendKeys("Right Right Right Enter");  // Append
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/200"); })) << t.capture();
    t.sendKeys("7001 Enter 'Zed Appended' F10");
    ASSERT_TRUE(waitFor([&] { return indexQuestionShown(t); })) << t.capture();
    EXPECT_NE(t.capture().find("CUSTBAL.NDX  CUSTDATE.NDX"), std::string::npos) << t.capture();
    t.sendKeys("y");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/201"); })) << t.capture();
    t.sendKeys("Escape");
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
    EXPECT_NE(t.line(14).find("/CUSTNAME (+2 kept)"), std::string::npos) << t.capture();
    t.sendKeys("End Enter");  // Quit
    ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
    EXPECT_EQ(t.exitStatus(), 0);
  }
  ToolRun check = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "check demo/CUSTOMER");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (const char* index : {"CUSTNAME", "CUSTBAL", "CUSTDATE"})
    EXPECT_NE(check.out.find(std::string("demo/") + index + ".NDX: consistent with the table, 201 entries"),
              std::string::npos)
        << check.out;
}

}  // namespace
