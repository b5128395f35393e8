// Record writes, appends and deletion marks that fail at any operation, with an error() that returns (as
// the work areas' hook may): the file is as before, the failure is said by writeFailed, the buffer and
// recNo are as before, no lock is left behind, and the same object's second try writes what a write
// without a failure writes.
#include <gtest/gtest.h>

#include <functional>

#include "dbf/dbf_table.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/write_faults.h"
#include "table_test_support.h"

namespace {

using dbf::DbfTable;
using dbftest::Recording;
namespace hooks = platform::testing_hooks;

class DbfFailedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setClockForTesting([] {
      platform::DateTime t;
      t.year = 2031;
      t.month = 1;
      t.day = 1;
      return t;
    });
    std::vector<dbf::writer::RecordSpec> records;
    for (int i = 1; i <= 4; ++i) records.push_back({{"P" + std::to_string(i), std::to_string(i)}, false});
    name = dbftest::makeTable(dir, "PEOPLE", {{"NAME", 'C', 10}, {"AGE", 'N', 3}}, records);
    pristine = dbftest::readBytes(name + ".DBF");
  }
  void TearDown() override {
    hooks::clearWriteFaults();
    platform::setClockForTesting({});
  }

  // No region of the table is locked: another handle gets the header, every record and the append region.
  void expectUnlocked(DbfTable& t) {
    EXPECT_FALSE(t.locked);
    EXPECT_EQ(t.lockDepth, 0);
    platform::DosFile other;
    ASSERT_EQ(other.open(name + ".DBF", platform::kOpenReadWriteDenyNone), 0);
    EXPECT_EQ(other.lock(0, 8), 0);
    EXPECT_EQ(other.lock(dbf::kLockBase, dbf::kLockBase - 1), 0);
  }

  dbftest::TempDir dir;
  std::string name;
  std::string pristine;
};

TEST_F(DbfFailedWriteTest, EveryWriteFailingAtEveryOperationIsTakenBack) {
  struct Case {
    const char* what;
    std::function<void(DbfTable&)> prepare, write;
  };
  const Case cases[] = {
      {"a rewrite", [](DbfTable& t) { t.goTo(3), t.putField("NAME", "CHANGED"); },
       [](DbfTable& t) { t.writeRecordAt(3); }},
      {"an append", [](DbfTable& t) { t.goTo(2), t.blankRecord(), t.putField("NAME", "NEW"); },
       [](DbfTable& t) { t.appendRecord(); }},
      {"a deletion mark", [](DbfTable& t) { t.goTo(4); }, [](DbfTable& t) { t.deleteRecord(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string after;
    {
      dbftest::writeBytes(name + ".DBF", pristine);
      Recording<DbfTable> t(name);
      t.open();
      c.prepare(t);
      c.write(t);
      t.close();
      after = dbftest::readBytes(name + ".DBF");
    }
    for (int k = 1;; ++k) {
      ASSERT_LT(k, 20);
      dbftest::writeBytes(name + ".DBF", pristine);
      Recording<DbfTable> t(name);
      t.open();
      c.prepare(t);
      const std::vector<uint8_t> buffer = t.recordBuffer;
      const int32_t recNo = t.recNo;
      const bool deleted = t.deleted;
      hooks::failOperation(k);
      c.write(t);
      const bool fired = hooks::faultFired();
      hooks::clearWriteFaults();
      if (!fired) {
        t.close();
        EXPECT_EQ(dbftest::readBytes(name + ".DBF"), after);
        break;
      }
      SCOPED_TRACE("operation " + std::to_string(k));
      EXPECT_TRUE(t.writeFailed);
      ASSERT_FALSE(t.reports.empty());
      EXPECT_EQ(t.reports.back().first, 101);
      EXPECT_EQ(dbftest::readBytes(name + ".DBF"), pristine);
      EXPECT_EQ(t.recordCount, 4);
      EXPECT_EQ(t.recNo, recNo);
      EXPECT_EQ(t.deleted, deleted);
      EXPECT_TRUE(t.recordBuffer == buffer) << "the buffer is as the caller left it";
      expectUnlocked(t);
      c.write(t);  // the second try
      EXPECT_FALSE(t.writeFailed);
      t.close();
      EXPECT_EQ(dbftest::readBytes(name + ".DBF"), after);
    }
  }
}

TEST_F(DbfFailedWriteTest, AFullDiskIsFoundBeforeAnAppendChangesAByte) {
  Recording<DbfTable> t(name);
  t.open();
  t.goTo(1);
  hooks::limitDiskSpace(0);
  t.appendRecord();
  EXPECT_EQ(hooks::operationsSeen(), 1) << "the reservation failed; nothing was written";
  hooks::clearWriteFaults();
  EXPECT_TRUE(t.writeFailed);
  EXPECT_EQ(t.reports, (std::vector<std::pair<int, int>>{{101, dbf::kInfoWriteAtEnd}}));
  EXPECT_EQ(dbftest::readBytes(name + ".DBF"), pristine);
}

}  // namespace
