// Sharing: two handles on one index file act as two programs. Searches see the other's changes; an
// update works only on pages read under the header-page lock; a held lock refuses an update; two
// processes updating at once, the root moving up and down a level meanwhile, leave every entry in a
// sound tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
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

// A handle whose reads of one page see it torn, as a read overlapping another program's write of it does:
// the key count already new, the slot it counts still empty.
class TornReads : public NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void readBlock(int64_t offset, void* buffer, int64_t count) override {
    NdxIndex::readBlock(offset, buffer, count);
    if (offset != tornOffset || count != 512 || tornReadsLeft == 0) return;
    --tornReadsLeft;
    auto* page = static_cast<uint8_t*>(buffer);
    ++page[0];  // one key more than the page holds: its record number reads 0
    readsUnderLock += locked;
  }
  int64_t tornOffset = -1;
  int tornReadsLeft = 0;
  int readsUnderLock = 0;
};

TEST_F(NdxSharedTest, APageReadWhileAnotherProgramWritesItIsReadAgain) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {4, 4});
  NdxIndex writer(name);
  for (int r = 1; r <= 3; ++r) writer.updateKey(r, "K" + std::to_string(r), true);  // one leaf: page 1

  // Torn once or twice: the unlocked reads again see it whole. Torn three times: the read under the
  // header-page lock does (an update holds that lock for all its writes).
  for (int torn : {1, 2, 3}) {
    TornReads reader(name);
    reader.tornOffset = 512;
    reader.tornReadsLeft = torn;
    EXPECT_EQ(reader.find("K2"), 2) << torn;
    EXPECT_EQ(reader.tornReadsLeft, 0) << torn;
    EXPECT_FALSE(reader.locked) << torn;
  }

  // A page that stays wrong under the lock is damaged in the file.
  TornReads reader(name);
  reader.tornOffset = 512;
  reader.tornReadsLeft = 4;
  try {
    reader.find("K2");
    ADD_FAILURE() << "a damaged page was taken";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), dbf::kErrDamagedNdx);
  }
  EXPECT_EQ(reader.readsUnderLock, 1);
  EXPECT_FALSE(reader.locked);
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

// The root page, read under the header-page lock (no update is half done then); `handedOver` is set
// when the root before, `previousRoot`, has left the tree since: a root leaves only when it hands the
// root over to its only child, and is emptied after that.
int32_t lockedRoot(NdxIndex& index, int32_t previousRoot, bool& handedOver) {
  while (index.lock(0, 512) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  int32_t root = index.rootPage();
  std::array<uint8_t, dbf::kNodeBufferSize> page{};
  if (previousRoot != 0 && root != previousRoot && index.readNodePage(previousRoot, page)) {
    handedOver = std::all_of(page.begin(), page.begin() + 512, [](uint8_t b) { return b == 0; });
  }
  index.unlock();
  return root;
}

// The two processes meet between their phases: each writes a byte to the other and waits for one.
struct Meeting {
  int send;
  int receive;
  void meet() const {
    char byte = 1;
    if (write(send, &byte, 1) != 1 || read(receive, &byte, 1) != 1)
      throw std::runtime_error("the other process is gone");
  }
};

// One program's work on the shared index. First it keeps `churn` records (first, first + 1, ...) moving,
// in turns scattered over the key range and gathered on one key, so that leaves empty, nodes are mended
// and the root moves down a level and up again, while the other program does the same: at least 600
// moves, and on until it has seen the root move down (at most 20,000). Once both are done, it inserts
// keys <prefix>0..<count - 1> as records behind them. Answers how often it found that the root had moved
// down since its previous move.
int shareWork(const std::string& name, const std::string& prefix, int32_t first, int churn, int count,
              const Meeting& meeting) {
  NdxIndex index(name);
  index.setFlushMode(dbf::kFlushNever);
  std::mt19937 random(static_cast<unsigned>(first));
  int lowered = 0;
  int32_t root = 0;
  for (int i = 0; i < churn; ++i) retried([&] { index.updateKey(first + i, prefix + "M" + std::to_string(i), true); });
  for (int move = 0; move < 20000 && (move < 600 || lowered == 0); ++move) {
    int32_t rec = first + move % churn;
    bool gather = move / (2 * churn) % 2 != 0;
    std::string scattered = std::string(1, static_cast<char>('A' + random() % 26)) + prefix + std::to_string(move);
    std::string key = gather ? "M" : scattered;
    retried([&] { index.updateKey(rec, key, false); });
    bool handedOver = false;
    root = lockedRoot(index, root, handedOver);
    if (handedOver) ++lowered;
  }
  meeting.meet();
  for (int i = 0; i < count; ++i)
    retried([&] { index.updateKey(first + churn + i, prefix + std::to_string(i), true); });
  return lowered;
}

TEST_F(NdxSharedTest, TwoProcessesUpdatingAtOnceKeepEveryEntry) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SHARED", {6, 4});
  const int childChurn = 8;
  const int parentChurn = 8;
  const int count = 250;
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      status = shareWork(name, "C", 1000, childChurn, count, {toParent[1], toChild[0]}) > 0 ? 0 : 2;
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  int lowered = 0;
  EXPECT_NO_THROW(lowered = shareWork(name, "P", 1, parentChurn, count, {toChild[1], toParent[0]}));
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1);
  EXPECT_TRUE(lowered > 0 || WEXITSTATUS(status) == 0) << "the root never moved down a level";

  NdxIndex index(name);
  EXPECT_EQ(ndxtest::walk(index).size(), static_cast<size_t>(childChurn + parentChurn + 2 * count));
  EXPECT_EQ(index.find("C17"), 1000 + childChurn + 17);
  EXPECT_EQ(index.find("P201"), 1 + parentChurn + 201);
  expectSound(index);
  ndxtest::ReaderWalk reader = ndxtest::readerWalk(name + ".NDX");
  EXPECT_FALSE(reader.stopped);
  EXPECT_EQ(reader.entries, ndxtest::walk(index));
}

}  // namespace
