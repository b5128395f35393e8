// The work-area interface: slots and the current area, run-time error 1008, the hooks, index order
// through goTo, field lookups, dates, the read-cache settings, and closing every table at exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "areas/work_areas.h"
#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "index/indexed_table_support.h"
#include "index/ndx_test_support.h"
#include "platform/clock.h"

namespace {

namespace areas = dbf::areas;

// These two lists are file-level because the area hooks are plain functions without a context
// argument. They outlive a test, so SetUp clears them; otherwise a comparison of the whole list
// would see reports from the test before.
std::vector<std::pair<int, int>> gErrors;
void recordError(int code, int info) { gErrors.emplace_back(code, info); }

std::vector<std::vector<int32_t>> gProgress;
void recordProgress(int32_t phase, int32_t count, int32_t pass) { gProgress.push_back({phase, count, pass}); }

// Every test starts with area 1 selected and no table in use, while a STAFF table and its BYNAME
// index already exist on disk. A test opens them itself with useTable(table) and setIndex(byName).
class WorkAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    areas::initWorkAreas();
    areas::selectArea(1);
    gErrors.clear();
    gProgress.clear();
    table = itest::writeStaffTable(dir, "STAFF");
    // The maker table is local to SetUp, so it is gone before a test opens the same file through
    // an area.
    dbf::IndexedTable maker(table);
    maker.open();
    byName = itest::makeIndex(maker, dir, "BYNAME", "NAME");
  }
  void TearDown() override { areas::initWorkAreas(); }

  // Turns the outcome of an operation into a number: the code of the RuntimeError it raised, or 0
  // when it returned normally. An exception of another type is not caught here and fails the test.
  static int codeOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const dbf::RuntimeError& e) {
      return e.code();
    }
    return 0;
  }

  // The directory is destroyed with the fixture, after TearDown has reset the areas, so the areas
  // are dealt with while their files still exist.
  dbftest::TempDir dir;
  std::string table, byName;
};

TEST_F(WorkAreasTest, OperationsOnAnEmptyAreaEndWithError1008) {
  const std::vector<std::function<void()>> operations = {
      [] { areas::currentTable(); },        [] { areas::recNo(); },
      [] { areas::eof(); },                 [] { areas::goTop(); },
      [] { areas::skip(1); },               [] { areas::goTo(1); },
      [] { areas::appendRecord(); },        [] { areas::writeRecord(); },
      [] { areas::fieldCount(); },          [] { areas::fieldNumber("NAME"); },
      [] { areas::getField("NAME"); },      [] { areas::putField(1, "x"); },
      [] { areas::readMemo("NOTES"); },     [] { areas::setIndex(""); },
      [] { areas::applyPlainCache(); },     [] { areas::recCount(); },
  };
  // The index in the message identifies the failing lambda, counted from 0 in reading order:
  // operation 4 is skip(1). Even setIndex(""), which names no index, needs a table in the area.
  for (size_t i = 0; i < operations.size(); ++i) EXPECT_EQ(codeOf(operations[i]), 1008) << "operation " << i;
  // These need no table.
  EXPECT_EQ(codeOf([] { areas::selectArea(2); }), 0);
  EXPECT_EQ(codeOf([] { areas::closeAll(); }), 0);
  EXPECT_EQ(codeOf([] { areas::dateTextToDay("01/02/03"); }), 0);
}

// The same table file is open in areas 1 and 2 with separate positions: record 3 in area 1 must
// survive the move to record 5 in area 2.
TEST_F(WorkAreasTest, EachAreaHoldsItsOwnTable) {
  areas::useTable(table);
  areas::goTo(3);
  areas::selectArea(2);
  EXPECT_EQ(codeOf([] { areas::recNo(); }), 1008);
  areas::useTable(table);
  areas::goTo(5);
  areas::selectArea(0);   // ignored
  areas::selectArea(41);  // ignored
  EXPECT_EQ(areas::currentArea(), 2);
  EXPECT_EQ(areas::recNo(), 5);
  areas::selectArea(1);
  EXPECT_EQ(areas::recNo(), 3);

  areas::useTable("");  // empties area 1; closeAll later does not touch that table again
  EXPECT_EQ(codeOf([] { areas::currentTable(); }), 1008);
  // areaTable looks into a slot without raising, so an empty area gives nullptr where currentTable
  // ends with 1008.
  EXPECT_EQ(areas::areaTable(1), nullptr);
  ASSERT_NE(areas::areaTable(2), nullptr);
  areas::closeAll();
  EXPECT_EQ(areas::areaTable(2), nullptr);
}

TEST_F(WorkAreasTest, GoToPutsTheIndexOnTheRecordsOwnEntry) {
  areas::useTable(table);
  areas::goTo(5);
  areas::goTo(areas::recCount() + 1);  // out of range: nothing
  areas::goTo(0);
  EXPECT_EQ(areas::recNo(), 5);

  areas::setIndex(byName);  // ADAMS 2, ADAMS 4, ADAMS 7, BAKER 3, ...
  // ADAMS occurs three times, so finding the key alone is not enough. From record 7 the next entry
  // is BAKER, record 3; had the index stopped at the first ADAMS, record 2, skip(1) would give 4.
  areas::goTo(7);
  areas::skip(1);
  EXPECT_EQ(areas::recNo(), 3);
  // Backwards from record 4 the index gives record 2, while plain record order would give 3.
  areas::goTo(4);
  areas::skip(-1);
  EXPECT_EQ(areas::recNo(), 2);
}

TEST_F(WorkAreasTest, SelectingAnAreaPutsItsIndexBackOnItsRecord) {
  areas::useTable(table);
  areas::setIndex(byName);
  areas::goTo(4);
  // This moves the index without moving the record, which stays at 4. Coming back to area 1 must
  // find the entry of record 4 again, so that skip(1) reaches the next ADAMS, record 7, instead of
  // stepping on from the last key.
  areas::currentTable().master()->skipKey(dbf::kSkipLast);  // the index wanders off
  areas::selectArea(2);
  areas::selectArea(1);
  areas::skip(1);
  EXPECT_EQ(areas::recNo(), 7);
}

TEST_F(WorkAreasTest, FieldsAreFoundByNameAndNumber) {
  areas::useTable(table);
  EXPECT_EQ(areas::fieldCount(), 6);
  // Case and trailing spaces do not matter in a field name, but a leading space does. Numbers
  // count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(areas::fieldNumber("name  "), 2);
  EXPECT_EQ(areas::fieldNumber(" NAME"), 0);
  EXPECT_EQ(areas::fieldNumber("NOPE"), 0);
  // A field number past the last one, 6, does not raise: the result is empty and lastAreaError
  // holds 220 until the next good call puts it back to 0.
  EXPECT_EQ(areas::fieldName(99), "");
  EXPECT_EQ(areas::lastAreaError, 220);
  EXPECT_EQ(areas::fieldName(4), "SALARY");
  EXPECT_EQ(areas::lastAreaError, 0);
  EXPECT_EQ(areas::fieldType(5), 'D');
  EXPECT_EQ(areas::fieldLen(4), 9);
  EXPECT_EQ(areas::fieldDec(4), 2);

  areas::goTo(1);
  areas::putField(2, "NEWMAN");
  areas::writeRecord();
  // The buffer still holds the record just written, so it is blanked before the new one is filled
  // in. The append makes record 8 the current one.
  areas::blankRecord();
  areas::putField(2, "LAST");
  areas::appendRecord();
  EXPECT_EQ(areas::recCount(), 8);
  EXPECT_EQ(areas::recNo(), 8);
  areas::deleteRecord();
  EXPECT_TRUE(areas::deleted());
  // Leaving record 8 and returning reads it again, which shows that the deletion mark reached the
  // file. The value read on the way is padded to the field width of 12.
  areas::goTo(1);
  EXPECT_EQ(areas::getField("NAME"), "NEWMAN      ");
  areas::goTo(8);
  EXPECT_TRUE(areas::deleted());
  areas::undeleteRecord();
  EXPECT_FALSE(areas::deleted());
}

TEST_F(WorkAreasTest, DateTextsWithoutAValidDateGiveZero) {
  EXPECT_EQ(areas::dateTextToDay("13/45/99"), 0);
  EXPECT_EQ(areas::dateTextToDay(""), 0);
  // 29 February 2000 exists because 2000 is divisible by 400. The text made from the day number
  // must read back as the same number.
  dbf::DayNumber day = areas::dateTextToDay("20000229");
  EXPECT_GT(day, 0);
  EXPECT_EQ(areas::dateTextToDay(areas::dayToDateText(day)), day);
}

TEST_F(WorkAreasTest, ErrorsGoToTheHook) {
  areas::useTable(table);
  try {
    areas::currentTable().getNumber("NOPE");
    FAIL() << "the default hook returned";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 1003);
    EXPECT_NE(e.subject().find("STAFF.DBF"), std::string::npos);
  }

  // Unlike the default hook, recordError returns, so the failing call carries on and must give a
  // usable result: 0 for the unknown field.
  areas::areaErrorHook = recordError;
  EXPECT_EQ(areas::currentTable().getNumber("NOPE"), 0);
  // The key expression names NOPE, which STAFF does not have, so attaching this index is reported
  // as 1006.
  areas::setIndex(ndxtest::makeEmptyIndex(dir, "BADKEY", {12, 0, 0, 0, "NAME+NOPE"}));
  EXPECT_EQ(gErrors, (std::vector<std::pair<int, int>>{{1003, 1299}, {1006, 2101}}));
}

TEST_F(WorkAreasTest, ProgressOfARebuildGoesToTheHook) {
  areas::useTable(table);
  areas::setIndex(byName);
  areas::areaProgressHook = recordProgress;
  dbf::rebuildIndex(areas::currentTable(), *areas::currentTable().master());
  // The seven records give seven reports, with the count running from 1 to 7 in the middle
  // position.
  ASSERT_EQ(gProgress.size(), 7u);  // one leaf: one pass
  EXPECT_EQ(gProgress.front(), (std::vector<int32_t>{2, 1, 1}));
  EXPECT_EQ(gProgress.back(), (std::vector<int32_t>{2, 7, 1}));
}

TEST_F(WorkAreasTest, TheReadCacheFollowsTheSettings) {
  areas::useTable(table);
  dbf::AreaTable& t = areas::currentTable();
  EXPECT_FALSE(t.cacheOn());
  areas::applyPlainCache();
  EXPECT_TRUE(t.cacheOn());  // readCacheUnindexed
  areas::setIndex(byName);
  EXPECT_FALSE(t.cacheOn());  // readCacheIndexed
  areas::applyPlainCache();
  EXPECT_FALSE(t.cacheOn());  // an index is active
  areas::setIndex("");
  areas::applyPlainCache();
  EXPECT_TRUE(t.cacheOn());
}

// The exit hook closes every table, so a table written since its last header write gets its header.
TEST_F(WorkAreasTest, TheExitHookClosesEveryTable) {
  // The exit hooks run in a child process, so the test program itself keeps its areas and goes on.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 1;
    try {
      // A fixed date makes the header bytes predictable: the year is stored less 1900, so 2031
      // becomes 131, followed by month 2 and day 3.
      platform::setClockForTesting([] {
        platform::DateTime t;
        t.year = 2031, t.month = 2, t.day = 3;
        return t;
      });
      areas::initWorkAreas();
      areas::selectArea(7);
      areas::useTable(table);
      areas::goTo(2);
      areas::writeRecord();
      dbf::runExitHooks();
      status = 0;
    } catch (...) {
    }
    // _exit leaves at once, without running the test framework's remaining code a second time in
    // the child. The status stays 1 unless the hooks returned without an exception.
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<uint8_t> bytes = ndxtest::readFile(table + ".DBF");
  EXPECT_EQ(bytes[1], 131);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 3);
}

}  // namespace
