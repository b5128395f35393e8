// Memo texts as other programs store them: line feeds alone (Unix programs), dBASE IV files with other
// block sizes, a memo file that is missing, and memos far larger than a screen (100,000 lines, and more
// than the memory budget).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "memo_test_support.h"
#include "platform/heap.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

using namespace memotest;
using dbf::writer::DbtLayout;

namespace {

constexpr uint8_t kIII = 0x83;
constexpr uint8_t kIV = 0x8B;
constexpr uint8_t H = dbf::kHardReturn;
constexpr uint8_t S = dbf::kSoftReturn;

DbtLayout layoutOf(uint8_t version) { return version == kIII ? DbtLayout::kDbase3 : DbtLayout::kDbase4; }

std::vector<Line> hard(const std::vector<std::string>& texts) {
  std::vector<Line> lines;
  for (const auto& t : texts) lines.push_back({H, t});
  return lines;
}

TEST(MemoTexts, NoLineEndIsLostThroughLoadSaveLoad) {
  std::string words;
  while (words.size() < 100) words += "unix text ";
  struct Case {
    const char* name;
    std::string stored;
    std::vector<Line> lines;  // as loaded, and as loaded again after a save
  };
  const Case cases[] = {
      {"line feeds alone", "a\nb", hard({"a", "b"})},
      {"a Unix file with an empty line", "one\ntwo\n\nfour\n", hard({"one", "two", "", "four"})},
      {"CR LF", "a\r\nb\r\n", hard({"a", "b"})},
      {"both kinds in one memo", "x\r\ny\nz\r\n\n", hard({"x", "y", "z", ""})},
      {"a soft return joins its lines", "abc\x8D\ndef\r\nend\n", hard({"abc def", "end"})},
      {"a long Unix paragraph wraps", words + "\nnext\n",
       {{S, words.substr(0, 70)}, {H, words.substr(70)}, {H, "next"}}},
  };
  for (uint8_t version : {kIII, kIV}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (version == kIII ? " (III)" : " (IV)"));
      dbftest::TempDir dir;
      auto memo = memoHolding(dir, version, c.stored);
      memo->loadMemo(1);
      EXPECT_EQ(linesOf(*memo), c.lines);
      int32_t block = memo->saveMemo(1);
      memo->loadMemo(block);
      EXPECT_EQ(linesOf(*memo), c.lines);
      std::string saved = rawMemoText(readFile(dir.file("T.DBT")), version, static_cast<uint32_t>(block));
      for (size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_TRUE(saved[at - 1] == '\r' || saved[at - 1] == '\x8D') << "a save ends every line with CR LF";
      }
    }
  }
}

// The text of the dBASE IV memo at `block` of a file with `size`-byte blocks.
std::string memoTextAt(const std::string& file, uint32_t block, uint32_t size) {
  size_t at = size_t{block} * size;
  if (at + 8 > file.size() || file.compare(at, 2, "\xFF\xFF") != 0) return "(no memo)";
  return file.substr(at + 8, get32(file, at + 4) - 8);
}

TEST(MemoBlockSize, DbaseIVFilesAreReadAndWrittenInTheirOwnBlockSize) {
  std::string long1500(1498, 'L');
  long1500 += "\r\n";
  for (uint32_t size : {1024u, 2048u, 64u}) {
    SCOPED_TRACE("blocks of " + std::to_string(size));
    dbftest::TempDir dir;
    auto blocks = dbf::writer::writeDbtFile(dir.file("T.DBT"), DbtLayout::kDbase4,
                                            {"first\r\n", long1500, "third\r\n"}, size);
    auto memo = openMemo(dir.file("T"), kIV);
    EXPECT_EQ(memo->blockSize, static_cast<int>(size));
    memo->loadMemo(static_cast<int32_t>(blocks[1]));
    EXPECT_EQ(memo->lineCount(), 22) << "1498 characters wrap into 21 lines of 70 and one of 28";
    memo->loadMemo(static_cast<int32_t>(blocks[2]));
    EXPECT_EQ(linesOf(*memo), hard({"third"}));

    // The second memo grows past its blocks: it moves, and every memo still reads in this block size.
    setLines(*memo, std::vector<std::string>(60, std::string(60, 'g')));
    int32_t moved = memo->saveMemo(static_cast<int32_t>(blocks[1]));
    memo->close();
    std::string file = readFile(dir.file("T.DBT"));
    EXPECT_EQ(file.size() % size, 0u);
    EXPECT_EQ(get32(file, 20) & 0xFFFF, size) << "the header keeps its block size";
    EXPECT_EQ(memoTextAt(file, blocks[0], size), "first\r\n");
    EXPECT_EQ(memoTextAt(file, blocks[2], size), "third\r\n");
    EXPECT_EQ(memoTextAt(file, static_cast<uint32_t>(moved), size).size(), 60u * 62u);
    memo->openMemo();
    memo->loadMemo(moved);
    EXPECT_EQ(memo->lineCount(), 60);
    // The freed blocks are reused first fit, in this block size.
    setLines(*memo, {"small"});
    EXPECT_EQ(memo->saveMemo(0), static_cast<int32_t>(blocks[1]));
  }
}

TEST(MemoBlockSize, OnlyDbaseIVReadsTheBlockSizeAndTinyOnesAreDamage) {
  dbftest::TempDir dir;
  std::string header = headerBlock(2);
  header[20] = 0;
  header[21] = 4;  // 1024, which dBASE III files do not have: their blocks are 512 bytes
  writeFile(dir.file("T.DBT"), header + memo3("three\r\n"));
  EXPECT_EQ(openMemo(dir.file("T"), kIII)->blockSize, 512);
  header[20] = 32;
  header[21] = 0;
  writeFile(dir.file("T.DBT"), header + memo4("four\r\n"));
  try {
    openMemo(dir.file("T"), kIV);
    FAIL() << "a 32-byte block size is refused";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), dbf::kErrDamagedDbt);
    EXPECT_NE(e.detail().find("block size of 32"), std::string::npos) << e.detail();
  }
}

// Perl's XBase (an independent reader, when installed) reads what the engine saved in 1024-byte blocks.
TEST(MemoBlockSize, AnIndependentReaderReadsTheSavedFile) {
  if (std::system("perl -MXBase -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "Perl's XBase is not installed";
  dbftest::TempDir dir;
  auto blocks = dbf::writer::writeDbtFile(dir.file("T.DBT"), DbtLayout::kDbase4, {"one\r\n", "two\r\n"}, 1024);
  auto memo = openMemo(dir.file("T"), kIV);
  std::vector<std::string> grownLines(20, std::string(60, 'x'));
  grownLines.push_back("past its block");
  setLines(*memo, grownLines);
  int32_t grown = memo->saveMemo(static_cast<int32_t>(blocks[0]));
  memo->close();
  dbf::writer::TableOptions options;
  options.version = kIV;
  dbf::writer::writeDbfFile(dir.file("T.DBF"), {{"NOTES", 'M', 10}},
                            {{{dbf::writer::memoFieldText(static_cast<uint32_t>(grown))}},
                             {{dbf::writer::memoFieldText(blocks[1])}}},
                            options);
  std::string script = dir.file("read.pl");
  writeFile(script,
            "use XBase; my $t = new XBase shift or die XBase->errstr;\n"
            "for my $i (0 .. $t->last_record) { my (undef, $n) = $t->get_record($i, 'NOTES'); print \"[$n]\"; }\n");
  dbftest::ToolRun run = dbftest::runTool(dir, "perl", script + " T.DBF");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string grownText;
  for (const auto& line : grownLines) grownText += line + "\r\n";
  EXPECT_EQ(run.out, "[" + grownText + "][two\r\n]");
}

TEST(MemoFile, AMissingFileCanReadAsEmpty) {
  dbftest::TempDir dir;
  for (uint8_t version : {kIII, kIV}) {
    auto memo = dbf::newDbtMemo(dir.file("T.DBF"), version, dbf::MissingMemoFile::kReadAsEmpty);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->fileMissing());
    EXPECT_TRUE(memo->readOnly);
    EXPECT_EQ(memo->fileName, dir.file("T.DBT"));
    memo->openMemo();
    memo->loadMemo(7);
    EXPECT_EQ(memo->lineCount(), 0);
    memo->putLine(-1, "typed");
    try {
      memo->saveMemo(7);
      FAIL() << "a memo file that is missing is not created by a save";
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), 2);
      EXPECT_EQ(e.info(), dbf::kInfoMemoMissing);
    }
    memo->close();
    EXPECT_TRUE(memo->fileMissing());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("T.DBT")));
}

// A memo of 100,000 lines, 50 characters each: 5.2 MB as stored.
std::vector<std::string> manyLines(int count) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(50, '.');
    lines.push_back(line);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

class LargeMemoTest : public ::testing::TestWithParam<uint8_t> {
 protected:
  void TearDown() override { platform::setHeapFiguresForTesting(-1, -1); }
};

TEST_P(LargeMemoTest, AHundredThousandLinesLoadAndEditAnywhere) {
  const uint8_t version = GetParam();
  dbftest::TempDir dir;
  auto lines = manyLines(100000);
  dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {joined(lines)});
  auto memo = openMemo(dir.file("T"), version);
  memo->loadMemo(1);
  ASSERT_EQ(memo->lineCount(), 100000);
  EXPECT_FALSE(memo->truncated);
  EXPECT_EQ(memo->getLine(99999), lines[99999]);
  memo->putLine(50000, "inserted in the middle");
  memo->lines->free(memo->lines->at(10));
  memo->putLine(0, "inserted first");
  ASSERT_EQ(memo->lineCount(), 100001);
  int32_t block = memo->saveMemo(1);
  memo->loadMemo(block);
  ASSERT_EQ(memo->lineCount(), 100001);
  EXPECT_EQ(memo->getLine(0), "inserted first");
  EXPECT_EQ(memo->getLine(11), lines[11]);
  EXPECT_EQ(memo->getLine(50000), "inserted in the middle");
  EXPECT_EQ(memo->getLine(100000), lines[99999]);
}

TEST_P(LargeMemoTest, AMemoOverTheBudgetLoadsInPartAndIsNeverSaved) {
  const uint8_t version = GetParam();
  dbftest::TempDir dir;
  auto lines = manyLines(20000);  // 1,040,000 bytes as stored
  dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {joined(lines), "small\r\n"});
  const std::string before = readFile(dir.file("T.DBT"));
  platform::setHeapFiguresForTesting(512 * 1024, 512 * 1024);
  auto memo = dbf::newDbtMemo(dir.file("T"), version);
  memo->openMemo();
  memo->loadMemo(1);
  EXPECT_TRUE(memo->truncated);
  EXPECT_EQ(memo->lineCount(), 512 * 1024 / 52) << "as many whole lines as the budget holds";
  EXPECT_EQ(memo->getLine(memo->lineCount() - 1), lines[static_cast<size_t>(memo->lineCount() - 1)]);
  try {
    memo->saveMemo(1);
    FAIL() << "a part of a memo is never saved as the memo";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), dbf::kErrNotEnoughMemory);
    EXPECT_NE(e.detail().find("loaded only in part"), std::string::npos) << e.detail();
  }
  EXPECT_EQ(readFile(dir.file("T.DBT")), before);
  int32_t small = static_cast<int32_t>(1 + (joined(lines).size() + (version == kIV ? 8 : 0)) / 512 + 1);
  memo->loadMemo(small);
  EXPECT_FALSE(memo->truncated) << "the next load that fits is whole again";
  EXPECT_EQ(linesOf(*memo), hard({"small"}));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, LargeMemoTest, ::testing::Values(kIII, kIV));

}  // namespace
