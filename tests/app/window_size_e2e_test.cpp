// End to end: the real program in a window that changes size (tmux, a copy of the demo folder). Started
// at 80 x 24, Browse and the form are used; the window grows to 160 x 50 in Browse (more rows and fields
// appear), and shrinks to 60 x 20 and back while a field of the form is half typed; the field is then
// typed to its end and saved, and the table holds what was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/demo_folder_test.h"
#include "support/tmux_session.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;

class WindowSizeTest : public DemoFolderTest {
 protected:
  // The rows of Browse's grid that show a customer (their first column holds its number, 1001 on).
  static int customerRows(const TmuxSession& t) {
    int rows = 0;
    for (const std::string& line : t.lines())
      if (std::atoi(line.c_str()) > 1000) ++rows;
    return rows;
  }
  // How many of the table's field names Browse's header line shows.
  static int headerFields(const TmuxSession& t) {
    const std::string header = t.line(1);
    int fields = 0;
    for (const char* name : {"CUSTNO", "NAME", "CITY", "SINCE", "BALANCE", "ACTIVE", "NOTES"})
      if (header.find(name) != std::string::npos) ++fields;
    return fields;
  }
  static bool formShown(const TmuxSession& t) {
    return t.capture().find("      NAME: ") != std::string::npos && statusHas(t, "Update");
  }
  static int paneLines(const TmuxSession& t) { return static_cast<int>(t.lines().size()); }
  // The NAME line of the form.
  static std::string nameLine(const TmuxSession& t) {
    for (const std::string& line : t.lines())
      if (line.rfind("      NAME: ", 0) == 0) return line;
    return "";
  }
};

// Disabled until Browse lays itself out from the window's size (its conversion to a view is a branch of
// its own): everything after "The window grows" needs it; the form's part passes already.
TEST_F(WindowSizeTest, BrowseGrowsWithTheWindowAndAHalfTypedFieldSurvivesShrinkingAndIsSaved) {
  TmuxSession t(demo_, "", 80, 24, {"CUSTOMER", "CUSTNAME", "CUSTBAL", "CUSTDATE"});
  ASSERT_TRUE(waitFor([&] { return menuShown(t) && paneLines(t) == 24; })) << t.capture();

  // Browse at 80 x 24: the header, the rule, 21 rows, the status line.
  t.sendKeys("End Left Enter");
  ASSERT_TRUE(waitFor([&] { return statusHas(t, "Browse") && customerRows(t) == 21; })) << t.capture();
  const int narrowFields = headerFields(t);

  // The window grows: more rows and more fields.
  t.resize(160, 50);
  ASSERT_TRUE(waitFor([&] { return paneLines(t) == 50 && statusHas(t, "Browse") && customerRows(t) == 47; }))
      << t.capture();
  EXPECT_GT(headerFields(t), narrowFields) << t.capture();

  // F2: the form over the highlighted record (the first); down to NAME and half of a new name typed.
  t.sendKeys("F2");
  ASSERT_TRUE(waitFor([&] { return formShown(t); })) << t.capture();
  t.sendKeys("Down");
  t.sendKeys("-l Half");
  ASSERT_TRUE(waitFor([&] { return nameLine(t).rfind("      NAME: Half", 0) == 0; })) << t.capture();

  // Too small: the message; then back, the form as it was with what was typed.
  t.resize(60, 20);
  ASSERT_TRUE(waitFor([&] { return t.capture().find("at least 80 x 24") != std::string::npos; })) << t.capture();
  t.resize(80, 24);
  ASSERT_TRUE(waitFor([&] { return paneLines(t) == 24 && formShown(t); })) << t.capture();
  EXPECT_EQ(nameLine(t).rfind("      NAME: Half", 0), 0u) << t.capture();

  // The rest of the name, then F10 saves it and Browse shows it; leave and quit.
  t.sendKeys("-l way");
  ASSERT_TRUE(waitFor([&] { return nameLine(t).rfind("      NAME: Halfway", 0) == 0; })) << t.capture();
  t.sendKeys("F10");
  ASSERT_TRUE(waitFor([&] { return statusHas(t, "Browse") && t.capture().find("Halfway") != std::string::npos; }))
      << t.capture();
  t.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  t.sendKeys("End Enter");
  ASSERT_TRUE(waitFor([&] { return t.finished(); })) << t.capture();
  EXPECT_EQ(t.exitStatus(), 0);

  const ToolRun dump = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "dump demo/CUSTOMER");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("Halfway"), std::string::npos) << dump.out.substr(0, 400);
}

}  // namespace
