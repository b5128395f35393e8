// End to end: two dbfedit processes (tmux, 80 x 25 each) on one copy of the demo table with its name
// index. Each edits a record (answering yes to keeping the demo's other indexes current) and appends one
// while the other is in Browse; afterwards both edits and both appends are in the table, each Browse
// shows the other's records once it draws its rows again, and `dbftool check` finds all three indexes
// consistent. And both in Edit on one record: each one's save keeps the field the other saved, and a
// record one of them deleted stays deleted after the other's save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_folder_test.h"
#include "support/tmux_session.h"
#include "support/tool_run.h"

namespace {

using namespace dbftest;
namespace fs = std::filesystem;

class TwoUsersTest : public DemoFolderTest {
 protected:
  void SetUp() override {
    DemoFolderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each program runs in a directory of its own (its terminal's files and its spill file live there).
    fs::create_directory(dir_.file("a"));
    fs::create_directory(dir_.file("b"));
  }

  static bool browsing(const TmuxSession& t) { return t.line(1).rfind("CUSTNO", 0) == 0 && shownRecord(t, "Browse") > 0; }
  // The screen line of Browse whose customer number (CUSTNO, 1000 + the record number) is `custno`.
  static int lineOf(const TmuxSession& t, int custno) {
    auto lines = t.lines();
    for (int n = 3; n <= 24 && n <= static_cast<int>(lines.size()); ++n)
      if (std::atoi(lines[n - 1].substr(0, 6).c_str()) == custno) return n;
    return 0;
  }

  // In the form on the status line's record: the city typed over, F10, and (this is each program's first
  // write) the question about the indexes not open answered yes; answers the record edited.
  static int editCity(const TmuxSession& t, const std::string& city) {
    const int record = shownRecord(t, "Update");
    t.sendKeys("Enter Enter '" + city + "' F10");
    EXPECT_TRUE(waitFor([&] { return indexQuestionShown(t); })) << t.capture();
    t.sendKeys("y");
    waitFor([&] { return shownRecord(t, "Update") != record; });
    return record;
  }
  static void appendCustomer(const TmuxSession& t, const std::string& custno, const std::string& name, int count) {
    t.sendKeys(custno + " Enter '" + name + "' F10");
    ASSERT_TRUE(waitFor([&] { return statusHas(t, "Append EOF/" + std::to_string(count)); })) << t.capture();
    t.sendKeys("Escape");
    ASSERT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  }

  std::string dumpOf(int record) {
    ToolRun dump = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "dump demo/CUSTOMER");
    EXPECT_EQ(dump.status, 0) << dump.err;
    size_t at = dump.out.find("Record " + std::to_string(record) + "\n");
    if (at == std::string::npos) at = dump.out.find("Record " + std::to_string(record) + " (deleted)\n");
    if (at == std::string::npos) return "";
    return dump.out.substr(at, dump.out.find("Record ", at + 1) - at);
  }
};

TEST_F(TwoUsersTest, SavesOfOneRecordKeepWhatTheOtherSaved) {
  const std::vector<std::string> files = {demo_ + "/CUSTOMER.DBF", demo_ + "/CUSTNAME.NDX"};
  TmuxSession a(dir_.file("a"), "", 80, 25, files);
  TmuxSession b(dir_.file("b"), "", 80, 25, files);
  ASSERT_TRUE(waitFor([&] { return menuShown(a) && menuShown(b); })) << a.capture() << b.capture();
  auto edit = [](const TmuxSession& t) {
    t.sendKeys("Right Right Enter");
    EXPECT_TRUE(waitFor([&] { return shownRecord(t, "Update") > 0; })) << t.capture();
    return shownRecord(t, "Update");
  };
  auto leave = [](const TmuxSession& t) {
    t.sendKeys("Escape");
    EXPECT_TRUE(waitFor([&] { return menuShown(t); })) << t.capture();
  };

  // Both in Edit on the first customer in name order. A saves a new NAME, then B a new CITY.
  const int first = edit(a);
  ASSERT_EQ(edit(b), first);
  // (Each program's first write asks about the demo's other indexes: kept, so all three stay current.)
  a.sendKeys("Enter 'Aaaa Renamed' F10");
  ASSERT_TRUE(waitFor([&] { return indexQuestionShown(a); })) << a.capture();
  a.sendKeys("y");
  ASSERT_TRUE(waitFor([&] { return shownRecord(a, "Update") != first; })) << a.capture();
  b.sendKeys("Enter Enter 'City of B' F10");
  ASSERT_TRUE(waitFor([&] { return indexQuestionShown(b); })) << b.capture();
  b.sendKeys("y");
  ASSERT_TRUE(waitFor([&] { return shownRecord(b, "Update") != first; })) << b.capture();
  const std::string saved = dumpOf(first);
  EXPECT_NE(saved.find("NAME   : Aaaa Renamed"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CITY   : City of B"), std::string::npos) << saved;

  // Both on the next one: A deletes it with F9 and leaves, then B saves a new CITY: it stays deleted.
  const int second = shownRecord(a, "Update");
  ASSERT_EQ(shownRecord(b, "Update"), second);
  a.sendKeys("F9");
  ASSERT_TRUE(waitFor([&] { return statusHas(a, "Deleted"); })) << a.capture();
  leave(a);
  b.sendKeys("Enter Enter 'Second City' F10");
  ASSERT_TRUE(waitFor([&] { return shownRecord(b, "Update") != second; })) << b.capture();
  leave(b);
  const std::string deleted = dumpOf(second);
  EXPECT_NE(deleted.find("Record " + std::to_string(second) + " (deleted)"), std::string::npos) << deleted;
  EXPECT_NE(deleted.find("CITY   : Second City"), std::string::npos) << deleted;

  for (TmuxSession* t : {&a, &b}) {
    t->sendKeys("End Enter");
    ASSERT_TRUE(waitFor([&] { return t->finished(); })) << t->capture();
    EXPECT_EQ(t->exitStatus(), 0);
  }
  ToolRun check = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "check demo/CUSTOMER");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(TwoUsersTest, EditsAndAppendsOfBothAreInTheTableAndInEachOthersBrowse) {
  const std::vector<std::string> files = {demo_ + "/CUSTOMER.DBF", demo_ + "/CUSTNAME.NDX"};
  TmuxSession a(dir_.file("a"), "", 80, 25, files);
  TmuxSession b(dir_.file("b"), "", 80, 25, files);
  ASSERT_TRUE(waitFor([&] { return menuShown(a) && menuShown(b); })) << a.capture() << b.capture();

  b.sendKeys("End Left Enter");  // B browses
  ASSERT_TRUE(waitFor([&] { return browsing(b); })) << b.capture();

  // A edits the first customer in name order and appends one.
  a.sendKeys("Right Right Enter");
  ASSERT_TRUE(waitFor([&] { return shownRecord(a, "Update") > 0; })) << a.capture();
  const int editedByA = editCity(a, "City of A");
  a.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return menuShown(a); })) << a.capture();
  a.sendKeys("Right Right Right Enter");
  ASSERT_TRUE(waitFor([&] { return statusHas(a, "Append EOF/200"); })) << a.capture();
  appendCustomer(a, "8001", "Zz Appended A", 201);
  a.sendKeys("End Left Enter");  // A browses
  ASSERT_TRUE(waitFor([&] { return browsing(a); })) << a.capture();

  // B leaves Browse for Edit (on the record it highlighted, two below A's) and appends one too.
  b.sendKeys("Down Down F10");
  ASSERT_TRUE(waitFor([&] { return menuShown(b); })) << b.capture();
  b.sendKeys("Right Right Enter");
  ASSERT_TRUE(waitFor([&] { return shownRecord(b, "Update") > 0; })) << b.capture();
  const int editedByB = editCity(b, "City of B");
  ASSERT_NE(editedByB, editedByA);
  b.sendKeys("Escape");
  ASSERT_TRUE(waitFor([&] { return menuShown(b); })) << b.capture();
  b.sendKeys("Right Right Right Enter");
  ASSERT_TRUE(waitFor([&] { return statusHas(b, "Append EOF/201"); })) << b.capture();
  appendCustomer(b, "8002", "Zz Appended B", 202);
  b.sendKeys("End Left Enter");
  ASSERT_TRUE(waitFor([&] { return browsing(b); })) << b.capture();

  // A's Browse, its rows drawn again: B's customer next to its own, and B's edit.
  a.sendKeys("C-f Z z Enter");
  ASSERT_TRUE(waitFor([&] { return shownRecord(a, "Browse") == 201 && lineOf(a, 8001) != 0; })) << a.capture();
  EXPECT_NE(a.line(lineOf(a, 8001)).find("Zz Appended A"), std::string::npos) << a.capture();
  EXPECT_EQ(lineOf(a, 8002), lineOf(a, 8001) + 1) << a.capture();
  a.sendKeys("C-t");  // the first page: A's record first, B's the third in name order
  ASSERT_TRUE(waitFor([&] { return lineOf(a, 1000 + editedByA) == 3; })) << a.capture();
  EXPECT_EQ(lineOf(a, 1000 + editedByB), 5) << a.capture();
  EXPECT_NE(a.line(lineOf(a, 1000 + editedByB)).find("City of B"), std::string::npos) << a.capture();
  // B's Browse: A's edit on its first row, A's customer found by name.
  EXPECT_NE(b.line(3).find("City of A"), std::string::npos) << b.capture();
  b.sendKeys("C-f Z z Enter");
  ASSERT_TRUE(waitFor([&] { return shownRecord(b, "Browse") == 201 && lineOf(b, 8001) != 0; })) << b.capture();
  EXPECT_NE(b.line(lineOf(b, 8001)).find("Zz Appended A"), std::string::npos) << b.capture();

  for (TmuxSession* t : {&a, &b}) {
    t->sendKeys("F10");
    ASSERT_TRUE(waitFor([&] { return menuShown(*t); })) << t->capture();
    t->sendKeys("End Enter");
    ASSERT_TRUE(waitFor([&] { return t->finished(); })) << t->capture();
    EXPECT_EQ(t->exitStatus(), 0);
  }

  EXPECT_NE(dumpOf(editedByA).find("CITY   : City of A"), std::string::npos) << dumpOf(editedByA);
  EXPECT_NE(dumpOf(editedByB).find("CITY   : City of B"), std::string::npos) << dumpOf(editedByB);
  EXPECT_NE(dumpOf(201).find("NAME   : Zz Appended A"), std::string::npos) << dumpOf(201);
  EXPECT_NE(dumpOf(202).find("NAME   : Zz Appended B"), std::string::npos) << dumpOf(202);
  EXPECT_EQ(dumpOf(203), "");
  // Both programs kept all three indexes current.
  ToolRun check = runTool(dir_, toolBinary("DBFTOOL_BIN", "dbftool"), "check demo/CUSTOMER");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  for (const char* index : {"CUSTNAME", "CUSTBAL", "CUSTDATE"})
    EXPECT_NE(check.out.find(std::string(index) + ".NDX: consistent with the table, 202 entries"), std::string::npos)
        << check.out;
}

}  // namespace
