// dbftool on tables in other code pages, written by an independent writer (python3-dbf, see
// tests/fixtures/codepages/make_fixtures.py): info names each table's page and where it came from, dump
// and dump --csv write what an independent reader (python3-dbfread) reads, --codepage overrides, --raw
// gives the stored bytes, and set-codepage writes byte 29 alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dbf/expected_readings.h"
#include "dump_vs_reading.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"

namespace {

using dbftest::ToolRun;

// The path must end in a slash, because the callers append a bare file name to it.
const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/codepages/";
// expectAgrees indexes this by column number, so the letters must stay in the column order of the
// fixtures: column 2, AMOUNT, is compared as N. A fixture with other columns needs its own string.
const std::string kFieldTypes = "CCNDLM";  // NAME, CITY, AMOUNT, SINCE, ACTIVE, NOTES

// Binary mode keeps CR LF and bytes above 0x7F as given. The temporary stream closes at the end of
// the statement, so the file is complete before the next tool run reads it.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

// Tests work on copies because set-codepage changes the table in place, and the fixtures in the
// source tree must stay as they are.
void copyCodePageTable(const std::string& table, const dbftest::TempDir& dir) {
  for (const char* extension : {".DBF", ".DBT", ".CPG"}) {
    std::string from = kFixtures + table + extension;
    // Parts a fixture lacks are skipped. That matters for .CPG: a table without one takes its page
    // from byte 29.
    if (std::ifstream(from).good()) writeFile(dir.file(table + extension), dbftest::readAll(from));
  }
}

// Every record of the CSV dump agrees with the reading, field by field.
void expectAgrees(const std::string& csv, const std::vector<dbftest::JsonRecord>& expected) {
  dbftest::expectDumpMatchesReading(
      csv, expected,
      [](const std::string& dumped, const dbftest::JsonValue& read, const std::string& name, size_t field) {
        std::string why;
        EXPECT_TRUE(dbftest::agrees(kFieldTypes[field], dumped, read, &why))
            << name << " = \"" << dumped << "\": " << why;
      });
}

struct Fixture {
  // Base name without extension. It also becomes the test's name suffix, so it may hold only
  // letters, digits and underscores.
  const char* table;
  const char* codePage;  // as info shows it
  const char* name;      // record 1's NAME
};

class CodePageFixtureTest : public ::testing::TestWithParam<Fixture> {
 protected:
  // googletest builds a new fixture object for each parameter, so no table sees files left by
  // another.
  dbftest::TempDir dir;
};

TEST_P(CodePageFixtureTest, InfoNamesThePageAndDumpsAgreeWithTheIndependentReader) {
  const Fixture& f = GetParam();
  copyCodePageTable(f.table, dir);
  ToolRun info = dbftool(dir, std::string("info ") + f.table);
  ASSERT_EQ(info.status, 0) << info.err;
  // The newline in the pattern pins the end of the line, so the source in parentheses must match
  // in full and not just the page name.
  EXPECT_NE(info.out.find(std::string("Code page    ") + f.codePage + "\n"), std::string::npos) << info.out;

  ToolRun csv = dbftool(dir, std::string("dump ") + f.table + " --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The expected reading comes straight from the source tree, since copyCodePageTable copies no
  // .jsonl file.
  expectAgrees(csv.out, dbftest::readJsonl(kFixtures + f.table + ".jsonl"));

  ToolRun plain = dbftool(dir, std::string("dump ") + f.table);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Labels are padded to the longest field name: AMOUNT and ACTIVE have six letters, so NAME gets
  // two blanks before the colon.
  EXPECT_NE(plain.out.find(std::string("Record 1\n  NAME  : ") + f.name + "\n"), std::string::npos) << plain.out;
}

INSTANTIATE_TEST_SUITE_P(
    Families, CodePageFixtureTest,
    ::testing::Values(Fixture{"W1252", "cp1252 (byte 29 = 0x03, Windows ANSI)", "Café Müller"},
                      Fixture{"D850", "cp850 (byte 29 = 0x02, International MS-DOS)", "Gruß Øresund"},
                      Fixture{"R866", "cp866 (byte 29 = 0x26, Russian OEM)", "Москва"},
                      Fixture{"C1251", "cp1251 (byte 29 = 0xC9, Russian Windows)", "Київ"},
                      Fixture{"U8", "utf-8 (.cpg file: U8.CPG says \"UTF-8\")", "Москва"}),
    [](const auto& info) { return std::string(info.param.table); });

// Where python3-dbfread is installed, it reads the fixtures again, and a table whose byte 29 dbftool
// changed, live.
TEST(DbftoolCodePages, TheIndependentReaderAgreesLive) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  dbftest::TempDir dir;
  copyCodePageTable("W1252", dir);
  copyCodePageTable("U8", dir);
  // This must come before both readings. The stored bytes stay the same but now mean cp850, so
  // 0xE9, "é" in cp1252, has to come out as "Ú" from both programs. The stored .jsonl holds the
  // cp1252 reading and would no longer fit, hence the live one.
  ASSERT_EQ(dbftool(dir, "set-codepage W1252 cp850").status, 0);
  for (const char* table : {"W1252", "U8"}) {
    SCOPED_TRACE(table);
    // The script path is quoted in case the source directory holds blanks.
    ToolRun oracle = dbftest::runTool(dir, "/usr/bin/python3",
                                      "'" + kFixtures + "read_expected.py' " + table + ".DBF");
    ASSERT_EQ(oracle.status, 0) << oracle.err;
    // readJsonl takes a path, so the captured output goes through a file.
    writeFile(dir.file("reading.jsonl"), oracle.out);
    auto expected = dbftest::readJsonl(dir.file("reading.jsonl"));
    ToolRun csv = dbftool(dir, std::string("dump ") + table + " --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    expectAgrees(csv.out, expected);
  }
}

TEST(DbftoolCodePages, OptionRawBytesAndBrokenSequences) {
  dbftest::TempDir dir;
  copyCodePageTable("W1252", dir);
  copyCodePageTable("U8", dir);
  struct Case {
    std::string args;
    std::string line;  // a line the output holds
  };
  // The option is tried in both spellings, with a blank and with "=", and against both sources of
  // a page: U8's .CPG file and W1252's byte 29. Under cp437 the stored bytes E9 and FC read as
  // U+0398 and U+207F; with --raw they come out unconverted. In the CSV lines "1,," is record
  // number 1 and an empty deleted column.
  const Case cases[] = {
      {"info U8 --codepage koi8-r", "Code page    koi8-r (--codepage)\n"},
      {"info W1252 --codepage=OEM", "Code page    cp437 (--codepage)\n"},
      {"dump W1252 --csv --codepage 437", "1,,Caf\u0398 M\u207Fller,Z\u207Frich,"},
      {"dump W1252 --csv --raw", "1,,Caf\xE9 M\xFCller,Z\xFCrich,"},
      {"dump U8 --csv --raw", "1,,\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0,"},
      {"dump W1252 --raw", "  NAME  : Caf\xE9 M\xFCller\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = dbftool(dir, c.args);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.args << ":\n" << run.out;
  }

  // A UTF-8 field cut inside a character shows one replacement mark; control characters come out as
  // they are in CSV.
  dbf::writer::writeDbfFile(dir.file("CUT.DBF"), {{"A", 'C', 6}, {"B", 'C', 3}},
                            {{{"ab\xE2\x82", "\x1B[m"}}});
  // The name is spelled without a hyphen here, unlike in U8.CPG, and must still select UTF-8.
  writeFile(dir.file("CUT.CPG"), "utf8");
  ToolRun cut = dbftool(dir, "dump CUT --csv");
  // E2 opens a three-byte sequence and only 82 follows, so the two bytes together give a single EF
  // BF BD, not one mark each.
  EXPECT_EQ(cut.out, "recno,deleted,A,B\r\n1,,ab\xEF\xBF\xBD,\x1B[m\r\n");

  // Shift-JIS (byte 29 = 0x7B): pairs whose second byte is ASCII ("表" is 95 5C), a comma beside them.
  dbf::writer::TableOptions japanese;
  japanese.languageDriver = 0x7B;
  // The bytes split as 93 FA, 96 7B, 2C, 95 5C and B1: two pairs, a real comma, another pair and a
  // single-byte half-width kana. A reader going byte by byte would take 7B for "{" and 5C for a
  // backslash.
  dbf::writer::writeDbfFile(dir.file("JP.DBF"), {{"A", 'C', 10}}, {{{"\x93\xfa\x96\x7b,\x95\x5c\xb1"}}}, japanese);
  ToolRun jp = dbftool(dir, "dump JP --csv");
  // The quotes are there because of the comma in the value.
  EXPECT_EQ(jp.out, "recno,deleted,A\r\n1,,\"日本,表ｱ\"\r\n");
}

TEST(DbftoolCodePages, SetCodePageWritesByte29Alone) {
  dbftest::TempDir dir;
  copyCodePageTable("W1252", dir);
  copyCodePageTable("U8", dir);
  std::string before = dbftest::readAll(dir.file("W1252.DBF"));
  ToolRun set = dbftool(dir, "set-codepage W1252 windows-1251");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "W1252.DBF: byte 29 = 0xC9 (was 0x03), cp1251\n");
  std::string after = dbftest::readAll(dir.file("W1252.DBF"));
  // The sizes must match before the loop, which indexes both strings up to the size of the new
  // one.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (i != 29) {
      // ASSERT stops at the first differing byte, where EXPECT could print a failure for each byte
      // of a shifted file.
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // Without the cast, a signed char holding 0xC9 would compare as -55.
  EXPECT_EQ(static_cast<uint8_t>(after[29]), 0xC9);
  EXPECT_EQ(dbftest::readAll(dir.file("W1252.DBT")), dbftest::readAll(kFixtures + "W1252.DBT"));
  ToolRun info = dbftool(dir, "info W1252");
  EXPECT_NE(info.out.find("Code page    cp1251 (byte 29 = 0xC9, Russian Windows)\n"), std::string::npos);

  // A .cpg file still decides: a note says so.
  ToolRun shadowed = dbftool(dir, "set-codepage U8 1252");
  // The shadowed change still counts as a success; the note goes to stderr and leaves the status
  // at 0.
  EXPECT_EQ(shadowed.status, 0) << shadowed.err;
  EXPECT_NE(shadowed.err.find("U8.CPG says \"UTF-8\", and a .cpg file decides over byte 29"), std::string::npos)
      << shadowed.err;
}

TEST(DbftoolCodePages, WrongCodePageNamesAreUsageErrors) {
  dbftest::TempDir dir;
  copyCodePageTable("W1252", dir);
  std::string before = dbftest::readAll(dir.file("W1252.DBF"));
  struct Case {
    const char* args;
    const char* says;
  };
  // cp895 and utf-8 fail for different reasons: the first is no known page, the second is known
  // but has no value that byte 29 could hold. The list of known pages is matched only at its
  // start, so pages added further on do not break the test.
  const Case cases[] = {
      {"dump W1252 --codepage klingon", "unknown code page \"klingon\"; known: cp437, "},
      {"info W1252 --codepage", "--codepage needs a code page name; known: cp437, "},
      {"dump W1252 --raw --codepage 1252", "--raw writes the stored bytes"},
      {"set-codepage W1252 cp895", "unknown code page \"cp895\"; known: "},
      {"set-codepage W1252 utf-8", "utf-8 has no language driver ID for byte 29; a .cpg file"},
      {"set-codepage W1252", "give a table and a code page name"},
  };
  for (const Case& c : cases) {
    ToolRun run = dbftool(dir, c.args);
    EXPECT_EQ(run.status, 64) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    EXPECT_NE(run.err.find("usage: dbftool"), std::string::npos) << c.args << ": " << run.err;
  }
  // One comparison after the loop covers all the cases, as a write by any of them would still show
  // here.
  EXPECT_EQ(dbftest::readAll(dir.file("W1252.DBF")), before);
}

}  // namespace
