// Memo texts through saves and loads: what a save writes loads as the lines that were saved; memo texts
// as other programs store them (line feeds alone, soft returns, the character 0x8D), dBASE IV files with
// other block sizes, a memo file that is missing, and memos far larger than a screen (100,000 lines, and
// more than the memory budget).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "memo/memo_wrap.h"
#include "memo_test_support.h"
#include "platform/heap.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

using namespace memotest;
using dbf::writer::DbtLayout;

namespace {

// Puts known bytes into scratch memo files, loads them as tagged lines, saves them and compares
// both the lines and the bytes on disk. The bytes are read back without the memo class, by the raw
// readers or by Perl and Python libraries, so a mistake shared by load and save still shows. A
// save may move a memo, so the block it returns has to be the one loaded next. The large-memo
// tests also shrink the heap figures, which outlive a single test and are reset by their fixture.
constexpr uint8_t kIII = 0x83;
constexpr uint8_t kIV = 0x8B;
// Tag of a line that ends its paragraph. S below marks a line that the next one continues, and a
// save joins such lines without writing anything between them.
constexpr uint8_t H = dbf::kHardReturn;
constexpr uint8_t S = dbf::kSoftReturn;

DbtLayout layoutOf(uint8_t version) { return version == kIII ? DbtLayout::kDbase3 : DbtLayout::kDbase4; }

// Expected lines for paragraphs that each fit on one line, so none of them carries the soft tag.
std::vector<Line> hard(const std::vector<std::string>& texts) {
  std::vector<Line> lines;
  for (const auto& t : texts) lines.push_back({H, t});
  return lines;
}

TEST(MemoTexts, NoLineEndIsLostThroughLoadSaveLoad) {
  // Grows to exactly 100 characters, ten at a time. The 70th is a blank, so the wrap falls between
  // words and gives a soft line of 70 and a hard one of 30.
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
      // Turning a lone line feed into CR LF makes the text longer, so the reload goes by the
      // returned block and does not assume block 1.
      int32_t block = memo->saveMemo(1);
      memo->loadMemo(block);
      EXPECT_EQ(linesOf(*memo), c.lines);
      std::string saved = rawMemoText(readFile(dir.file("T.DBT")), version, static_cast<uint32_t>(block));
      for (size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 1)) {
        // With a line feed at offset 0 there is no byte before it, and at - 1 would wrap round to
        // a huge index; the fatal check ends the test first.
        ASSERT_GT(at, 0u);
        EXPECT_EQ(saved[at - 1], '\r') << "a save ends every line with CR LF";
      }
    }
  }
}

// Short hard lines taking exactly `bytes` bytes as stored (at least 2), to put what follows them at a
// chosen offset of the memo.
std::vector<std::string> fillerLines(size_t bytes) {
  std::vector<std::string> lines;
  // A filler line takes 12 + 36 characters and CR LF, 50 bytes. Stopping below 52 leaves 2 to 51
  // bytes for the last line, enough for its CR LF. For 508 bytes that makes ten fillers and a line
  // of six g's; for 500, nine fillers and 48 g's. No line reaches the width of 70, so none of them
  // wraps.
  for (; bytes >= 52; bytes -= 50) lines.push_back("filler line " + std::string(36, 'f'));
  lines.push_back(std::string(bytes - 2, 'g'));
  return lines;
}

std::string asStored(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(MemoTexts, SavedTextsLoadAsTheLinesThatWereSaved) {
  const std::string url = "http://example.com/" + std::string(100, 'u');
  const std::string x70(70, 'x'), y70(70, 'y');
  struct Case {
    std::string name;
    std::string stored;       // the memo's text as in the file
    std::vector<Line> lines;  // what loading it gives, and what loading it again after a save gives
    std::string saved;        // what a save writes
  };
  for (uint8_t version : {kIII, kIV}) {
    // The last byte of the memo's first block: the text starts at byte 0 (dBASE III) or 8 (dBASE IV).
    const size_t blockEnd = version == kIII ? 511 : 503;
    // Stops three bytes early because both block-edge cases put "abc" in front of the 0x8D: 508 +
    // 3 = 511 in dBASE III, and 500 + 3 = 503 in dBASE IV, which is byte 511 once the 8 header
    // bytes are counted. The line feed of the soft return then is the first byte of the next
    // block.
    const std::vector<std::string> filler = fillerLines(blockEnd - 3);
    std::vector<Line> fillerAsLoaded = hard(filler);
    auto afterFiller = [&](std::vector<Line> tail) {
      tail.insert(tail.begin(), fillerAsLoaded.begin(), fillerAsLoaded.end());
      return tail;
    };
    // `saved` differs from `stored` in three ways: a lone line feed becomes CR LF, a soft return
    // becomes a blank or nothing, and a last paragraph without a line end gets one. Where a text
    // has none of these, the save must give back the same bytes.
    const std::vector<Case> cases = {
        {"a word longer than the line is cut and joins up again", url + "\r\n",
         {{S, url.substr(0, 70)}, {H, url.substr(70)}}, url + "\r\n"},
        {"a space after the width's last character ends a line of 71", x70 + " next\r\n",
         {{S, x70 + " "}, {H, "next"}}, x70 + " next\r\n"},
        {"... and a paragraph", x70 + " \r\n", {{H, x70 + " "}}, x70 + " \r\n"},
        {"a hyphen after the width's last character", y70 + "-zz\r\n" + y70 + "-\r\n",
         {{S, y70 + "-"}, {H, "zz"}, {H, y70 + "-"}}, y70 + "-zz\r\n" + y70 + "-\r\n"},
        {"empty paragraphs", "\r\n\r\nabc\r\n\r\n", hard({"", "", "abc", ""}), "\r\n\r\nabc\r\n\r\n"},
        {"line feeds alone (a Unix program)", "one\ntwo\n\nfour\n", hard({"one", "two", "", "four"}),
         "one\r\ntwo\r\n\r\nfour\r\n"},
        {"another program's soft return stands for the space it replaced", "soft\x8D\nreturn\r\n",
         hard({"soft return"}), "soft return\r\n"},
        {"... and for nothing after a space, after a hyphen and at a paragraph's start",
         "soft \x8D\nreturn\r\nwell-\x8D\nknown\r\n\x8D\nstart\r\n", hard({"soft return", "well-known", "start"}),
         "soft return\r\nwell-known\r\nstart\r\n"},
        {"0x8D without a line feed is a character", "luned\x8D mattina\r\n", hard({"luned\x8D mattina"}),
         "luned\x8D mattina\r\n"},
        {"... before a line end", "cos\x8D\r\nx\r\n", hard({"cos\x8D", "x"}), "cos\x8D\r\nx\r\n"},
        {"... before another 0x8D", "a\x8D\x8D\nb\r\n", hard({"a\x8D b"}), "a\x8D b\r\n"},
        {"... at the end of the memo", "cos\x8D", hard({"cos\x8D"}), "cos\x8D\r\n"},
        {"... as the last byte of a block", asStored(filler) + "abc\x8Dxyz\r\n", afterFiller(hard({"abc\x8Dxyz"})),
         asStored(filler) + "abc\x8Dxyz\r\n"},
        {"a soft return whose line feed starts the next block", asStored(filler) + "abc\x8D\nxyz\r\n",
         afterFiller(hard({"abc xyz"})), asStored(filler) + "abc xyz\r\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (version == kIII ? " (III)" : " (IV)"));
      dbftest::TempDir dir;
      auto memo = memoHolding(dir, version, c.stored);
      memo->loadMemo(1);
      EXPECT_EQ(linesOf(*memo), c.lines);
      int32_t block = 1;
      // The first round saves lines that came from the given text, the second saves lines loaded
      // from the class's own output. Equal results in both show that repeated saves don't change
      // the memo any further.
      for (int round = 0; round < 2; ++round) {
        block = memo->saveMemo(block);
        const std::string saved = rawMemoText(readFile(dir.file("T.DBT")), version, static_cast<uint32_t>(block));
        EXPECT_EQ(saved, c.saved) << "round " << round;
        EXPECT_EQ(saved.find("\x8D\n"), std::string::npos) << "a save writes no soft return";
        memo->loadMemo(block);
        EXPECT_EQ(linesOf(*memo), c.lines) << "round " << round;
      }
    }
  }
}

// Random paragraphs at widths from 1 to 254: saved and loaded again, the lines come back as they were.
TEST(MemoTexts, RandomParagraphsComeBackAtEveryWidth) {
  std::mt19937 rng(99);
  // The first six characters are letters, so every fourth paragraph, drawn from those alone, has
  // no blank or hyphen to wrap at and must be cut at the width. The others draw from all ten.
  // There is no line feed among them, so a 0x8D stays a character here.
  const std::string alphabet = "abcdef -\x8D\x82";
  for (int width : {1, 2, 5, 10, 70, 254}) {
    for (uint8_t version : {kIII, kIV}) {
      SCOPED_TRACE("width " + std::to_string(width) + (version == kIII ? " (III)" : " (IV)"));
      dbftest::TempDir dir;
      dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {});
      auto memo = openMemo(dir.file("T"), version);
      memo->setLineWidth(width);
      std::vector<Line> lines;
      for (int p = 0; p < 40; ++p) {
        // The length runs from 0 to 599, so empty paragraphs can occur too.
        std::string paragraph(rng() % 600, ' ');
        for (char& c : paragraph) c = alphabet[rng() % (p % 4 == 0 ? 6 : alphabet.size())];
        const std::vector<std::string> cut = dbf::wrapParagraph(paragraph, width);
        // Only the last piece of a paragraph is hard. If the save lost this difference, the pieces
        // would come back as paragraphs of their own.
        for (size_t i = 0; i < cut.size(); ++i) lines.push_back({i + 1 < cut.size() ? S : H, cut[i]});
      }
      memo->clearLines();
      // Inserted with their tags instead of through setLines, which takes texts alone and could
      // not say which lines are soft.
      for (const Line& line : lines) memo->lines->insertText(line.tag, line.text);
      const int32_t block = memo->saveMemo(0);
      memo->loadMemo(block);
      EXPECT_EQ(linesOf(*memo), lines);
    }
  }
}

// The text of the dBASE IV memo at `block` of a file with `size`-byte blocks.
std::string memoTextAt(const std::string& file, uint32_t block, uint32_t size) {
  size_t at = size_t{block} * size;
  // A place without room for the 8 header bytes, or without the two FF bytes, gives a text that no
  // expected memo equals, so the comparison fails readably where substr could throw.
  if (at + 8 > file.size() || file.compare(at, 2, "\xFF\xFF") != 0) return "(no memo)";
  // The stored length counts the 8 header bytes: "first\r\n" is stored with length 15 and gives
  // back 7 bytes.
  return file.substr(at + 8, get32(file, at + 4) - 8);
}

// In text whose characters take several bytes (UTF-8 here) 8D is part of a character ("э" is D1 8D, "ō"
// C5 8D) and never a line end; lines the loader wraps are saved without a mark and join again, so a
// load and a save give back every byte.
TEST(MemoTexts, MultiByteTextHasNoSoftReturns) {
  // Four bytes a turn make 152, more than two lines of 70, so this paragraph has to wrap.
  std::string word;
  while (word.size() < 150) word += "\xD1\x8D\xC5\x8D";  // "эō" over and over: no blank to wrap at
  // The first two paragraphs end in 0x8D, one before a lone line feed and one before CR LF. The
  // first is the very byte pair that reads as a soft return in single-byte text.
  const std::string stored = "\xD1\x8D\n\xC4\x8D\r\n" + word + "\r\nend \xD1\x8D\r\n";
  for (uint8_t version : {kIII, kIV}) {
    SCOPED_TRACE(version == kIII ? "III" : "IV");
    dbftest::TempDir dir;
    auto memo = memoHolding(dir, version, stored);
    // Has to be set before the load, which is where soft returns are recognised. Left on, the
    // first two paragraphs would be joined into one.
    memo->softReturns = false;
    memo->loadMemo(1);
    std::vector<Line> lines = linesOf(*memo);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], (Line{H, "\xD1\x8D"}));
    EXPECT_EQ(lines[1], (Line{H, "\xC4\x8D"}));
    EXPECT_EQ(lines[2].tag, S);  // the long word wrapped
    int32_t block = memo->saveMemo(1);
    EXPECT_EQ(rawMemoText(readFile(dir.file("T.DBT")), version, static_cast<uint32_t>(block)),
              "\xD1\x8D\r\n\xC4\x8D\r\n" + word + "\r\nend \xD1\x8D\r\n");
  }
}

TEST(MemoBlockSize, DbaseIVFilesAreReadAndWrittenInTheirOwnBlockSize) {
  // With CR LF and the 8 header bytes the memo takes 1508 bytes: two blocks of 1024, one of 2048
  // or 24 of 64. A wrong block size would therefore miss the third memo in the smaller sizes.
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
    // The new text needs 60 * 62 + 8 = 3728 bytes. The old blocks hold 2048 bytes at sizes 1024
    // and 2048, and 1536 at size 64, so the memo has to move in each case.
    int32_t moved = memo->saveMemo(static_cast<int32_t>(blocks[1]));
    memo->close();
    std::string file = readFile(dir.file("T.DBT"));
    EXPECT_EQ(file.size() % size, 0u);
    // The block size is the 16-bit number at offset 20, low byte first; the mask drops the two
    // bytes after it that get32 also reads.
    EXPECT_EQ(get32(file, 20) & 0xFFFF, size) << "the header keeps its block size";
    EXPECT_EQ(memoTextAt(file, blocks[0], size), "first\r\n");
    EXPECT_EQ(memoTextAt(file, blocks[2], size), "third\r\n");
    EXPECT_EQ(memoTextAt(file, static_cast<uint32_t>(moved), size).size(), 60u * 62u);
    // Opening again takes the block size from the header on disk, so the moved memo is found by
    // what the save left there.
    memo->openMemo();
    memo->loadMemo(moved);
    EXPECT_EQ(memo->lineCount(), 60);
    // The freed blocks are reused first fit, in this block size.
    setLines(*memo, {"small"});
    // "small" needs 5 + 2 + 8 = 15 bytes, one block in every size. Block 0 asks for a new memo,
    // and the run freed by the move is the first with room.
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
  // 32 + 0 * 256 = 32. The memo behind the header is well formed, so the block size is the one
  // thing left to refuse.
  header[20] = 32;
  header[21] = 0;
  writeFile(dir.file("T.DBT"), header + memo4("four\r\n"));
  try {
    // The refusal comes while opening, before any memo is asked for, since the helper creates the
    // object and opens it in one call.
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
  // Twenty lines of 62 bytes, 16 for the one added below and the 8 header bytes make 1264, so the
  // memo no longer fits its single block of 1024. The reader thus has to follow it to a new place.
  std::vector<std::string> grownLines(20, std::string(60, 'x'));
  grownLines.push_back("past its block");
  setLines(*memo, grownLines);
  int32_t grown = memo->saveMemo(static_cast<int32_t>(blocks[0]));
  memo->close();
  dbf::writer::TableOptions options;
  options.version = kIV;
  // The first record points at the moved memo and the second at the untouched one. The script
  // prints them in record order, which fixes the order in the expected output.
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

// dbfread (an independent reader, when installed) reads what the engine saved as the text the editor
// showed: a paragraph's lines run together, each paragraph ended by CR LF, 0x8D the character it is.
TEST(MemoTexts, AnIndependentReaderReadsTheParagraphsAsShown) {
  // The system's interpreter comes before whichever python3 is first on the path. The import check
  // and the script both use the one chosen here, so a passed check holds for the run.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import dbfread' >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "dbfread is not installed";
  }
  // The phrase has 55 characters, so four copies make 220: several lines, with blanks and a hyphen
  // to wrap at.
  std::string prose;
  while (prose.size() < 200) prose += "a paragraph long enough to wrap, with well-known words ";
  const std::vector<std::string> paragraphs = {"see http://example.com/" + std::string(100, 'u'), prose,
                                               "luned\x8D mattina", "", "end"};
  std::string expected;
  for (const auto& p : paragraphs) expected += p + "\r\n";
  for (uint8_t version : {kIII, kIV}) {
    SCOPED_TRACE(version == kIII ? "III" : "IV");
    dbftest::TempDir dir;
    dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {});
    auto memo = openMemo(dir.file("T"), version);
    for (const auto& p : paragraphs) {
      const std::vector<std::string> cut = dbf::wrapParagraph(p, memo->lineWidth);
      for (size_t i = 0; i < cut.size(); ++i) memo->lines->insertText(i + 1 < cut.size() ? S : H, cut[i]);
    }
    // Unwrapped, the five paragraphs would be five lines. More than seven proves that the save has
    // soft lines to join; without them the test would show little.
    ASSERT_GT(memo->lineCount(), 7);
    const int32_t block = memo->saveMemo(0);
    memo->close();
    dbf::writer::TableOptions options;
    options.version = version;
    dbf::writer::writeDbfFile(dir.file("T.DBF"), {{"NOTES", 'M', 10}},
                              {{{dbf::writer::memoFieldText(static_cast<uint32_t>(block))}}}, options);
    // dbfread takes a dBASE IV memo's length (which counts the 8 bytes of its block header) as the
    // length of its text and reads 8 bytes past its end: the zeros there are not the memo's.
    writeFile(dir.file("read.py"),
              "import sys\nfrom dbfread import DBF\n"
              "for r in DBF(sys.argv[1], encoding='cp437'):\n"
              "    sys.stdout.buffer.write(b'[' + r['NOTES'].rstrip('\\0').encode('cp437') + b']')\n");
    dbftest::ToolRun run = dbftest::runTool(dir, python, dir.file("read.py") + " T.DBF");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[" + expected + "]");
  }
}

TEST(MemoFile, AMissingFileCanReadAsEmpty) {
  dbftest::TempDir dir;
  for (uint8_t version : {kIII, kIV}) {
    // The table's name may carry its extension: the checks below expect T.DBT from T.DBF. The last
    // argument is what makes a missing file count as empty.
    auto memo = dbf::newDbtMemo(dir.file("T.DBF"), version, dbf::MissingMemoFile::kReadAsEmpty);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->fileMissing());
    EXPECT_TRUE(memo->readOnly);
    EXPECT_EQ(memo->fileName, dir.file("T.DBT"));
    memo->openMemo();
    memo->loadMemo(7);
    EXPECT_EQ(memo->lineCount(), 0);
    // Gives the save something to write, so its refusal is about the missing file and not about an
    // empty memo.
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
  // Checked after both layouts have loaded, tried to save and closed, so none of these steps may
  // create the file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("T.DBT")));
}

// A memo of 100,000 lines, 50 characters each: 5.2 MB as stored.
std::vector<std::string> manyLines(int count) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    // Pads to 50 characters, 52 bytes with CR LF. The number in each line makes it unique, so a
    // line that is lost or shifted shows up in a comparison by index.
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
  // Runs even when a fatal check ends a test early, so a small budget set in one test does not
  // reach the next.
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
  // Kept to show that the refused save leaves the file the same byte for byte.
  const std::string before = readFile(dir.file("T.DBT"));
  platform::setHeapFiguresForTesting(512 * 1024, 512 * 1024);
  auto memo = dbf::newDbtMemo(dir.file("T"), version);
  memo->openMemo();
  memo->loadMemo(1);
  EXPECT_TRUE(memo->truncated);
  // 524288 / 52 gives 10082 whole lines; the 24 bytes left over must not produce a partial one.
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
  // The big memo starts at block 1 and takes 1040000 / 512 + 1 = 2032 blocks, so the small one is
  // at 2033. The 8 header bytes of dBASE IV don't change the result here.
  int32_t small = static_cast<int32_t>(1 + (joined(lines).size() + (version == kIV ? 8 : 0)) / 512 + 1);
  memo->loadMemo(small);
  EXPECT_FALSE(memo->truncated) << "the next load that fits is whole again";
  EXPECT_EQ(linesOf(*memo), hard({"small"}));
}

TEST_P(LargeMemoTest, OneParagraphOfAMegabyteLoadsWholeOrInPartUnderTheBudget) {
  const uint8_t version = GetParam();
  dbftest::TempDir dir;
  std::string paragraph;
  for (int i = 0; paragraph.size() < 1000000; ++i) paragraph += "word" + std::to_string(i % 1000) + " ";
  // Drops the trailing blank, so the memo ends in a word and has no line end at all: its end alone
  // closes the paragraph.
  paragraph.pop_back();
  dbf::writer::writeDbtFile(dir.file("T.DBT"), layoutOf(version), {paragraph});
  auto memo = openMemo(dir.file("T"), version);
  memo->loadMemo(1);
  EXPECT_FALSE(memo->truncated);
  std::vector<Line> expected;
  const std::vector<std::string> cut = dbf::wrapParagraph(paragraph, 70);
  for (size_t i = 0; i < cut.size(); ++i) expected.push_back({i + 1 < cut.size() ? S : H, cut[i]});
  EXPECT_EQ(linesOf(*memo), expected);

  // Set after the memo was opened and loaded whole, so the new budget has to take effect at the
  // next load of the same object.
  platform::setHeapFiguresForTesting(256 * 1024, 256 * 1024);
  memo->loadMemo(1);
  EXPECT_TRUE(memo->truncated);
  ASSERT_GT(memo->lineCount(), 1000);
  // Wrapped lines differ in length, so the count has a bound and no exact value. Words have at
  // most seven characters, so a line is full only above 60, and 262144 / 60 = 4369 stays out of
  // reach.
  EXPECT_LT(memo->lineCount(), 256 * 1024 / 60);
  // The lines that did load must be those of the full wrap, the last one included: running out of
  // budget may not leave a line cut short.
  for (int i = 0; i < memo->lineCount(); ++i) ASSERT_EQ(memo->lines->at(i)->text, cut[static_cast<size_t>(i)]);
  EXPECT_THROW(memo->saveMemo(1), dbf::RuntimeError) << "a part of a memo is never saved as the memo";
}

// Runs each TEST_P above once per layout, with GetParam returning the version byte.
INSTANTIATE_TEST_SUITE_P(BothLayouts, LargeMemoTest, ::testing::Values(kIII, kIV));

}  // namespace
