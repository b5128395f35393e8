// FoxPro's memo files: memos read by their big-endian block headers, damaged files refused with what is
// wrong, and saves as FoxPro makes them (in place while the text fits its blocks, else at the header's
// next free block, the header moved past it).
#include <gtest/gtest.h>

#include "memo/fpt_memo.h"
#include "memo_test_support.h"
#include "support/temp_dir.h"

using namespace memotest;

namespace {

void putBe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
uint32_t getBe32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

std::string fptHeader(uint32_t next, uint16_t blockSize) {
  std::string h(512, '\0');
  putBe32(h, 0, next);
  h[6] = static_cast<char>(blockSize >> 8);
  h[7] = static_cast<char>(blockSize);
  return h;
}

// A memo of whole blocks: type, length, text, zeros.
std::string fptMemo(const std::string& text, int blockSize = 64, uint32_t length = UINT32_MAX) {
  std::string b(8, '\0');
  putBe32(b, 0, 1);
  putBe32(b, 4, length == UINT32_MAX ? static_cast<uint32_t>(text.size()) : length);
  b += text;
  b.resize((b.size() + blockSize - 1) / blockSize * blockSize, '\0');
  return b;
}

// What another reader reads at `block`: the length the block header gives.
std::string storedMemo(const std::string& file, int blockSize, uint32_t block) {
  const size_t at = static_cast<size_t>(block) * blockSize;
  return file.substr(at + 8, getBe32(file, at + 4));
}

std::vector<std::string> textsOf(dbf::DbtMemo& memo) {
  std::vector<std::string> out;
  for (int i = 0; i < memo.lineCount(); ++i) out.push_back(memo.getLine(i));
  return out;
}

TEST(FptMemo, ReadsMemosByTheirBlockHeaders) {
  dbftest::TempDir dir;
  // Block size 64: the header takes blocks 0-7; memos at 8 and 9, the second with a 0x8D and no line end.
  writeFile(dir.file("T.FPT"), fptHeader(10, 64) + fptMemo("first\r\nsecond") + fptMemo("caf\x8D"));
  Recording<dbf::FptMemo> memo(dir.file("T"));
  memo.openMemo();
  EXPECT_EQ(memo.blockSize, 64);
  memo.loadMemo(8);
  EXPECT_EQ(textsOf(memo), (std::vector<std::string>{"first", "second"}));
  memo.loadMemo(9);
  EXPECT_EQ(textsOf(memo), (std::vector<std::string>{"caf\x8D"}));
  EXPECT_TRUE(memo.codes.empty());
}

TEST(FptMemo, DamagedFilesAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* name;
    std::string file;
    int32_t block;
    const char* detail;
  };
  const std::string header = fptHeader(9, 64);
  const Case cases[] = {
      {"block size 0", fptHeader(9, 0) + fptMemo("abc"), 8, "block size of 0 bytes"},
      {"block size 8", fptHeader(9, 8) + fptMemo("abc"), 64, "block size of 8 bytes"},
      {"a block past the end", header + fptMemo("abc"), 20, "memo block 20 lies beyond the end of the file"},
      {"a block inside the header", header + fptMemo("abc"), 3, "memo block 3 lies inside the file's header"},
      {"a length past the file", header + fptMemo("abc", 64, 1000), 8, "is 1000 bytes long, past the end"},
      {"a length of 4 GB", header + fptMemo("abc", 64, 0xFFFFFFF0), 8, "past the end of the file"},
      {"a block cut short", header + std::string("\0\0\0\x01", 4), 8, "memo block 8 is cut off by the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbftest::TempDir dir;
    writeFile(dir.file("T.FPT"), c.file);
    Recording<dbf::FptMemo> memo(dir.file("T"));
    memo.openMemo();
    memo.loadMemo(c.block);
    EXPECT_EQ(memo.lineCount(), 0);
    ASSERT_FALSE(memo.codes.empty());
    EXPECT_EQ(memo.codes.back(), 1011);
    EXPECT_EQ(memo.infos.back(), 6199);
    EXPECT_NE(memo.details.back().find(c.detail), std::string::npos) << memo.details.back();
  }
}

TEST(FptMemo, AFileWithADamagedBlockSizeIsNeverWritten) {
  dbftest::TempDir dir;
  const std::string file = fptHeader(9, 0) + fptMemo("abc");
  writeFile(dir.file("T.FPT"), file);
  Recording<dbf::FptMemo> memo(dir.file("T"));
  memo.openMemo();
  setLines(memo, {"new"});
  EXPECT_EQ(memo.saveMemo(8), 8);
  EXPECT_TRUE(memo.writeFailed);
  memo.close();
  EXPECT_EQ(readFile(dir.file("T.FPT")), file);
}

TEST(FptMemo, SavesInPlaceWhileTheTextFitsElseAtTheNextFreeBlock) {
  dbftest::TempDir dir;
  writeFile(dir.file("T.FPT"), fptHeader(10, 64) + fptMemo("first memo") + fptMemo("second"));
  auto memo = openMemo(dir.file("T"), 0xF5);
  setLines(*memo, {"shorter", "two"});  // 12 bytes + 8: fits block 8
  EXPECT_EQ(memo->saveMemo(8), 8);
  std::string file = readFile(dir.file("T.FPT"));
  EXPECT_EQ(storedMemo(file, 64, 8), "shorter\r\ntwo");  // no line end after the last paragraph
  EXPECT_EQ(getBe32(file, 0), 10u);
  EXPECT_EQ(storedMemo(file, 64, 9), "second");

  setLines(*memo, {std::string(100, 'x')});  // 108 bytes: two blocks, at the next free block
  EXPECT_EQ(memo->saveMemo(8), 10);
  file = readFile(dir.file("T.FPT"));
  EXPECT_EQ(getBe32(file, 0), 12u);
  EXPECT_EQ(getBe32(file, 640), 1u);  // a text memo
  EXPECT_EQ(storedMemo(file, 64, 10), std::string(100, 'x'));
  EXPECT_EQ(file.size(), 12u * 64);
  memo->loadMemo(10);
  EXPECT_EQ(textsOf(*memo).size(), 2u);  // wrapped at 70
}

TEST(FptMemo, ANewFileGetsAHeaderWithTheDefaultBlockSize) {
  dbftest::TempDir dir;
  writeFile(dir.file("T.FPT"), "");
  auto memo = openMemo(dir.file("T"), 0xF5);
  setLines(*memo, {"hello"});
  EXPECT_EQ(memo->saveMemo(0), 8);
  const std::string file = readFile(dir.file("T.FPT"));
  EXPECT_EQ(file.size(), 576u);
  EXPECT_EQ(getBe32(file, 0), 9u);
  EXPECT_EQ(static_cast<uint8_t>(file[6]) << 8 | static_cast<uint8_t>(file[7]), 64);
  EXPECT_EQ(storedMemo(file, 64, 8), "hello");
}

// A header naming a next free block inside itself or past the end of the file: the memo goes to the end.
TEST(FptMemo, ANextFreeBlockOutsideTheFileMeansItsEnd) {
  for (uint32_t next : {0u, 3u, 500u}) {
    SCOPED_TRACE(next);
    dbftest::TempDir dir;
    writeFile(dir.file("T.FPT"), fptHeader(next, 64) + fptMemo("abc"));
    auto memo = openMemo(dir.file("T"), 0xF5);
    setLines(*memo, {"new"});
    EXPECT_EQ(memo->saveMemo(0), 9);
    const std::string file = readFile(dir.file("T.FPT"));
    EXPECT_EQ(getBe32(file, 0), 10u);
    EXPECT_EQ(storedMemo(file, 64, 8), "abc");
  }
}

}  // namespace
