// Damaged and unusual memo files: loads that meet no end, blocks outside the file, broken free chains,
// missing headers, and the save lock.
#include <gtest/gtest.h>

#include "memo_test_support.h"
#include "platform/dos_file.h"
#include "support/temp_dir.h"

using namespace memotest;

namespace {

constexpr uint8_t kIII = 0x83;
constexpr uint8_t kIV = 0x8B;

std::vector<std::string> textsOf(dbf::DbtMemo& memo) {
  std::vector<std::string> out;
  for (int i = 0; i < memo.lineCount(); ++i) out.push_back(memo.getLine(i));
  return out;
}

std::string memo4Header(uint16_t offset, uint32_t length) {
  std::string b(8, '\0');
  b[0] = b[1] = '\xFF';
  b[2] = static_cast<char>(offset & 0xFF);
  b[3] = static_cast<char>(offset >> 8);
  put32(b, 4, length);
  return b;
}

std::string pad(std::string bytes) {
  bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
  return bytes;
}

TEST(MemoDamage, LoadsStopAtTheEndOfTheFile) {
  std::string words;  // a full block of text without any 0x1A
  while (words.size() < 512) words += "word ";
  words.resize(512);

  struct Case {
    const char* name;
    uint8_t version;
    std::string file;
    int32_t block;
    std::vector<std::string> lines;
    int errorCode;  // 0: loads
  } cases[] = {
      {"III: no end mark, file ends inside the block", kIII, headerBlock(2) + "abc\r\ndef", 1, {"abc", "def"}, 0},
      {"III: no end mark, file ends after a full block", kIII, headerBlock(2) + words, 1, {}, 0},
      {"III: block beyond the end", kIII, headerBlock(2) + memo3("x\r\n"), 7, {}, 0},
      {"III: negative block", kIII, headerBlock(2) + memo3("x\r\n"), -1, {}, 0},
      {"III: file shorter than its header", kIII, "\x05", 1, {}, 0},
      {"IV: length below 8, ended by 0x1A", kIV, headerBlock(2) + pad(memo4Header(8, 0) + "abc\r\n\x1A"), 1, {"abc"}, 0},
      {"IV: length below 8, no end", kIV, headerBlock(2) + memo4Header(8, 3) + "abc\r\nxy", 1, {"abc", "xy"}, 0},
      {"IV: length past the end of the file", kIV, headerBlock(2) + memo4Header(8, 0xFFFFFFFF) + "hello\r\nworld", 1,
       {"hello", "world"}, 0},
      {"IV: length 8 is an empty memo", kIV, headerBlock(2) + pad(memo4Header(8, 8) + "ignored"), 1, {}, 0},
      {"IV: text offset past the block", kIV,
       headerBlock(3) + pad(memo4Header(0xFFFF, 20)) + pad("abc\r\n\x1A"), 1, {"abc"}, 0},
      {"IV: block without FF FF", kIV, headerBlock(2) + memo3("plain text\r\n"), 1, {}, 1005},
      {"IV: block beyond the end", kIV, headerBlock(2) + memo4("x\r\n"), 5, {}, 1005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbftest::TempDir dir;
    writeFile(dir.file("T.DBT"), c.file);
    auto memo = openMemo(dir.file("T"), c.version);
    if (c.errorCode == 0) {
      memo->loadMemo(c.block);
      if (c.file.find("word word") != std::string::npos) {
        // Wrapped at the spaces: the lines put together give the block back, the last one ended hard.
        std::string joined;
        for (const auto& l : textsOf(*memo)) joined += l;
        EXPECT_EQ(joined, words);
        EXPECT_EQ(memo->blockCount, 1);
      } else {
        EXPECT_EQ(textsOf(*memo), c.lines);
      }
      continue;
    }
    try {
      memo->loadMemo(c.block);
      FAIL() << "expected run-time error " << c.errorCode;
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), c.errorCode);
      EXPECT_EQ(e.info(), 6199);
      EXPECT_NE(e.explanation().find("T.DBT"), std::string::npos) << e.explanation();
    }
    // When the report returns, the load ends with an empty list.
    Recording<dbf::Dbase4Memo> recording(dir.file("T"));
    recording.openMemo();
    recording.putLine(-1, "stale");
    recording.loadMemo(c.block);
    EXPECT_EQ(recording.codes, std::vector<int>{c.errorCode});
    EXPECT_EQ(recording.lineCount(), 0);
  }
}

// The free chain as another reader walks it, as far as it is sound.
std::vector<uint32_t> chainBlocks(const std::string& file) {
  std::vector<uint32_t> blocks;
  uint32_t end = static_cast<uint32_t>((file.size() + 511) / 512);
  for (uint32_t cur = get32(file, 0); cur != end && cur != 0 && cur < end && blocks.size() <= end;
       cur = get32(file, cur * 512u))
    blocks.push_back(cur);
  return blocks;
}

TEST(MemoDamage, BrokenFreeChainsAreReportedAndCut) {
  std::string oneBlockMemo = memo4("kept\r\n");
  struct Case {
    const char* name;
    std::string file;
    const char* detail;  // part of the error's second line
    int32_t placed;      // where the memo goes when the report returns
    std::vector<uint32_t> chainAfter;
  } cases[] = {
      {"loop", headerBlock(1) + freeRun(2, 1) + freeRun(1, 1), "loops", 3, {1, 2}},
      {"head outside the file", headerBlock(9) + oneBlockMemo, "outside", 2, {}},
      {"head is the header", headerBlock(0) + oneBlockMemo, "outside", 2, {}},
      {"link outside the file", headerBlock(2) + oneBlockMemo + freeRun(77, 1), "outside", 3, {2}},
      {"run past the end", headerBlock(1) + freeRun(2, 5), "past the end", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbftest::TempDir dir;
    writeFile(dir.file("T.DBT"), c.file);
    std::vector<std::string> twoBlocks(12, std::string(60, 'm'));  // 744 bytes: two blocks
    {
      auto memo = openMemo(dir.file("T"), kIV);
      setLines(*memo, twoBlocks);
      try {
        memo->saveMemo(0);
        FAIL() << "expected run-time error 1011";
      } catch (const dbf::RuntimeError& e) {
        EXPECT_EQ(e.code(), 1011);
        EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.detail();
      }
      EXPECT_FALSE(memo->locked) << "a failed save gives its lock back";
    }
    EXPECT_EQ(readFile(dir.file("T.DBT")), c.file) << "nothing written before the damage was found";

    // A table that lets the report return: the memo goes to the end, and the bad link is replaced.
    Recording<dbf::Dbase4Memo> memo(dir.file("T"));
    memo.openMemo();
    setLines(memo, twoBlocks);
    EXPECT_EQ(memo.saveMemo(0), c.placed);
    EXPECT_EQ(memo.codes, std::vector<int>{1011});
    std::string file = readFile(dir.file("T.DBT"));
    EXPECT_EQ(file.size(), (c.placed + 2) * 512u);
    EXPECT_EQ(chainBlocks(file), c.chainAfter);
    std::string twoText;
    for (const auto& l : twoBlocks) twoText += l + "\r\n";
    EXPECT_EQ(rawMemoText(file, kIV, c.placed), twoText);
    if (c.file.find("kept") != std::string::npos) {
      EXPECT_EQ(rawMemoText(file, kIV, 1), "kept\r\n");
    }
  }
}

TEST(MemoDamage, FilesWithoutAHeaderGetOne) {
  for (uint8_t version : {kIII, kIV}) {
    for (const std::string& start : {std::string(), std::string(100, '\x7F')}) {
      SCOPED_TRACE(std::to_string(version) + " layout, " + std::to_string(start.size()) + " bytes");
      dbftest::TempDir dir;
      writeFile(dir.file("T.DBT"), start);
      auto memo = openMemo(dir.file("T"), version);
      setLines(*memo, {"first memo"});
      EXPECT_EQ(memo->saveMemo(0), 1);
      memo->close();
      std::string file = readFile(dir.file("T.DBT"));
      ASSERT_EQ(file.size(), 1024u);
      EXPECT_EQ(get32(file, 0), 2u);
      EXPECT_EQ(file.substr(24, 488), std::string(488, '\0'));
      EXPECT_EQ(rawMemoText(file, version, 1), "first memo\r\n");
    }
  }
}

TEST(MemoDamage, DbaseIIIHeaderWithoutAUsableNextBlockAppendsAtTheEnd) {
  for (uint32_t next : {0u, 999u}) {
    dbftest::TempDir dir;
    std::string file = headerBlock(next) + memo3("one\r\n") + memo3("two\r\n");
    writeFile(dir.file("T.DBT"), file);
    auto memo = openMemo(dir.file("T"), kIII);
    setLines(*memo, {"three"});
    EXPECT_EQ(memo->saveMemo(0), 3) << next;
    file = readFile(dir.file("T.DBT"));
    EXPECT_EQ(get32(file, 0), 4u);
    EXPECT_EQ(rawMemoText(file, kIII, 1), "one\r\n");
    EXPECT_EQ(rawMemoText(file, kIII, 2), "two\r\n");
  }
}

TEST(MemoDamage, MemosWithoutAnEndAreCountedToTheEndOfTheFile) {
  // dBASE III: a last memo whose end mark was lost takes the blocks up to the end of the file, and a
  // memo that still fits them is rewritten there.
  dbftest::TempDir dir;
  std::string unended(700, 'u');
  writeFile(dir.file("T.DBT"), headerBlock(3) + unended);
  auto memo = openMemo(dir.file("T"), kIII);
  EXPECT_EQ(memo->blocksOf(1), 2);
  EXPECT_EQ(memo->blocksOf(2), 1);
  EXPECT_EQ(memo->blocksOf(3), 0);
  setLines(*memo, {"shorter"});
  EXPECT_EQ(memo->saveMemo(1), 1);

  // dBASE IV: a length past the end of the file counts the blocks up to the end; a block without its
  // mark holds no memo, so there is nothing to free and the block is left alone.
  dbftest::TempDir dir4;
  std::string garbage = pad("not a memo");
  writeFile(dir4.file("T.DBT"), headerBlock(4) + garbage + pad(memo4Header(8, 100000) + "long") + std::string(512, 'z'));
  auto memo4 = openMemo(dir4.file("T"), kIV);
  EXPECT_EQ(memo4->blocksOf(2), 2);
  EXPECT_EQ(memo4->blocksOf(1), 0);
  setLines(*memo4, {"new"});
  EXPECT_EQ(memo4->saveMemo(1), 4);
  std::string file = readFile(dir4.file("T.DBT"));
  EXPECT_EQ(block(file, 1), garbage);
  EXPECT_EQ(get32(file, 0), 5u);
}

TEST(MemoLocking, SavesHoldTheFirstByteAndGiveUpAfterTenAttempts) {
  dbftest::TempDir dir;
  writeFile(dir.file("T.DBT"), headerBlock(1));
  auto memo = openMemo(dir.file("T"), kIV);
  ASSERT_TRUE(memo->shared);
  setLines(*memo, {"text"});

  platform::DosFile other;  // another program's handle on the same file
  ASSERT_EQ(other.open(dir.file("T.DBT"), platform::kOpenReadWriteDenyNone), 0);
  EXPECT_EQ(memo->saveMemo(0), 1);
  EXPECT_EQ(other.lock(0, 1), 0) << "the lock ends with the save";
  try {
    memo->saveMemo(0);
    FAIL() << "expected run-time error 5";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.info(), 6102);
  }
  // A table that lets the report return saves without the lock.
  Recording<dbf::Dbase4Memo> recording(dir.file("T"));
  recording.openMemo();
  setLines(recording, {"text"});
  EXPECT_EQ(recording.saveMemo(0), 2);
  EXPECT_EQ(recording.codes, std::vector<int>{5});
  EXPECT_EQ(recording.infos, std::vector<int>{6102});
  EXPECT_EQ(other.unlock(0, 1), 0);
}

}  // namespace
