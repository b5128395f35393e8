// Memo saves that fail at any write leave the memo file byte for byte as it was and the lines in memory
// untouched; saves made as part of a record's update (placements) keep the memo a record names until
// the record's write is known to have succeeded or failed.
#include <gtest/gtest.h>

#include <functional>

#include "base/runtime_error.h"
#include "memo_test_support.h"
#include "platform/write_faults.h"

using namespace memotest;
namespace hooks = platform::testing_hooks;

namespace {

// Table version bytes: 0x83 selects the dBASE III memo layout and 0x8B the dBASE IV one.
constexpr uint8_t kIII = 0x83;
constexpr uint8_t kIV = 0x8B;

// Each line is 67 characters for a one-digit number and 68 for a two-digit one, below the wrap
// width of 70. With CR LF, 10 lines store as 690 bytes and 20 as 1390.
std::vector<std::string> linesOfSize(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i) + " " + std::string(60, 'm'));
  return lines;
}

// Runs each test once per layout.
class FailedSaveTest : public ::testing::TestWithParam<uint8_t> {
 protected:
  // Faults are set through free functions, not on the memo, so one still armed when a test ends
  // early would hit the next test.
  void TearDown() override { hooks::clearWriteFaults(); }

  // Block 1 a one-block memo, 2-4 a three-block memo; dBASE IV: then a free run of 4 blocks at 5.
  std::string pristineFile() const {
    // 1200 bytes take 1200 / 512 + 1 = 3 blocks, so the file ends at block 5, which the header
    // names as next.
    uint8_t v = GetParam();
    if (v == kIII) return headerBlock(5) + memo3("one\r\n") + memo3(std::string(1200, 'a'));
    // The run's first block holds next = 9, the end of the file, and length 4. The 1536 filler
    // bytes are its other three blocks, 6 to 8.
    return headerBlock(5) + memo4("one\r\n") + memo4(std::string(1200, 'a')) + freeRun(9, 4) + std::string(1536, 'f');
  }
};

TEST_P(FailedSaveTest, ASaveFailingAtAnyOperationLeavesTheFileAndTheLinesAsTheyWere) {
  struct Case {
    const char* what;
    int32_t block;
    int lines;
  };
  // Stored sizes are 207, 1390 and 276 bytes: one block, three blocks and one block. Only the
  // second outgrows the memo it replaces.
  const Case cases[] = {
      {"a new memo", 0, 3},
      {"a memo that grows out of its blocks", 1, 20},
      {"a memo that fits its blocks", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbftest::TempDir dir;
    const std::string before = pristineFile();
    writeFile(dir.file("T.DBT"), before);
    std::string after;
    int32_t answer = 0;
    {
      // A save without faults gives the block number and file bytes that the later tries must
      // match. The scope ends this memo before the loop rewrites the file.
      auto memo = openMemo(dir.file("T"), GetParam());
      setLines(*memo, linesOfSize(c.lines));
      answer = memo->saveMemo(c.block);
      after = readFile(dir.file("T.DBT"));
    }
    // Fails the first operation, then the second, and so on, from a fresh file each time. Once k
    // exceeds the number of operations in the save, no fault fires and the loop ends; the limit of
    // 50 stops a save that never gets there.
    for (int k = 1;; ++k) {
      ASSERT_LT(k, 50);
      writeFile(dir.file("T.DBT"), before);
      auto memo = openMemo(dir.file("T"), GetParam());
      setLines(*memo, linesOfSize(c.lines));
      const auto lines = linesOf(*memo);
      hooks::failOperation(k);
      int code = 0;
      int32_t got = -1;
      try {
        got = memo->saveMemo(c.block);
      } catch (const dbf::RuntimeError& e) {
        code = e.code();
      }
      // Read before the faults are cleared; clearing must precede the second try, which has to run
      // without them.
      const bool fired = hooks::faultFired();
      hooks::clearWriteFaults();
      if (!fired) {
        EXPECT_EQ(got, answer);
        EXPECT_TRUE(readFile(dir.file("T.DBT")) == after);
        break;
      }
      EXPECT_NE(code, 0) << "operation " << k;
      EXPECT_TRUE(readFile(dir.file("T.DBT")) == before) << "operation " << k;
      EXPECT_EQ(linesOf(*memo), lines);
      EXPECT_FALSE(memo->locked);
      // The same object saves again without reloading its lines, so state left over from the
      // failure would show in the block number or the bytes.
      EXPECT_EQ(memo->saveMemo(c.block), answer) << "the second try";
      EXPECT_TRUE(readFile(dir.file("T.DBT")) == after);
    }
  }
}

TEST_P(FailedSaveTest, AnErrorThatReturnsStopsTheSaveAndSaysSo) {
  dbftest::TempDir dir;
  const std::string before = pristineFile();
  writeFile(dir.file("T.DBT"), before);
  auto memo = GetParam() == kIII ? std::unique_ptr<dbf::DbtMemo>(new Recording<dbf::Dbase3Memo>(dir.file("T")))
                                 : std::unique_ptr<dbf::DbtMemo>(new Recording<dbf::Dbase4Memo>(dir.file("T")));
  memo->openMemo();
  setLines(*memo, linesOfSize(40));  // more than the free run holds: the memo goes to the end
  hooks::limitDiskSpace(0);
  // Nothing is thrown here, so the caller learns of the failure from writeFailed and the unchanged
  // block number.
  EXPECT_EQ(memo->saveMemo(1), 1) << "the field keeps naming the old memo";
  hooks::clearWriteFaults();
  EXPECT_TRUE(memo->writeFailed);
  EXPECT_TRUE(readFile(dir.file("T.DBT")) == before);
  // 40 lines store as 2790 bytes, six blocks. The free run has four, so both layouts append at
  // their end: block 5 or 9.
  EXPECT_EQ(memo->saveMemo(1), GetParam() == kIII ? 5 : 9) << "room again";
  EXPECT_FALSE(memo->writeFailed);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, FailedSaveTest, ::testing::Values(kIII, kIV),
                         [](const auto& info) { return info.param == kIII ? "dBaseIII" : "dBaseIV"; });

TEST(MemoPlacementForARecord, DbaseIVKeepsTheOldMemoUntilTheRecordsWriteIsKnown) {
  dbftest::TempDir dir;
  std::string file = headerBlock(3) + memo4("old text\r\n") + memo4("other\r\n");
  writeFile(dir.file("T.DBT"), file);
  auto memo = openMemo(dir.file("T"), kIV);
  setLines(*memo, {"new text"});

  // Unlike saveMemo, which frees the old run first and could reuse block 1, placeMemo leaves it
  // alone.
  dbf::DbtMemo::Placement placed = memo->placeMemo(1);
  EXPECT_EQ(placed.newBlock, 3) << "not over the memo the record still names";
  std::string now = readFile(dir.file("T.DBT"));
  EXPECT_EQ(rawMemoText(now, kIV, 1), "old text\r\n");
  EXPECT_EQ(rawMemoText(now, kIV, 3), "new text\r\n");
  memo->takeBackPlacement(placed);  // the record's write failed: the new memo goes
  now = readFile(dir.file("T.DBT"));
  EXPECT_EQ(rawMemoText(now, kIV, 1), "old text\r\n");
  EXPECT_EQ(get32(now, 0), 3u) << "block 3 is the head of the free chain";

  placed = memo->placeMemo(1);
  EXPECT_EQ(placed.newBlock, 3) << "the run freed is taken first";
  memo->completePlacement(placed);  // the record names block 3 now: the old memo goes
  now = readFile(dir.file("T.DBT"));
  EXPECT_EQ(rawMemoText(now, kIV, 3), "new text\r\n");
  EXPECT_EQ(rawMemoText(now, kIV, 2), "other\r\n");
  EXPECT_EQ(get32(now, 0), 1u) << "block 1 is free";
  // Bytes 4 to 7 of a free run's first block hold its length, here one block.
  EXPECT_EQ(get32(now, 512 + 4), 1u);
}

TEST(MemoPlacementForARecord, DbaseIIIPutsAMemoWrittenInPlaceBackAndCutsOffOneAppended) {
  dbftest::TempDir dir;
  std::string file = headerBlock(3) + memo3("old text\r\n") + memo3("other\r\n");
  writeFile(dir.file("T.DBT"), file);
  auto memo = openMemo(dir.file("T"), kIII);

  setLines(*memo, {"new"});
  dbf::DbtMemo::Placement placed = memo->placeMemo(1);
  EXPECT_EQ(placed.newBlock, 1) << "in place: the layout has no free list";
  EXPECT_EQ(rawMemoText(readFile(dir.file("T.DBT")), kIII, 1), "new\r\n");
  // The old text is longer than the new, so restoring the file needs the overwritten bytes back.
  memo->takeBackPlacement(placed);
  EXPECT_TRUE(readFile(dir.file("T.DBT")) == file);

  setLines(*memo, linesOfSize(10));
  placed = memo->placeMemo(1);
  EXPECT_EQ(placed.newBlock, 3) << "too long for its block: appended";
  memo->takeBackPlacement(placed);
  EXPECT_TRUE(readFile(dir.file("T.DBT")) == file) << "cut off again, the header's next block back";

  // Both placements need two blocks, the first at 3 and the other at 5. Cutting the file at block
  // 3 would lose the later memo, so the header must stay at 5 + 2 = 7.
  placed = memo->placeMemo(1);
  dbf::DbtMemo::Placement other = memo->placeMemo(2);  // another save appends behind it meanwhile
  memo->takeBackPlacement(placed);
  std::string now = readFile(dir.file("T.DBT"));
  EXPECT_EQ(rawMemoText(now, kIII, other.newBlock), linesAsStored(*memo)) << "the later memo is kept";
  EXPECT_EQ(get32(now, 0), static_cast<uint32_t>(other.newBlock + other.blocks));
}

}  // namespace
