// Sharing: two handles on one index file act as two programs. Searches see the other's changes; an
// update works only on pages read under the header-page lock; a held lock refuses an update; two
// processes updating at once leave every entry in a sound tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "ndx_test_support.h"

namespace {

using dbf::NdxIndex;
using ndxtest::pad;

class NdxSharedTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }

  static void expectSound(NdxIndex& index) {
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
  }

  dbftest::TempDir dir;
};

TEST_F(NdxSharedTest, SearchStartsFromARootAnotherProgramChanged) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {4, 4});
  NdxIndex reader(name);
  NdxIndex writer(name);
  ASSERT_TRUE(reader.shared);
  reader.skipKey(dbf::kSkipFirst);
  for (int r = 1; r <= 30; ++r) writer.updateKey(r, "K" + std::to_string(r), true);  // new roots
  EXPECT_EQ(reader.find("K17"), 17);
  EXPECT_EQ(ndxtest::walk(reader).size(), 30u);
}

TEST_F(NdxSharedTest, UpdateDoesNotWriteBackPagesReadBeforeItsLock) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {4, 4});
  NdxIndex mine(name);
  NdxIndex other(name);
  for (int r = 1; r <= 3; ++r) mine.updateKey(r, std::string(1, static_cast<char>('A' + r)), true);
  ASSERT_EQ(mine.find("C"), 2);  // positioned on record 2: its leaf is on the path

  for (int r = 10; r <= 14; ++r) other.updateKey(r, "C" + std::to_string(r), true);  // that leaf splits

  mine.updateKey(2, "Z", false);  // the path from before is stale; the update must search again
  NdxIndex fresh(name);
  auto entries = ndxtest::walk(fresh);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries.back(), std::make_pair(pad("Z", 4), 2));
  EXPECT_EQ(fresh.find("C13"), 13);
  expectSound(fresh);
}

TEST_F(NdxSharedTest, HeldHeaderLockRefusesAnUpdate) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {4, 4});
  NdxIndex holder(name);
  NdxIndex index(name);
  index.updateKey(1, "A", true);
  auto before = ndxtest::readFile(name + ".NDX");
  ASSERT_EQ(holder.lock(0, 512), 0);
  try {
    index.updateKey(2, "B", true);
    ADD_FAILURE() << "updated under another program's lock";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.info(), 5103);
  }
  EXPECT_EQ(ndxtest::readFile(name + ".NDX"), before);
  holder.unlock();
  index.updateKey(2, "B", true);
  EXPECT_EQ(ndxtest::walk(index).size(), 2u);
}

// Inserts keys <prefix>1..<count> as records first..; a refused lock is tried again, as a user would.
void insertMany(const std::string& name, const std::string& prefix, int32_t first, int count) {
  NdxIndex index(name);
  index.setFlushMode(dbf::kFlushNever);
  for (int i = 0; i < count; ++i) {
    for (int attempt = 0;; ++attempt) {
      try {
        index.updateKey(first + i, prefix + std::to_string(i), true);
        break;
      } catch (const dbf::RuntimeError& e) {
        if (e.code() != 5 || attempt > 1000) throw;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
}

TEST_F(NdxSharedTest, TwoProcessesUpdatingAtOnceKeepEveryEntry) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {6, 4});
  const int count = 250;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      insertMany(name, "C", 1000, count);
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  insertMany(name, "P", 1, count);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  NdxIndex index(name);
  EXPECT_EQ(ndxtest::walk(index).size(), 2u * count);
  EXPECT_EQ(index.find("C17"), 1017);
  EXPECT_EQ(index.find("P201"), 202);
  expectSound(index);
}

}  // namespace
