// Loading and saving memos in both layouts: the bytes on disk, block boundaries, wrapping, placement
// of new and grown memos, and the line list operations.
#include <gtest/gtest.h>

#include "memo_test_support.h"
#include "support/temp_dir.h"
#include "writer/dbt_writer.h"

using namespace memotest;
using dbf::writer::DbtLayout;

namespace {

constexpr uint8_t kIII = 0x83;
constexpr uint8_t kIV = 0x8B;

DbtLayout layoutOf(uint8_t version) { return version == kIII ? DbtLayout::kDbase3 : DbtLayout::kDbase4; }

// Hard lines whose stored form (each line + 2) is exactly n bytes: lines of 48 characters, then one
// shorter line for the rest (n % 50 >= 2 for every size used here).
std::vector<std::string> linesTotalling(int n) {
  std::vector<std::string> lines;
  for (int i = 0; n - 50 >= 2 && n >= 52; ++i, n -= 50) {
    std::string line = "Line " + std::to_string(i) + " ";
    while (line.size() < 48) line += "abcdefg ";
    lines.push_back(line.substr(0, 47) + "z");
  }
  lines.push_back(std::string(static_cast<size_t>(n - 2), 'q'));
  return lines;
}

std::string storedText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

TEST(MemoLayout, OneHardLineIsStoredAsTheFormatShows) {
  struct Case {
    uint8_t version;
    std::string firstBlock;
  } cases[] = {
      {kIII, std::string("AB\r\n\x1A\x1A", 6) + std::string(506, '\0')},
      {kIV, std::string("\xFF\xFF\x08\x00\x0C\x00\x00\x00" "AB\r\n", 12) + std::string(500, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    dbftest::TempDir dir;
    dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(c.version), {});
    auto memo = openMemo(dir.file("T"), c.version);
    setLines(*memo, {"AB"});
    EXPECT_EQ(memo->saveMemo(0), 1);
    memo->close();
    std::string file = readFile(dir.file("T.DBT"));
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(block(file, 1), c.firstBlock);
    EXPECT_EQ(get32(file, 0), 2u);  // next free block, or the chain's end
  }
}

TEST(MemoLayout, BlockBoundariesInBothLayouts) {
  for (uint8_t version : {kIII, kIV}) {
    for (int n : {503, 504, 505, 510, 511, 512, 1016, 1024}) {
      SCOPED_TRACE(std::to_string(version) + " layout, " + std::to_string(n) + " bytes");
      dbftest::TempDir dir;
      dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {});
      auto memo = openMemo(dir.file("T"), version);
      std::vector<std::string> lines = linesTotalling(n);
      std::string text = storedText(lines);
      ASSERT_EQ(text.size(), static_cast<size_t>(n));
      setLines(*memo, lines);
      ASSERT_EQ(memo->saveMemo(0), 1);
      int64_t blocks = version == kIII ? n / 512 + 1 : (n + 8) / 512 + 1;
      EXPECT_EQ(memo->blockCount, blocks);
      // blocksOf counts the blocks the memo's bytes take: not the block that holds only zeros.
      EXPECT_EQ(memo->blocksOf(1), version == kIII ? blocks : (n + 8 + 511) / 512);

      std::string file = readFile(dir.file("T.DBT"));
      ASSERT_EQ(file.size(), static_cast<size_t>(512 * (blocks + 1)));
      EXPECT_EQ(get32(file, 0), static_cast<uint32_t>(blocks + 1));
      EXPECT_EQ(file.substr(512), version == kIII ? memo3(text) : memo4(text));
      EXPECT_EQ(rawMemoText(file, version, 1), text);
      if (version == kIII && n == 511) {
        EXPECT_EQ(file.substr(512 + 511, 1), "\x1A");
      }
      if (version == kIII && n == 512) {
        EXPECT_EQ(file.substr(1024, 3), std::string("\x1A\x1A\0", 3));
      }

      // A second memo object (another program) reads the same lines back.
      auto reader = openMemo(dir.file("T"), version);
      reader->loadMemo(1);
      // Loading visits the blocks up to the 0x1A (dBASE III) or the stored length (dBASE IV).
      EXPECT_EQ(reader->blockCount, version == kIII ? n / 512 + 1 : (n + 7) / 512 + 1);
      std::vector<Line> expected;
      for (const auto& l : lines) expected.push_back({dbf::kHardReturn, l});
      EXPECT_EQ(linesOf(*reader), expected);
    }
  }
}

TEST(MemoLayout, TheWriterAndTheEngineWriteTheSameFile) {
  std::string text = storedText(linesTotalling(1016)) + storedText({"Caf\x82 M\x81ller", ""});
  for (uint8_t version : {kIII, kIV}) {
    dbftest::TempDir dir;
    auto blocks = dbf::writer::writeDbtFile(dir.file("W.DBT"), layoutOf(version), {"x\r\n", text, ""});
    EXPECT_EQ(blocks, (std::vector<uint32_t>{1, 2, 0}));
    dbf::writer::writeDbtFile(dir.file("E.DBT"), layoutOf(version), {"x\r\n"});
    auto memo = openMemo(dir.file("E"), version);
    auto source = openMemo(dir.file("W"), version);
    source->loadMemo(2);
    for (int i = 0; i < source->lineCount(); ++i) memo->putLine(-1, source->getLine(i));
    EXPECT_EQ(memo->saveMemo(0), 2);
    memo->close();
    EXPECT_EQ(readFile(dir.file("W.DBT")), readFile(dir.file("E.DBT")));
  }
  EXPECT_EQ(dbf::writer::memoFieldText(0), "          ");
  EXPECT_EQ(dbf::writer::memoFieldText(12), "        12");
}

// ---- Wrapping --------------------------------------------------------------------------------------

struct WrapCase {
  const char* name;
  std::string stored;         // the memo's text as in the file
  std::vector<Line> lines;    // what loading gives
};

std::vector<Line> hard(std::initializer_list<std::string> texts) {
  std::vector<Line> out;
  for (const auto& t : texts) out.push_back({dbf::kHardReturn, t});
  return out;
}

TEST(MemoWrap, LoadingWrapsAndReflows) {
  std::string word150;
  for (int i = 0; i < 150; ++i) word150 += static_cast<char>('a' + i % 26);
  std::string seventy(70, 'x');
  std::string words;  // 30 words of 6 characters: 180 characters
  for (int i = 0; i < 30; ++i) words += std::string(5, static_cast<char>('a' + i % 26)) + " ";
  const uint8_t S = dbf::kSoftReturn, H = dbf::kHardReturn;

  WrapCase cases[] = {
      {"long word cut at the width", word150 + "\r\n",
       {{S, word150.substr(0, 70)}, {S, word150.substr(70, 70)}, {H, word150.substr(140)}}},
      {"exactly the width", seventy + "\r\n", hard({seventy})},
      {"one past the width", seventy + "y\r\n", {{S, seventy}, {H, "y"}}},
      {"break on the character just added", seventy + " b\r\n", {{S, seventy + " "}, {H, "b"}}},
      {"words wrap after their space", words + "\r\n",
       {{S, words.substr(0, 66)}, {S, words.substr(66, 66)}, {H, words.substr(132)}}},
      {"wrap at a hyphen", std::string(60, 'h') + "-" + std::string(20, 'k') + "\r\n",
       {{S, std::string(60, 'h') + "-"}, {H, std::string(20, 'k')}}},
      {"soft return becomes a space", "abc\x8D\ndef\r\n", hard({"abc def"})},
      {"soft return after a space adds none", "abc \x8D\ndef\r\n", hard({"abc def"})},
      {"soft return after a hyphen adds none", "abc-\x8D\ndef\r\n", hard({"abc-def"})},
      {"soft return at the start adds nothing", "\x8D\nabc", hard({"abc"})},
      {"empty lines are kept", "\r\n\r\nx\r\n", hard({"", "", "x"})},
      {"last line without a line end", "one\r\ntwo", hard({"one", "two"})},
      {"a line feed alone ends a line", "a\nb\r\n", hard({"a", "b"})},
      {"line feeds alone, Unix style", "one\ntwo\n\nfour", hard({"one", "two", "", "four"})},
      {"a line feed after CR LF is an empty line", "a\r\n\nb", hard({"a", "", "b"})},
      {"a carriage return alone ends a line", "a\rb\r\n", hard({"a", "b"})},
  };
  for (uint8_t version : {kIII, kIV}) {
    for (const WrapCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (version == kIII ? " (III)" : " (IV)"));
      dbftest::TempDir dir;
      auto memo = memoHolding(dir, version, c.stored);
      memo->loadMemo(1);
      EXPECT_EQ(linesOf(*memo), c.lines);
    }
  }
}

TEST(MemoWrap, SavedAndLoadedAgain) {
  std::string word150(150, 'w');
  std::string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += "word" + std::to_string(i) + (i % 7 == 3 ? "-x " : " ");
  for (uint8_t version : {kIII, kIV}) {
    dbftest::TempDir dir;
    dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {word150 + "\r\n", paragraph + "\r\nend"});
    auto memo = openMemo(dir.file("T"), version);

    // A word cut without a break character joins up again in the file: the same lines come back, with
    // no space at the cuts, however often it is saved.
    std::vector<Line> expected = {{dbf::kSoftReturn, std::string(70, 'w')},
                                  {dbf::kSoftReturn, std::string(70, 'w')},
                                  {dbf::kHardReturn, std::string(10, 'w')}};
    int32_t at = 1;
    for (int round = 0; round < 3; ++round) {
      memo->loadMemo(at);
      EXPECT_EQ(linesOf(*memo), expected) << "round " << round;
      at = memo->saveMemo(at);
    }

    // Text wrapped at spaces and hyphens comes back line for line.
    memo->loadMemo(2);
    std::vector<Line> first = linesOf(*memo);
    ASSERT_GT(first.size(), 3u);
    at = memo->saveMemo(2);
    EXPECT_EQ(at, 2) << "the same text fits its old blocks";
    memo->loadMemo(at);
    EXPECT_EQ(linesOf(*memo), first);
  }
}

// ---- Placement -------------------------------------------------------------------------------------

TEST(MemoPlacement, DbaseIIIAppendsGrownMemosAndRewritesShorterOnesInPlace) {
  dbftest::TempDir dir;
  dbf::writer::writeDbtFile(dir.file("T.DBT"), DbtLayout::kDbase3, {"first\r\n", "second\r\n"});
  auto memo = openMemo(dir.file("T"), kIII);
  std::vector<std::string> big = linesTotalling(1016);  // two blocks

  setLines(*memo, big);
  EXPECT_EQ(memo->saveMemo(1), 3) << "a longer memo moves to the header's next block";
  std::string file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(get32(file, 0), 5u);
  EXPECT_EQ(rawMemoText(file, kIII, 1), "first\r\n") << "the old blocks are left as they are";

  setLines(*memo, {"short"});
  EXPECT_EQ(memo->saveMemo(3), 3) << "a shorter memo is rewritten in place";
  EXPECT_EQ(memo->saveMemo(2), 2);
  file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(get32(file, 0), 5u);
  EXPECT_EQ(rawMemoText(file, kIII, 3), "short\r\n");
  EXPECT_EQ(rawMemoText(file, kIII, 2), "short\r\n");

  memo->clearLines();
  EXPECT_EQ(memo->saveMemo(3), 0) << "an empty list is no memo";
  EXPECT_EQ(readFile(dir.file("T.DBT")), file) << "and writes nothing";
}

// The dBASE IV free chain as another reader walks it: (first block, length) of every run.
std::vector<std::pair<uint32_t, uint32_t>> freeChain(const std::string& file) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  uint32_t end = static_cast<uint32_t>(file.size() / 512);
  for (uint32_t cur = get32(file, 0); cur != end && runs.size() < 100; cur = get32(file, cur * 512u)) {
    if (cur == 0 || cur > end) {
      runs.push_back({cur, 0});
      break;
    }
    runs.push_back({cur, get32(file, cur * 512u + 4)});
  }
  return runs;
}

TEST(MemoPlacement, DbaseIVReusesFreeRunsFirstFit) {
  using Chain = std::vector<std::pair<uint32_t, uint32_t>>;
  dbftest::TempDir dir;
  // Block 1-2 a memo, 3-5 free, 6 a memo, end at 7.
  std::string two = storedText(linesTotalling(700));
  std::string file = headerBlock(3) + memo4(two) + freeRun(7, 3) + std::string(1024, 'x') + memo4("six\r\n");
  writeFile(dir.file("T.DBT"), file);
  auto memo = openMemo(dir.file("T"), kIV);

  // Rewriting a memo that still fits: its run is freed first and taken again at once.
  memo->loadMemo(1);
  EXPECT_EQ(memo->saveMemo(1), 1);
  file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(freeChain(file), (Chain{{3, 3}}));
  EXPECT_EQ(get32(file, 4), 0u) << "bytes 4-7 of the header are 0 after a free";
  EXPECT_EQ(rawMemoText(file, kIV, 1), two);

  // A new two-block memo takes the front of the three-block run; the rest stays free.
  setLines(*memo, linesTotalling(600));
  EXPECT_EQ(memo->saveMemo(0), 3);
  EXPECT_EQ(freeChain(readFile(dir.file("T.DBT"))), (Chain{{5, 1}}));

  // Growing the memo at 6 to two blocks: its block is freed, nothing fits, it goes to the end.
  EXPECT_EQ(memo->saveMemo(6), 7);
  file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(file.size(), 9u * 512);
  EXPECT_EQ(freeChain(file), (Chain{{6, 1}, {5, 1}}));

  // A one-block memo takes the first run that fits, the one at the head.
  setLines(*memo, {"one"});
  EXPECT_EQ(memo->saveMemo(0), 6);
  EXPECT_EQ(freeChain(readFile(dir.file("T.DBT"))), (Chain{{5, 1}}));
  EXPECT_EQ(memo->saveMemo(0), 5);
  EXPECT_EQ(freeChain(readFile(dir.file("T.DBT"))), (Chain{}));
  EXPECT_EQ(memo->saveMemo(0), 9) << "an empty chain appends at the end";
  file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(get32(file, 0), 10u);
  for (uint32_t b : {1u, 3u, 5u, 6u, 7u, 9u}) EXPECT_NE(rawMemoText(file, kIV, b), "") << b;
}

// ---- The line list ---------------------------------------------------------------------------------

TEST(MemoLines, PutGetCountAndClear) {
  dbftest::TempDir dir;
  dbf::writer::writeDbtFile(dir.file("T.DBT"), DbtLayout::kDbase3, {"a\x8D\nb\r\n"});
  auto memo = openMemo(dir.file("T"), kIII);
  memo->loadMemo(0);
  EXPECT_EQ(memo->lineCount(), 0);
  memo->loadMemo(1);
  ASSERT_EQ(memo->lineCount(), 1);
  EXPECT_EQ(memo->getLine(0), "a b");
  memo->putLine(-1, "last");
  memo->putLine(0, "first");
  memo->putLine(3, "beyond the end: ignored");
  memo->putLine(1, "second");
  EXPECT_EQ(linesOf(*memo), hard({"first", "second", "a b", "last"}));
  try {
    memo->getLine(4);
    FAIL() << "a line number past the end is reported";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 213);
  }
  memo->close();
  EXPECT_EQ(memo->lineCount(), 0) << "close discards the lines";
  EXPECT_EQ(memo->memoState, dbf::kMemoClosed);
  memo->openMemo();
  EXPECT_EQ(memo->memoState, dbf::kMemoOpen);
}

TEST(MemoFile, MissingFileIsReportedAtConstruction) {
  dbftest::TempDir dir;
  try {
    dbf::newDbtMemo(dir.file("NONE"), kIII);
    FAIL();
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 2);
    EXPECT_EQ(e.info(), 6101);
  }
  EXPECT_EQ(dbf::newDbtMemo(dir.file("NONE"), 0x03), nullptr) << "no memo layout for that version";
  EXPECT_TRUE(dbf::DataFile::openFiles().empty());
}

}  // namespace

namespace {

TEST(MemoPlacement, DbaseIVMemoFillingItsLastBlockFreesOnlyItsOwnBlocks) {
  // Other programs give a memo of 1016 text bytes (1024 with its block header) exactly two blocks; the
  // next memo starts right after. Freeing the first must leave the second alone.
  dbftest::TempDir dir;
  std::string exact(1016, 'e');
  writeFile(dir.file("T.DBT"), headerBlock(4) + memo4(exact).substr(0, 1024) + memo4("next\r\n"));
  auto memo = openMemo(dir.file("T"), kIV);
  EXPECT_EQ(memo->blocksOf(1), 2);
  setLines(*memo, linesTotalling(1100));  // three blocks: does not fit the freed run
  EXPECT_EQ(memo->saveMemo(1), 4);
  setLines(*memo, {"small"});
  EXPECT_EQ(memo->saveMemo(0), 1) << "the freed run is reused";
  std::string file = readFile(dir.file("T.DBT"));
  EXPECT_EQ(rawMemoText(file, kIV, 3), "next\r\n");
  EXPECT_EQ(get32(file, 0), 2u) << "the rest of the freed run stays free";
  EXPECT_EQ(get32(file, 2 * 512 + 4), 1u);
}

}  // namespace
