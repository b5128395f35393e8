// dbftool's batch commands: create (each type, and what it refuses), pack and zap (deleted records out,
// memo files compacted, indexes rebuilt, refused while the table is open elsewhere, whole after a kill
// at any point), import (good and bad rows, --strict) and the round trip of dump --csv through import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "csv_rows.h"
#include "dbf/dbf_file.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

namespace {

using dbftest::readAll;
using dbftest::ToolRun;
using dbf::writer::memoFieldText;

const std::string kCodePageFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/codepages/";

ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint8_t byteAt(const std::string& path, size_t at) { return static_cast<uint8_t>(readAll(path).at(at)); }

// --- create ---

TEST(DbftoolCreate, MakesEachTypeAndTheMemoFile) {
  dbftest::TempDir dir;
  ToolRun run = dbftool(dir, "create people name:C:20 amount:N:12:2 born:D ok:L notes:M");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(byteAt(dir.file("people.DBF"), 0), 0x83);
  EXPECT_EQ(std::filesystem::file_size(dir.file("people.DBT")), 512u);
  ToolRun info = dbftool(dir, "info people");
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* line : {"NAME", "AMOUNT", "BORN", "OK", "NOTES", "Records      0"})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  EXPECT_EQ(dbftool(dir, "dump people --csv").out, "recno,deleted,NAME,AMOUNT,BORN,OK,NOTES\r\n");

  // dBASE IV with an F field; the code page goes into byte 29, or a .cpg file when it has no ID there.
  ASSERT_EQ(dbftool(dir, "create four.dbf x:F:10:3 m:M --format dbase4 --codepage 1252").status, 0);
  EXPECT_EQ(byteAt(dir.file("four.dbf"), 0), 0x8B);
  EXPECT_EQ(byteAt(dir.file("four.dbf"), 29), 0x03);
  EXPECT_EQ(byteAt(dir.file("four.dbt"), 20), 0x00);  // block size 512: bytes 20-21 = 00 02
  EXPECT_EQ(byteAt(dir.file("four.dbt"), 21), 0x02);
  ASSERT_EQ(dbftool(dir, "create u8 t:C:5 --codepage utf-8").status, 0);
  EXPECT_NE(dbftool(dir, "info u8").out.find("utf-8 (.cpg file"), std::string::npos);
  // --like copies fields, format and code page.
  ASSERT_EQ(dbftool(dir, "create copy --like four.dbf extra:C:3").status, 0);
  std::string copy = readAll(dir.file("copy.DBF")), four = readAll(dir.file("four.dbf"));
  EXPECT_EQ(byteAt(dir.file("copy.DBF"), 0), 0x8B);
  EXPECT_EQ(byteAt(dir.file("copy.DBF"), 29), 0x03);
  EXPECT_EQ(copy.substr(32, 64), four.substr(32, 64));  // the two fields' descriptors
}

TEST(DbftoolCreate, RefusesWhatCannotBeMade) {
  dbftest::TempDir dir;
  ASSERT_EQ(dbftool(dir, "create old a:C:1").status, 0);
  const std::string before = readAll(dir.file("old.DBF"));
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"create t elevenchars:C:5", "at most 10 characters"},
      {"create t 1a:C:5", "starts with a letter"},
      {"create t a:X:5", "unknown type X"},
      {"create t a:C:0", "length 1 to 254"},
      {"create t a:C:255", "length 1 to 254"},
      {"create t a:N:20", "length 1 to 19"},
      {"create t a:N:5:4", "no room for the point"},
      {"create t a:D:9", "type D has length 8"},
      {"create t a:F:5", "needs the dBASE IV format"},
      {"create t a:I", "type I needs the vfp format"},
      {"create t a:T --format foxpro", "type T needs the vfp format"},
      {"create t a:G", "type G needs the foxpro or vfp format"},
      {"create t a:V:10 --format vfp", "unknown type V"},
      {"create t a:I:8 --format vfp", "type I has length 4"},
      {"create t a:M:10 --format vfp", "type M has length 4"},
      {"create t a:Y:8:2 --format vfp", "type Y has no decimals"},
      {"create t a:N:21:2 --format foxpro", "type N has length 1 to 20"},
      {"create t a:C:5:null --format foxpro", "only Visual FoxPro fields may hold null"},
      {"create t a:C:5 A:N:3", "taken twice"},
      {"create t a:C:254 b:C:254 c:C:254 d:C:254 e:C:254 f:C:254 g:C:254 h:C:254 i:C:254 j:C:254 k:C:254 "
       "l:C:254 m:C:254 n:C:254 o:C:254 p:C:254",
       "at most 4000"},
      {"create old b:C:2", "exists (--force replaces it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = dbftool(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.DBF")));
  EXPECT_EQ(readAll(dir.file("old.DBF")), before);
  EXPECT_EQ(dbftool(dir, "create t a:C").status, 64);  // not NAME:TYPE:LENGTH
  ASSERT_EQ(dbftool(dir, "create old b:C:2 --force").status, 0);
  EXPECT_NE(readAll(dir.file("old.DBF")), before);
}

// FoxPro 2 and Visual FoxPro tables of every type each makes, read by the independent reader
// (python3-dbfread): version, fields as made, the memo file beside them. --like copies such a structure.
TEST(DbftoolCreate, FoxProFormatsAreReadByTheIndependentReader) {
  dbftest::TempDir dir;
  struct Case {
    std::string args;
    uint8_t version;
    const char* memoFile;  // "" for none
    const char* fields;    // as the reader gives them: name, type, length, decimals
  };
  const Case cases[] = {
      {"create FP name:C:10 qty:N:20:2 ratio:F:8:3 born:D ok:L notes:M pic:P obj:G --format foxpro", 0xF5, "FP.FPT",
       "NAME C 10 0,QTY N 20 2,RATIO F 8 3,BORN D 8 0,OK L 1 0,NOTES M 10 0,PIC P 10 0,OBJ G 10 0,"},
      {"create FPLAIN name:C:10 --format foxpro", 0x03, "", "NAME C 10 0,"},
      {"create VF name:C:10:null qty:I price:Y ratio:B:8:2 stamp:T born:D ok:L notes:M obj:G score:N:6:2:null "
       "--format vfp",
       0x30, "VF.FPT",
       "NAME C 10 0,QTY I 4 0,PRICE Y 8 0,RATIO B 8 2,STAMP T 8 0,BORN D 8 0,OK L 1 0,NOTES M 4 0,OBJ G 4 0,"
       "SCORE N 6 2,_NullFlags 0 1 0,"},
      {"create VLIKE --like '" + std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/VFP.DBF'", 0x30, "VLIKE.FPT",
       "NAME C 10 0,QTY I 4 0,PRICE Y 8 0,RATIO B 8 0,STAMP T 8 0,BORN D 8 0,OK L 1 0,NOTES M 4 0,SCORE N 6 2,"
       "_NullFlags 0 1 0,"},
  };
  const bool reader = std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
  writeFile(dir.file("fields.py"),
            "import sys, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], load=True)\n"
            "print(''.join('%s %s %d %d,' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields), len(t))\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = dbftool(dir, c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = c.args.substr(7, c.args.find(' ', 7) - 7);
    EXPECT_EQ(byteAt(dir.file(table + ".DBF"), 0), c.version);
    if (*c.memoFile) {
      const std::string memo = readAll(dir.file(c.memoFile));
      EXPECT_EQ(memo, std::string("\0\0\0\x08\0\0\0\x40", 8) + std::string(504, '\0'));  // next block 8, blocks of 64
    }
    if (c.version == 0x30) {  // the memo flag, and 263 bytes after the descriptors
      EXPECT_EQ(byteAt(dir.file(table + ".DBF"), 28), *c.memoFile ? 0x02 : 0x00);
      const std::string bytes = readAll(dir.file(table + ".DBF"));
      EXPECT_EQ(bytes.substr(bytes.size() - 265), "\r" + std::string(263, '\0') + "\x1A");
    }
    if (!reader) continue;
    ToolRun read = dbftest::runTool(dir, "/usr/bin/python3", "fields.py " + table + ".DBF");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, std::string(c.fields) + " 0\n");
  }
  if (!reader) GTEST_SKIP() << "python3-dbfread is not installed: the tables were not read back";
}

// --- pack and zap ---

// The memo layouts a packed table may have: dBASE III and IV (.DBT), FoxPro 2 and Visual FoxPro (.FPT).
enum class PackLayout { kDbase3, kDbase4, kFoxPro, kVisualFoxPro };

struct PackFiles {
  std::string memo;       // the memo file's name
  size_t headerBytes;     // of the table
  size_t recordBytes;
};

PackFiles packFiles(PackLayout layout) {
  switch (layout) {
    case PackLayout::kFoxPro: return {"T.FPT", 32u * 4 + 1, 22};
    case PackLayout::kVisualFoxPro: return {"T.FPT", 32u * 4 + 1 + 263, 16};
    default: return {"T.DBT", 32u * 4 + 1, 22};
  }
}

// An .FPT file as FoxPro writes one: a 512-byte header (next free block, block size 64, big-endian),
// each memo a text block (type 1, its length, the bytes) from a block boundary. Answers each text's block.
std::vector<uint32_t> writeFptFile(const std::string& path, const std::vector<std::string>& texts) {
  constexpr uint32_t kBlock = 64;
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string bytes(512, '\0');
  std::vector<uint32_t> blocks;
  for (const std::string& text : texts) {
    if (text.empty()) {
      blocks.push_back(0);
      continue;
    }
    blocks.push_back(static_cast<uint32_t>(bytes.size() / kBlock));
    bytes += be32(1) + be32(static_cast<uint32_t>(text.size())) + text;
    bytes.append((kBlock - bytes.size() % kBlock) % kBlock, '\0');
  }
  bytes.replace(0, 4, be32(static_cast<uint32_t>(bytes.size() / kBlock)));
  bytes[7] = static_cast<char>(kBlock);
  writeFile(path, bytes);
  return blocks;
}

// T.DBF with a memo file in `layout`, 6 records (2 and 5 deleted, memos on all but 3), and TNAME.NDX.
void writePackTable(const dbftest::TempDir& dir, PackLayout layout) {
  using namespace dbf::writer;
  std::vector<std::string> texts = {"first memo\r\n", std::string(700, 'x') + "\r\n", "", "fourth\r\n",
                                    "fifth, deleted\r\n", "sixth\r\nline two\r\n"};
  const bool fox = layout == PackLayout::kFoxPro || layout == PackLayout::kVisualFoxPro;
  const bool vfp = layout == PackLayout::kVisualFoxPro;
  if (fox) {  // FoxPro's memos end with their text
    for (std::string& text : texts)
      if (!text.empty()) text.resize(text.size() - 2);
  }
  std::vector<uint32_t> blocks =
      fox ? writeFptFile(dir.file("T.FPT"), texts)
          : writeDbtFile(dir.file("T.DBT"), layout == PackLayout::kDbase3 ? DbtLayout::kDbase3 : DbtLayout::kDbase4, texts);
  std::vector<RecordSpec> records;
  const char* names[] = {"ZOE", "AL", "MO", "BEA", "CY", "DI"};
  for (size_t r = 0; r < 6; ++r) {
    std::string pointer = memoFieldText(blocks[r]);
    if (vfp) pointer = {static_cast<char>(blocks[r]), static_cast<char>(blocks[r] >> 8), '\0', '\0'};
    records.push_back({{names[r], std::to_string(r + 1), pointer}, r == 1 || r == 4});
  }
  TableOptions options;
  options.version = layout == PackLayout::kDbase3 ? 0x83 : layout == PackLayout::kDbase4 ? 0x8B : vfp ? 0x30 : 0xF5;
  writeDbfFile(dir.file("T.DBF"), {{"NAME", 'C', 8}, {"N", 'N', 3}, {"NOTES", 'M', static_cast<uint8_t>(vfp ? 4 : 10)}},
               records, options);
  if (vfp) {  // Visual FoxPro's 263 bytes after the descriptors, counted in the header size
    std::string table = readAll(dir.file("T.DBF"));
    const size_t header = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
    table.insert(header, std::string(263, '\0'));
    table[8] = static_cast<char>(header + 263);
    table[9] = static_cast<char>((header + 263) >> 8);
    writeFile(dir.file("T.DBF"), table);
  }
}

const char* const kPackedDbtCsv =
    "recno,deleted,NAME,N,NOTES\r\n1,,ZOE,1,\"first memo\n\"\r\n2,,MO,3,\r\n3,,BEA,4,\"fourth\n\"\r\n"
    "4,,DI,6,\"sixth\nline two\n\"\r\n";
const char* const kPackedFptCsv =
    "recno,deleted,NAME,N,NOTES\r\n1,,ZOE,1,first memo\r\n2,,MO,3,\r\n3,,BEA,4,fourth\r\n"
    "4,,DI,6,\"sixth\nline two\"\r\n";

class DbftoolPackTest : public ::testing::TestWithParam<PackLayout> {
 protected:
  void SetUp() override {
    writePackTable(dir, GetParam());
    ASSERT_EQ(dbftool(dir, "create-index T TNAME NAME").status, 0);
  }
  dbftest::TempDir dir;
  const PackFiles files = packFiles(GetParam());
  const std::string kPackedCsv =
      GetParam() == PackLayout::kDbase3 || GetParam() == PackLayout::kDbase4 ? kPackedDbtCsv : kPackedFptCsv;
};

TEST_P(DbftoolPackTest, RemovesDeletedRecordsCompactsMemosAndRebuildsIndexes) {
  const auto memoBefore = std::filesystem::file_size(dir.file(files.memo));
  ToolRun run = dbftool(dir, "pack T TNAME");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 records kept, 2 removed"), std::string::npos) << run.out;
  EXPECT_EQ(dbftool(dir, "dump T --csv").out, kPackedCsv);
  EXPECT_LT(std::filesystem::file_size(dir.file(files.memo)), memoBefore);
  EXPECT_EQ(std::filesystem::file_size(dir.file("T.DBF")), files.headerBytes + 4u * files.recordBytes + 1);
  EXPECT_EQ(byteAt(dir.file("T.DBF"), 4), 4);  // the header's count
  ToolRun check = dbftool(dir, "check T TNAME");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("4 entries"), std::string::npos) << check.out;
  // Nothing is left beside the table.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find('~'), std::string::npos) << name;
  }
  // A new memo goes after the kept ones.
  ASSERT_EQ(dbftool(dir, "pack T TNAME").status, 0);
  EXPECT_EQ(dbftool(dir, "dump T --csv").out, kPackedCsv);
}

TEST_P(DbftoolPackTest, ZapEmptiesTableMemosAndIndexes) {
  ToolRun run = dbftool(dir, "zap T TNAME");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dbftool(dir, "dump T --csv").out, "recno,deleted,NAME,N,NOTES\r\n");
  EXPECT_EQ(std::filesystem::file_size(dir.file(files.memo)), 512u);
  ToolRun check = dbftool(dir, "check T TNAME");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("0 entries"), std::string::npos) << check.out;
}

TEST_P(DbftoolPackTest, RefusedWhileAnotherProgramHasTheTableOpen) {
  const std::string table = readAll(dir.file("T.DBF")), memo = readAll(dir.file(files.memo));
  {
    dbf::DbfFile other(dir.file("T.DBF"));  // this test process stands for the other program
    other.open();
    for (const char* command : {"pack T TNAME", "zap T"}) {
      ToolRun run = dbftool(dir, command);
      EXPECT_EQ(run.status, 1) << command;
      EXPECT_NE(run.err.find("another program has the table open; nothing was written"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(readAll(dir.file("T.DBF")), table);
  EXPECT_EQ(readAll(dir.file(files.memo)), memo);
  EXPECT_EQ(dbftool(dir, "pack T").status, 0);  // closed again: the pack goes ahead
}

// A pack killed at each point leaves the original table whole (until the files are put into place) or
// the packed one (after); one killed while putting them into place is undone by the next pack.
TEST_P(DbftoolPackTest, AKillAtAnyPointLeavesATableWhole) {
  const std::string original = dbftool(dir, "dump T --csv").out;
  const std::vector<std::string> names = {"T.DBF", files.memo, "TNAME.NDX"};
  std::vector<std::string> before;
  for (const std::string& f : names) before.push_back(readAll(dir.file(f)));
  const std::string binary = dbftest::toolBinary("DBFTOOL_BIN", "dbftool");
  struct Case {
    const char* point;
    bool packed;  // the packed table is in place after the kill
  };
  for (Case c : {Case{"table-written", false}, Case{"indexes-written", false}, Case{"journal-written", false},
                 Case{"backups-made", false}, Case{"first-renamed", false}, Case{"renamed", true}}) {
    SCOPED_TRACE(c.point);
    for (size_t i = 0; i < names.size(); ++i) writeFile(dir.file(names[i]), before[i]);
    ToolRun killed = dbftest::runTool(dir, "/usr/bin/env",
                                      std::string("DBFTOOL_TEST_STOP_AT=") + c.point + " '" + binary + "' pack T TNAME");
    EXPECT_EQ(killed.status, 128 + 9);  // the shell's report of a SIGKILL
    if (std::string(c.point) != "first-renamed") {
      EXPECT_EQ(dbftool(dir, "dump T --csv").out, c.packed ? kPackedCsv : original);
      if (!c.packed) {
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(readAll(dir.file(names[i])), before[i]) << names[i];
      }
    }
    ToolRun again = dbftool(dir, "pack T TNAME");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dbftool(dir, "dump T --csv").out, kPackedCsv);
    EXPECT_EQ(dbftool(dir, "check T TNAME").status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
  }
}

// The independent reader (python3-dbfread) reads the packed and the zapped table: exactly the kept
// records, their memos with them, nothing deleted left. (The reader takes a dBASE IV memo's stored
// length, which counts its 8-byte block header, for the text's: the 8 zero bytes it then reads past the
// text are dropped.)
TEST_P(DbftoolPackTest, TheIndependentReaderReadsThePackedTable) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  writeFile(dir.file("read.py"),
            "import json, sys, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], load=True)\n"
            "memo = lambda m: m.rstrip('\\0') if m else m\n"
            "print(json.dumps([len(t.deleted)] + [[r['NAME'], r['N'], memo(r['NOTES'])] for r in t.records]))\n");
  const bool fox = GetParam() == PackLayout::kFoxPro || GetParam() == PackLayout::kVisualFoxPro;
  const std::string end = fox ? "" : "\\r\\n";  // dBASE's memos end with a line end, FoxPro's with their text
  ASSERT_EQ(dbftool(dir, "pack T").status, 0);
  ToolRun packed = dbftest::runTool(dir, "/usr/bin/python3", "read.py T.DBF");
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.out, "[0, [\"ZOE\", 1, \"first memo" + end + "\"], [\"MO\", 3, null], [\"BEA\", 4, \"fourth" + end +
                            "\"], [\"DI\", 6, \"sixth\\r\\nline two" + end + "\"]]\n");
  ASSERT_EQ(dbftool(dir, "zap T").status, 0);
  ToolRun zapped = dbftest::runTool(dir, "/usr/bin/python3", "read.py T.DBF");
  ASSERT_EQ(zapped.status, 0) << zapped.err;
  EXPECT_EQ(zapped.out, "[0]\n");
}

// The OLE and picture memos of a Visual FoxPro table move with their records, each block with its type
// (0 picture here) and bytes; the pointers of the kept records name them in the compacted file.
TEST(DbftoolPack, BinaryMemosKeepTheirTypeAndBytes) {
  dbftest::TempDir dir;
  ASSERT_EQ(dbftool(dir, "create P name:C:4 notes:M pic:G --format vfp").status, 0);
  writeFile(dir.file("in.csv"), "name,notes,deleted\r\na,\"" + std::string(100, 'a') + "\",*\r\nb,picture,\r\nc,,\r\n");
  ASSERT_EQ(dbftool(dir, "import P in.csv").status, 0);
  // Record 2's picture: its text block made a picture (type 0), and named by the G field as well.
  std::string table = readAll(dir.file("P.DBF")), memo = readAll(dir.file("P.FPT"));
  const size_t header = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
  const size_t record2 = header + 13;  // records of 1 + 4 + 4 + 4 bytes
  table.replace(record2 + 9, 4, table.substr(record2 + 5, 4));
  table.replace(record2 + 5, 4, std::string(4, '\0'));
  const size_t oldBlock = static_cast<uint8_t>(table[record2 + 9]);
  memo[oldBlock * 64 + 3] = '\0';
  writeFile(dir.file("P.DBF"), table);
  writeFile(dir.file("P.FPT"), memo);

  ToolRun run = dbftool(dir, "pack P");
  ASSERT_EQ(run.status, 0) << run.err;
  table = readAll(dir.file("P.DBF"));
  memo = readAll(dir.file("P.FPT"));
  const size_t newBlock = static_cast<uint8_t>(table[header + 9]);
  EXPECT_EQ(newBlock, 8u);  // the first block past the header: record 1's memo is gone
  EXPECT_EQ(memo.size(), 9u * 64);
  EXPECT_EQ(memo.substr(newBlock * 64, 15), std::string("\0\0\0\0\0\0\0\x07picture", 15));
  EXPECT_EQ(memo.substr(0, 4), std::string("\0\0\0\x09", 4));  // the next free block
  EXPECT_EQ(dbftool(dir, "dump P --csv").out,
            "recno,deleted,NAME,NOTES,PIC\r\n1,,b,,(binary memo)\r\n2,,c,,\r\n");
}

std::string layoutName(PackLayout layout) {
  static const char* const kNames[] = {"Dbase3", "Dbase4", "FoxPro", "VisualFoxPro"};
  return kNames[static_cast<int>(layout)];
}

INSTANTIATE_TEST_SUITE_P(Layouts, DbftoolPackTest,
                         ::testing::Values(PackLayout::kDbase3, PackLayout::kDbase4, PackLayout::kFoxPro,
                                           PackLayout::kVisualFoxPro),
                         [](const auto& info) { return layoutName(info.param); });

// --- import ---

TEST(DbftoolImport, GoodRowsAppendedBadRowsReportedByLine) {
  dbftest::TempDir dir;
  ASSERT_EQ(dbftool(dir, "create T name:C:6 amount:N:6:2 day:D ok:L notes:M --codepage 1252").status, 0);
  ASSERT_EQ(dbftool(dir, "create-index T TNAME NAME").status, 0);
  const std::string csv =
      "AMOUNT,name,Day,notes,ok\r\n"                       // line 1: any order, any case
      "1.5,Café,2024-02-29,\"two\nlines\",t\r\n"           // 2 (a quoted line end: the row takes 2 lines)
      "12x,bad,,,\r\n"                                     // 4: no number
      "1000,wide,,,\r\n"                                   // 5: 1000.00 takes 7 places
      "1,date,20230229,,\r\n"                              // 6: no such day
      "1,\xE4\xB8\xAD,,,\r\n"                              // 7: not in code page 1252
      "1,toolong,,,\r\n"                                   // 8: 7 bytes in a C(6)
      "-2.25,Zoë,,\"a, \"\"quoted\"\" memo\",N\r\n"        // 9
      "1,x,,,,extra\r\n"                                   // 10: more values than the header
      ",,,,\r\n";                                          // 11: all blank
  writeFile(dir.file("in.csv"), csv);
  const std::string table = readAll(dir.file("T.DBF"));
  ToolRun strict = dbftool(dir, "import T in.csv TNAME --strict");
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("line 4: AMOUNT: not a number: 12x"), std::string::npos) << strict.err;
  EXPECT_EQ(readAll(dir.file("T.DBF")), table);

  ToolRun run = dbftool(dir, "import T in.csv TNAME");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("3 records appended, 6 rows refused"), std::string::npos) << run.out;
  for (const char* line : {"line 4: AMOUNT", "line 5: AMOUNT: the number 1000 is too wide", "line 6: DAY: not a date",
                           "line 7: NAME: a character is not in code page cp1252", "line 8: NAME: the text takes 7 bytes",
                           "line 10: the row has 6 values"})
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
  EXPECT_EQ(dbftool(dir, "dump T --csv").out,
            "recno,deleted,NAME,AMOUNT,DAY,OK,NOTES\r\n"
            "1,,Café,1.50,20240229,T,\"two\nlines\n\"\r\n"
            "2,,Zoë,-2.25,,N,\"a, \"\"quoted\"\" memo\n\"\r\n"
            "3,,,,,,\r\n");
  ToolRun check = dbftool(dir, "check T TNAME");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("3 entries"), std::string::npos) << check.out;
  writeFile(dir.file("bad.csv"), "NAME,NOPE\r\nx,y\r\n");
  ToolRun unknown = dbftool(dir, "import T bad.csv");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("the table has no field NOPE"), std::string::npos) << unknown.err;
}

// Held alone, an import writes in bulk and rebuilds the indexes; while another program has the table
// open, each row is an update of its own. Both give the same table and indexes.
TEST(DbftoolImport, SharedAndAloneImportsAgree) {
  dbftest::TempDir dir;
  std::string csv = "name,n,notes\r\n";
  for (int i = 0; i < 60; ++i)
    csv += "N" + std::to_string((i * 37) % 60) + "," + std::to_string(i) + "," + (i % 3 ? "memo " + std::to_string(i) : "") + "\r\n";
  writeFile(dir.file("in.csv"), csv);
  std::string dumps[2];
  for (int shared = 0; shared < 2; ++shared) {
    const std::string t = shared ? "S" : "A";
    ASSERT_EQ(dbftool(dir, "create " + t + " name:C:4 n:N:3 notes:M").status, 0);
    ASSERT_EQ(dbftool(dir, "create-index " + t + " " + t + "NAME NAME").status, 0);
    ASSERT_EQ(dbftool(dir, "create-index " + t + " " + t + "N N").status, 0);
    {
      std::unique_ptr<dbf::DbfFile> other;
      if (shared) {
        other = std::make_unique<dbf::DbfFile>(dir.file(t + ".DBF"));
        other->open();
      }
      ToolRun run = dbftool(dir, "import " + t + " in.csv " + t + "NAME " + t + "N");
      ASSERT_EQ(run.status, 0) << run.err;
    }
    ToolRun check = dbftool(dir, "check " + t + " " + t + "NAME " + t + "N");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("60 entries"), std::string::npos) << check.out;
    dumps[shared] = dbftool(dir, "dump " + t + " --csv").out;
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_NE(dumps[0].find("60,,N23,59,\"memo 59\n\"\r\n"), std::string::npos) << dumps[0];
}

// A Visual FoxPro table with every type it makes: values converted by their type (bad ones reported by
// line and field), null values, memos into the .FPT file; its dump imports back to the same values,
// held alone (in bulk) and in shared use alike, and the independent reader reads what was imported.
TEST(DbftoolImport, VisualFoxProTypesAndTheirRoundTrip) {
  dbftest::TempDir dir;
  const std::string fields =
      " name:C:10:null qty:I price:Y ratio:B:8:2 stamp:T born:D:null ok:L notes:M pic:G score:N:6:2:null --format vfp";
  ASSERT_EQ(dbftool(dir, "create V" + fields).status, 0);
  writeFile(dir.file("in.csv"),
            "name,qty,price,ratio,stamp,born,ok,notes,score\r\n"
            "Alpha,42,12.3456,3.25,2021-03-04T05:06:07.250,19991231,T,\"first memo\nline two\",12.50\r\n"
            ".NULL.,-2147483648,-92233720368.5477,1e-07,1970-01-01 00:00,.NULL.,,xx,.NULL.\r\n"
            ",,,,,,,,\r\n");
  ToolRun run = dbftool(dir, "import V in.csv");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string dump = dbftool(dir, "dump V --csv").out;
  EXPECT_EQ(dump,
            "recno,deleted,NAME,QTY,PRICE,RATIO,STAMP,BORN,OK,NOTES,PIC,SCORE,_NullFlags\r\n"
            "1,,Alpha,42,12.3456,3.25,2021-03-04T05:06:07.250,19991231,T,\"first memo\nline two\",,12.50,00\r\n"
            "2,,.NULL.,-2147483648,-92233720368.5477,1e-07,1970-01-01T00:00:00,.NULL.,,xx,,.NULL.,07\r\n"
            "3,,,0,0,0.0,,,,,,,00\r\n");

  struct Bad {
    const char* column;
    const char* value;
    const char* says;
  };
  const Bad bad[] = {
      {"qty", "2147483648", "QTY: the integer 2147483648 is out of range"},
      {"qty", "-2147483649", "QTY: the integer -2147483649 is out of range"},
      {"qty", "1.5", "QTY: not an integer: 1.5"},
      {"price", "1.23456", "PRICE: not a currency amount"},
      {"price", "123456789012345", "PRICE: not a currency amount"},
      {"ratio", "x", "RATIO: not a number: x"},
      {"stamp", "2021-02-30 10:00:00", "STAMP: not a date-time"},
      {"stamp", "2021-03-04 25:00:00", "STAMP: not a date-time"},
      {"stamp", "2021-03-04T05:06:07.2501", "STAMP: not a date-time"},
      {"ok", ".NULL.", "OK: not a logical value"},  // OK may not hold null
      {"pic", "(binary memo)", "PIC: OLE, picture and blob memos (G, P, W) cannot be imported"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.value);
    writeFile(dir.file("bad.csv"), std::string(b.column) + "\r\n\"" + b.value + "\"\r\n");
    ToolRun refused = dbftool(dir, "import V bad.csv");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(std::string("line 2: ") + b.says), std::string::npos) << refused.err;
  }
  EXPECT_EQ(dbftool(dir, "dump V --csv").out, dump);

  writeFile(dir.file("dump.csv"), dump);
  for (const char* copy : {"ALONE", "SHARED"}) {
    SCOPED_TRACE(copy);
    ASSERT_EQ(dbftool(dir, std::string("create ") + copy + " --like V").status, 0);
    std::unique_ptr<dbf::DbfFile> other;
    if (std::string(copy) == "SHARED") {
      other = std::make_unique<dbf::DbfFile>(dir.file(std::string(copy) + ".DBF"));
      other->open();
    }
    ToolRun again = dbftool(dir, std::string("import ") + copy + " dump.csv");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dbftool(dir, std::string("dump ") + copy + " --csv").out, dump);
  }

  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  writeFile(dir.file("read.py"),
            "import sys, dbfread\n"
            "for r in dbfread.DBF(sys.argv[1], load=True).records: print(list(r.values()))\n");
  ToolRun read = dbftest::runTool(dir, "/usr/bin/python3", "read.py SHARED.DBF");
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "['Alpha', 42, Decimal('12.3456'), 3.25, datetime.datetime(2021, 3, 4, 5, 6, 7, 250000), "
            "datetime.date(1999, 12, 31), True, 'first memo\\r\\nline two', None, 12.5, b'\\x00']\n"
            "['', -2147483648, Decimal('-92233720368.5477'), 1e-07, datetime.datetime(1970, 1, 1, 0, 0), None, None, "
            "'xx', None, None, b'\\x07']\n"
            "['', 0, Decimal('0'), 0.0, None, None, None, None, None, None, b'\\x00']\n");
}

// dump --csv of a table, imported into an empty table of the same structure, dumps the same.
TEST(DbftoolImport, DumpImportsBackToTheSameValues) {
  dbftest::TempDir dir;
  for (const char* table : {"W1252", "U8"}) {
    for (const char* ext : {".DBF", ".DBT", ".CPG"}) {
      std::string from = kCodePageFixtures + table + ext;
      if (std::filesystem::exists(from)) writeFile(dir.file(std::string(table) + ext), readAll(from));
    }
  }
  // Code page 437 (the default), with characters only it has.
  ASSERT_EQ(dbftool(dir, "create D437 name:C:10 n:N:5:1 notes:M").status, 0);
  writeFile(dir.file("d437.csv"), "name,n,notes\r\n\xE2\x95\x94\xE2\x95\x90\xC2\xBD\xC3\x87,-1.5,\xE2\x96\x91\xC3\xBF\n\r\n");
  ASSERT_EQ(dbftool(dir, "import D437 d437.csv").status, 0);
  for (const char* table : {"W1252", "U8", "D437"}) {
    SCOPED_TRACE(table);
    ToolRun dump = dbftool(dir, std::string("dump ") + table + " --csv");
    ASSERT_EQ(dump.status, 0) << dump.err;
    writeFile(dir.file("dump.csv"), dump.out);
    const std::string copy = std::string(table) + "C";
    ASSERT_EQ(dbftool(dir, "create " + copy + " --like " + table + " --force").status, 0);
    ToolRun import = dbftool(dir, "import " + copy + " dump.csv");
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(dbftool(dir, "dump " + copy + " --csv").out, dump.out);
  }
}

}  // namespace
