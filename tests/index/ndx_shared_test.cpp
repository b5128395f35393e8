// Sharing: two handles on one index file act as two programs. Searches see the other's changes; an
// update works only on pages read under the header-page lock; a held lock refuses an update; two
// processes updating at once, the root moving up and down a level meanwhile, leave every entry in a
// sound tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <random>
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

// Runs an update; a refused lock is tried again, as a user would.
template <typename Update>
void retried(Update update) {
  for (int attempt = 0;; ++attempt) {
    try {
      update();
      return;
    } catch (const dbf::RuntimeError& e) {
      if (e.code() != 5 || attempt > 1000) throw;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// The levels of the tree, counted down its first entries under the header-page lock, as no update is
// half done then.
int lockedDepth(NdxIndex& index) {
  while (index.lock(0, 512) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  int depth = 0;
  std::array<uint8_t, dbf::kNodeBufferSize> page{};
  for (int32_t pageNo = index.rootPage(); pageNo != 0 && index.readNodePage(pageNo, page);
       pageNo = dbf::ndx::get32(page.data() + dbf::ndx::kEntriesOffset))
    ++depth;
  index.unlock();
  return depth;
}

// One program's work on the shared index: first it keeps `churn` records (first, first + 1, ...) moving
// among a few keys, so that leaves empty, nodes are mended and the root moves up and down a level while
// the other program works too; then it inserts keys <prefix>0..<count - 1> as records behind them.
// Answers how often it found the tree one or more levels lower than after its previous update.
int shareWork(const std::string& name, const std::string& prefix, int32_t first, int churn, int count) {
  NdxIndex index(name);
  index.setFlushMode(dbf::kFlushNever);
  std::mt19937 random(static_cast<unsigned>(first));
  int lowered = 0;
  int depth = 0;
  for (int i = 0; i < churn; ++i) retried([&] { index.updateKey(first + i, prefix + "M" + std::to_string(i), true); });
  for (int round = 0; round < 600; ++round) {
    int32_t rec = first + static_cast<int32_t>(random() % churn);
    std::string key = std::string(1, static_cast<char>('A' + random() % 6)) + prefix + std::to_string(random() % 4);
    retried([&] { index.updateKey(rec, key, false); });
    int now = lockedDepth(index);
    if (now < depth) ++lowered;
    depth = now;
  }
  for (int i = 0; i < count; ++i) retried([&] { index.updateKey(first + churn + i, prefix + std::to_string(i), true); });
  return lowered;
}

TEST_F(NdxSharedTest, TwoProcessesUpdatingAtOnceKeepEveryEntry) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {6, 4});
  const int churn = 6;
  const int count = 250;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      status = shareWork(name, "C", 1000, churn, count) > 0 ? 0 : 2;
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  int lowered = shareWork(name, "P", 1, churn, count);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1);
  EXPECT_TRUE(lowered > 0 || WEXITSTATUS(status) == 0) << "the root never moved down a level";

  NdxIndex index(name);
  EXPECT_EQ(ndxtest::walk(index).size(), 2u * (churn + count));
  EXPECT_EQ(index.find("C17"), 1000 + churn + 17);
  EXPECT_EQ(index.find("P201"), 1 + churn + 201);
  expectSound(index);
  ndxtest::ReaderWalk reader = ndxtest::readerWalk(name + ".NDX");
  EXPECT_FALSE(reader.stopped);
  EXPECT_EQ(reader.entries, ndxtest::walk(index));
}

}  // namespace
