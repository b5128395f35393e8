// Files committed side by side answer as committing them in turn would, a failure stopping the rest.
#include "platform/commit_together.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/write_faults.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
namespace hooks = platform::testing_hooks;

class CommitTogetherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) {
      files.push_back(std::make_unique<DosFile>());
      ASSERT_EQ(files.back()->create(dir.file("f" + std::to_string(i)), kOpenReadWriteDenyNone), 0);
      size_t put = 0;
      ASSERT_EQ(files.back()->writeAt(0, "data", 4, put), 0);
    }
  }
  // The faults are set through free functions and outlive the fixture, so they are cleared here,
  // where a failed assertion cannot skip it.
  void TearDown() override { hooks::clearWriteFaults(); }
  std::vector<DosFile*> all() {
    std::vector<DosFile*> out;
    for (auto& f : files) out.push_back(f.get());
    return out;
  }

  // Members are destroyed in reverse order, so the files go before the directory that holds them.
  dbftest::TempDir dir;
  std::vector<std::unique_ptr<DosFile>> files;
};

TEST_F(CommitTogetherTest, EveryFileIsCommittedAndTheWorkersServeAgain) {
  // One round would not show that the workers take up work again after finishing a batch.
  for (int round = 0; round < 50; ++round) {
    std::vector<int> results = commitTogether(all());
    ASSERT_EQ(results, std::vector<int>(5, kDosOk)) << "round " << round;
  }
  EXPECT_EQ(commitTogether({files[0].get()}), std::vector<int>{kDosOk});
  EXPECT_TRUE(commitTogether({}).empty());
}

TEST_F(CommitTogetherTest, AFailureStopsTheFilesAfterItAsCommittingInTurnWould) {
  struct Case {
    int failingCommit;  // 1-based, as the fault hook counts
    std::vector<int> expected;
  };
  // The results keep the order of the files. When the third commit fails, the first two are
  // kDosOk, the third has its own error and the last two are kNotCommitted.
  const Case cases[] = {
      {1, {2, kNotCommitted, kNotCommitted, kNotCommitted, kNotCommitted}},
      {3, {kDosOk, kDosOk, 2, kNotCommitted, kNotCommitted}},
      {5, {kDosOk, kDosOk, kDosOk, kDosOk, 2}},
  };
  for (const Case& c : cases) {
    hooks::failOperation(c.failingCommit, false, hooks::kFaultCommit);
    EXPECT_EQ(commitTogether(all()), c.expected) << "commit " << c.failingCommit << " fails";
    // The count starts afresh with each failOperation, so the second case sees 3 and not 1 + 3.
    EXPECT_EQ(hooks::operationsSeen(), c.failingCommit) << "no commit is tried after the failure";
  }
  files[2]->close();
  // With the hook cleared, the closed file itself is the only cause of failure left.
  hooks::clearWriteFaults();
  EXPECT_EQ(commitTogether(all()), (std::vector<int>{kDosOk, kDosOk, kDosFileNotOpen, kNotCommitted, kNotCommitted}));
}

}  // namespace
