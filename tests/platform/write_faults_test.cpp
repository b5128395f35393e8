// Room set aside without changing a file's size, and the write faults tests use to fail the file layer
// at a chosen operation or when a space budget runs out.
#include "platform/write_faults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos_file.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
namespace hooks = platform::testing_hooks;

class WriteFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(file.create(dir.file("f.dat"), kOpenReadWriteDenyNone), 0); }
  // The faults are armed through free functions, not on `file`, so they are cleared here, which
  // also covers a test that a failed ASSERT ended early.
  void TearDown() override { hooks::clearWriteFaults(); }

  uint64_t size() {
    uint64_t bytes = 0;
    file.size(bytes);
    return bytes;
  }
  int write(uint64_t offset, const std::string& bytes, size_t& put) {
    return file.writeAt(offset, bytes.data(), bytes.size(), put);
  }
  // Cut to the bytes really read, so comparing the result with a text checks the file's end too:
  // asking for 8 of a 6-byte file gives 6.
  std::string read(uint64_t offset, size_t count) {
    std::string bytes(count, '\0');
    size_t got = 0;
    file.readAt(offset, bytes.data(), count, got);
    return bytes.substr(0, got);
  }

  dbftest::TempDir dir;
  DosFile file;
};

TEST_F(WriteFaultsTest, ReservedRoomKeepsTheSizeAndTakesDiskBlocks) {
  ASSERT_EQ(file.reserve(0, 64 * 1024), 0);
  EXPECT_EQ(size(), 0u);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("f.dat").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so 64 KiB needs at least 128 of them.
  EXPECT_GE(st.st_blocks * 512, 64 * 1024) << "the room is taken on the disk";
}

TEST_F(WriteFaultsTest, TheChosenOperationFailsOnceAndAWriteLeavesHalfItsBytes) {
  size_t put = 0;
  // Counting starts at 1 from this call: "abcd" is operation 1, "efgh" is 2 and leaves only "ef",
  // the retry is 3. The read in between is not counted.
  hooks::failOperation(2);
  EXPECT_EQ(write(0, "abcd", put), 0);
  EXPECT_EQ(write(4, "efgh", put), kDosWriteFault);
  EXPECT_EQ(put, 2u);
  EXPECT_TRUE(hooks::faultFired());
  EXPECT_EQ(read(0, 8), "abcdef") << "half the failing write reached the file";
  EXPECT_EQ(write(4, "efgh", put), 0) << "once only";
  EXPECT_EQ(hooks::operationsSeen(), 3);
}

TEST_F(WriteFaultsTest, EveryKindOfOperationCountsAndFailsWithItsCode) {
  struct Case {
    unsigned kind;
    int which;  // of the four operations below
    int code;
  };
  for (Case c : {Case{hooks::kFaultWrite, 0, kDosWriteFault}, Case{hooks::kFaultCommit, 1, 2},
                 Case{hooks::kFaultTruncate, 2, kDosWriteFault}, Case{hooks::kFaultReserve, 3, kDosWriteFault}}) {
    SCOPED_TRACE(c.kind);
    // Arming again restarts the count, so each round expects to see exactly one operation.
    hooks::failOperation(1, false, c.kind);
    size_t put = 0;
    // A braced list is evaluated left to right, so the four operations run in the order that
    // `which` indexes.
    int results[] = {write(0, "xy", put), file.commit(), file.truncate(1), file.reserve(0, 4096)};
    int failures = 0;
    for (int r : results) failures += r != 0;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(hooks::operationsSeen(), 1) << "only the chosen kind counts";
    EXPECT_EQ(results[c.which], c.code);
  }
}

TEST_F(WriteFaultsTest, OnwardEveryLaterOperationFails) {
  size_t put = 0;
  hooks::failOperation(1, true);
  EXPECT_NE(write(0, "ab", put), 0);
  EXPECT_NE(write(0, "ab", put), 0);
  EXPECT_NE(file.truncate(0), 0);
}

TEST_F(WriteFaultsTest, ABudgetFillsLikeADiskAndTruncationGivesRoomBack) {
  size_t put = 0;
  ASSERT_EQ(write(0, std::string(100, 'a'), put), 0);
  // The budget covers growth from here on. Reserving 30 of the 50 leaves 20, and writing into the
  // reserved room costs nothing more. Of the 40 bytes at 130 only 20 fit, which ends the file at
  // 150 with nothing left. Cutting it to 120 gives back 30, just enough for the last write.
  hooks::limitDiskSpace(50);
  EXPECT_EQ(write(0, std::string(100, 'b'), put), 0) << "overwriting takes no room";
  EXPECT_EQ(file.reserve(100, 30), 0);
  EXPECT_EQ(size(), 100u);
  EXPECT_EQ(write(100, std::string(30, 'c'), put), 0) << "the reserved room";
  EXPECT_EQ(write(130, std::string(40, 'd'), put), kDosWriteFault);
  EXPECT_EQ(put, 20u) << "what still fits is written";
  EXPECT_EQ(size(), 150u);
  EXPECT_EQ(file.reserve(150, 1), kDosWriteFault);
  ASSERT_EQ(file.truncate(120), 0);
  EXPECT_EQ(write(120, std::string(30, 'e'), put), 0) << "the room cut off is free again";
  EXPECT_TRUE(hooks::faultFired());
}

}  // namespace
