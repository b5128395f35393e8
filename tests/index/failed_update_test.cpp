// A table's update that fails at any write leaves every file as it was (or, past the last write that
// matters, as the update left it): for each update below and k = 1, 2, ... the k-th file operation
// (write, commit or reservation of room) fails once, and then the table, its memo file and both indexes
// are read afresh and checked; the same table object then saves again, and that second try must give
// what an update without a failure gives. Also: appending until a full disk stops the appends.
#include <gtest/gtest.h>

#include <functional>

#include "base/runtime_error.h"
#include "update_failure_support.h"

namespace {

using namespace failtest;
namespace hooks = platform::testing_hooks;
using dbf::IndexedTable;
using dbf::StringItemCollection;

struct Scenario {
  const char* name;
  // Puts the new record (and memo lines) into place on the table opened with both indexes.
  std::function<void(IndexedTable&, StringItemCollection&)> prepare;
  // The update; the same call is the second try.
  std::function<void(IndexedTable&, StringItemCollection&)> run;
};

void setLines(StringItemCollection& lines, int count, const std::string& word) {
  lines.freeAll();
  for (int i = 0; i < count; ++i)
    lines.insertText(dbf::kHardReturn, word + " line " + std::to_string(i) + " " + std::string(50, 'x'));
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> list = {
      {"append with a memo: the NAME root splits, CITY gains a new highest key",
       [](IndexedTable& t, StringItemCollection& lines) {
         t.blankRecord();
         t.putField("NAME", "N150");
         t.putField("CITY", "CITY99");
         setLines(lines, 12, "new");
       },
       [](IndexedTable& t, StringItemCollection& lines) { t.saveRecord(0, {{kNotes, &lines}}); }},
      {"rewrite that moves both keys",
       [](IndexedTable& t, StringItemCollection&) {
         t.goTo(5);
         t.putField("NAME", "N000");
         t.putField("CITY", "AARAU");
       },
       [](IndexedTable& t, StringItemCollection&) { t.saveRecord(5, {}); }},
      {"memo that grows out of its block",
       [](IndexedTable& t, StringItemCollection& lines) {
         t.goTo(3);
         setLines(lines, 30, "grown");
       },
       [](IndexedTable& t, StringItemCollection& lines) { t.saveRecord(3, {{kNotes, &lines}}); }},
      {"memo that still fits its block, and a key that changes",
       [](IndexedTable& t, StringItemCollection& lines) {
         t.goTo(6);
         t.putField("CITY", "ZUG");
         setLines(lines, 2, "short");
       },
       [](IndexedTable& t, StringItemCollection& lines) { t.saveRecord(6, {{kNotes, &lines}}); }},
      {"plain append with the indexes",
       [](IndexedTable& t, StringItemCollection&) {
         t.blankRecord();
         t.putField("NAME", "N001");
         t.putField("CITY", "CITY10");
       },
       [](IndexedTable& t, StringItemCollection&) { t.appendRecord(); }},
      {"plain rewrite with the indexes",
       [](IndexedTable& t, StringItemCollection&) {
         t.goTo(7);
         t.putField("NAME", "N999");
       },
       [](IndexedTable& t, StringItemCollection&) { t.writeCurrent(); }},
      {"deletion mark alone",
       [](IndexedTable& t, StringItemCollection&) { t.goTo(8); },
       [](IndexedTable& t, StringItemCollection&) { t.deleteRecord(); }},
  };
  return list;
}

class FailedUpdateTest : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override { writeTable(pristine, GetParam()); }
  void TearDown() override {
    hooks::clearWriteFaults();
    hooks::setReservationsUnsupported(false);
  }

  // The table under test, on a fresh copy of the files in `dir`.
  std::unique_ptr<IndexedTable> openCopy(const dbftest::TempDir& dir) {
    copyFiles(pristine, dir);
    auto table = std::make_unique<IndexedTable>(dir.file("T"));
    table->open();
    table->openIndexList(indexList(dir));
    return table;
  }

  void failAtEveryPoint(const Scenario& scenario) {
    SCOPED_TRACE(scenario.name);
    TableState before, after;
    {
      dbftest::TempDir dir;
      auto table = openCopy(dir);
      StringItemCollection lines(10, 10);
      before = readState(dir);
      scenario.prepare(*table, lines);
      scenario.run(*table, lines);
      after = readState(dir);
    }
    ASSERT_TRUE(before.problems.empty()) << describe(before);
    ASSERT_TRUE(after.problems.empty()) << describe(after);
    ASSERT_FALSE(before == after);
    for (int k = 1; k <= 400; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k) + " fails");
      dbftest::TempDir dir;
      auto table = openCopy(dir);
      StringItemCollection lines(10, 10);
      scenario.prepare(*table, lines);
      hooks::failOperation(k);
      int code = 0;
      try {
        scenario.run(*table, lines);
      } catch (const dbf::RuntimeError& e) {
        code = e.code();
      }
      const bool fired = hooks::faultFired();
      hooks::clearWriteFaults();
      TableState now = readState(dir);
      EXPECT_TRUE(now.problems.empty()) << describe(now);
      expectNoLockHeld(*table);
      if (!fired) {  // past the update's last operation
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(now == after) << describe(now);
        return;
      }
      if (code == 0) {
        // Only what follows the update failed (freeing an old memo's blocks): it went through.
        EXPECT_TRUE(now == after) << describe(now);
        continue;
      }
      EXPECT_TRUE(code == 101 || code == 2) << code;
      ASSERT_TRUE(now == before) << "a failed update changed the files: " << describe(now);
      scenario.run(*table, lines);  // the same object tries again
      TableState again = readState(dir);
      EXPECT_TRUE(again.problems.empty()) << describe(again);
      EXPECT_TRUE(again == after) << "the second try: " << describe(again);
      expectNoLockHeld(*table);
      if (::testing::Test::HasFatalFailure()) return;
    }
    FAIL() << "the update never got through";
  }

  // Appends records with memos until the disk is full; answers how many went in.
  int appendUntilFull(IndexedTable& table, int& code) {
    StringItemCollection lines(10, 10);
    int appended = 0;
    for (int i = 0; i < 2000 && code == 0; ++i) {
      table.blankRecord();
      table.putField("NAME", "F" + std::to_string(1000 + i));
      table.putField("CITY", "FULL" + std::to_string(i % 7));
      setLines(lines, 1 + i % 9, "full");
      try {
        table.saveRecord(0, {{kNotes, &lines}});
        ++appended;
      } catch (const dbf::RuntimeError& e) {
        code = e.code();
      }
    }
    return appended;
  }

  void appendUntilTheDiskIsFull() {
    dbftest::TempDir dir;
    auto table = openCopy(dir);
    hooks::limitDiskSpace(24 * 1024);
    int code = 0;
    int appended = appendUntilFull(*table, code);
    EXPECT_EQ(code, 101);
    EXPECT_GT(appended, 5);
    int again = 0;
    appendUntilFull(*table, again);  // still full: refused again, and nothing changes
    EXPECT_EQ(again, 101);
    hooks::clearWriteFaults();
    TableState state = readState(dir);
    EXPECT_TRUE(state.problems.empty()) << describe(state);
    EXPECT_EQ(state.records.size(), static_cast<size_t>(kRecords + appended));
    for (const auto& entries : state.entries) EXPECT_EQ(entries.size(), state.records.size());
    expectNoLockHeld(*table);
    int more = 0;
    hooks::limitDiskSpace(64 * 1024);
    EXPECT_GT(appendUntilFull(*table, more), 0) << "room again: appends go on";
  }

  dbftest::TempDir pristine;
};

TEST_P(FailedUpdateTest, EveryUpdateFailingAtEveryOperationLeavesTheFilesAsBefore) {
  for (const Scenario& scenario : scenarios()) {
    failAtEveryPoint(scenario);
    if (HasFatalFailure()) return;
  }
}

TEST_P(FailedUpdateTest, TheSameHoldsWhereTheFileSystemCannotSetRoomAside) {
  hooks::setReservationsUnsupported(true);
  for (const Scenario& scenario : scenarios()) {
    failAtEveryPoint(scenario);
    if (HasFatalFailure()) return;
  }
}

TEST_P(FailedUpdateTest, AppendingUntilTheDiskIsFullStopsWithEveryFileSound) { appendUntilTheDiskIsFull(); }

TEST_P(FailedUpdateTest, AFullDiskFoundByTheWritesThemselvesIsTakenBack) {
  hooks::setReservationsUnsupported(true);
  appendUntilTheDiskIsFull();
}

TEST_P(FailedUpdateTest, ATableWhoseErrorReturnsLearnsOfTheFailureFromTheAnswer) {
  dbftest::TempDir dir;
  copyFiles(pristine, dir);
  itest::RecordingTable table(dir.file("T"));
  table.open();
  table.openIndexList(indexList(dir));
  const TableState before = readState(dir);
  table.goTo(9);
  table.blankRecord();
  table.putField("NAME", "N150");
  hooks::failOperation(1, false, hooks::kFaultWrite);  // the record's own write
  EXPECT_FALSE(table.saveRecord(0, {}));
  hooks::clearWriteFaults();
  EXPECT_TRUE(table.writeFailed);
  EXPECT_EQ(table.errors, (std::vector<std::pair<int, int>>{{101, dbf::kInfoWrite}}));
  EXPECT_EQ(table.recNo, 9);
  EXPECT_TRUE(readState(dir) == before);
  expectNoLockHeld(table);
  EXPECT_TRUE(table.saveRecord(0, {}));
  EXPECT_FALSE(table.writeFailed);
  EXPECT_EQ(table.recNo, kRecords + 1);
  EXPECT_TRUE(readState(dir).problems.empty());
}

INSTANTIATE_TEST_SUITE_P(BothMemoLayouts, FailedUpdateTest, ::testing::Values(uint8_t{0x83}, uint8_t{0x8B}),
                         [](const auto& info) { return info.param == 0x83 ? "dBaseIII" : "dBaseIV"; });

}  // namespace
