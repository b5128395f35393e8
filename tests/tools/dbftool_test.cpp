// dbftool as people and scripts use it: info and dump on the shared fixtures (the CSV agrees with the
// independent readings, memo texts included), table names with or without extension in any case, and
// the engine's errors as "Runtime error N" plus the explaining line with exit status N.
#include <gtest/gtest.h>

#include <fstream>

#include "base/runtime_error.h"
#include "csv_rows.h"
#include "dbf/expected_readings.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"

namespace {

using dbftest::ToolRun;

// The arguments go over as one command-line string, so callers put single quotes around each path
// to keep it one argument.
ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

using dbftest::parseCsv;

// rfind with start position 0 can only match at the very beginning, so it is a prefix test: MEMO3
// and MEMO4XB bring their .DBT along, PEOPLE and SHPLIB have only the .DBF copied.
void copyTable(const std::string& table, const dbftest::TempDir& dir) {
  dbftest::copyFixture(table + ".DBF", dir);
  if (table.rfind("MEMO", 0) == 0) dbftest::copyFixture(table + ".DBT", dir);
}

class DbftoolFixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  // GoogleTest builds a new fixture object for each test and parameter, so every run works in its
  // own directory.
  dbftest::TempDir dir;
};

TEST_P(DbftoolFixtureTest, CsvDumpAgreesWithIndependentReadings) {
  std::string table = GetParam();
  copyTable(table, dir);
  // Each expected record is a list of name and value pairs: entry 0 the record number, entry 1 the
  // deleted flag, the fields from entry 2. That is the column order of the CSV, so one index
  // serves both.
  auto expected = dbftest::readJsonl(dbftest::fixturePath("expected/" + table + ".jsonl"));
  // SHPLIB's byte 29 says ANSI (1252), as its writer stamps every table, but its text is code page 437,
  // which is how the independent readings were decoded.
  std::string codePage = table == std::string("SHPLIB") ? " --codepage 437" : "";
  ToolRun run = dbftool(dir, "dump '" + dir.file(table) + "' --csv" + codePage);
  ASSERT_EQ(run.status, 0) << run.err;
  auto rows = parseCsv(run.out);
  // One row more than the records, for the header. This has to be an ASSERT, since the loops below
  // index rows by the expected count.
  ASSERT_EQ(rows.size(), expected.size() + 1);
  // The header row: recno, deleted, then the field names; the field types come from the table's info.
  ASSERT_EQ(rows[0].size(), expected[0].size());
  EXPECT_EQ(rows[0][0], "recno");
  EXPECT_EQ(rows[0][1], "deleted");
  ToolRun info = dbftool(dir, "info '" + dir.file(table) + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  std::vector<char> types;
  for (size_t i = 2; i < rows[0].size(); ++i) {
    EXPECT_EQ(rows[0][i], expected[0][i].first);
    // The blanks on both sides keep a name from matching inside a longer one: "  ID " is not found
    // in "  IDX ".
    size_t at = info.out.find("  " + rows[0][i] + " ");
    ASSERT_NE(at, std::string::npos) << info.out;
    // The type letter is the first non-blank after the name. For ID the search starts at + 2 + 2,
    // just past the two leading blanks and the two letters.
    types.push_back(info.out[info.out.find_first_not_of(' ', at + 2 + rows[0][i].size())]);
  }
  for (size_t r = 0; r < expected.size(); ++r) {
    const auto& e = expected[r];
    const auto& row = rows[r + 1];
    SCOPED_TRACE("record " + row[0]);
    ASSERT_EQ(row.size(), e.size());
    // The cast makes to_string give a plain integer such as "3", the form the CSV has.
    EXPECT_EQ(row[0], std::to_string(static_cast<int>(e[0].second.number)));
    EXPECT_EQ(row[1], e[1].second.boolean ? "*" : "");
    for (size_t i = 2; i < e.size(); ++i) {
      std::string why;
      // types has no entries for recno and deleted, hence i - 2: column 2 is checked with
      // types[0].
      EXPECT_TRUE(dbftest::agrees(types[i - 2], row[i], e[i].second, &why))
          << e[i].first << " = \"" << row[i] << "\": " << why;
    }
  }
}

TEST_P(DbftoolFixtureTest, InfoAndPlainDump) {
  std::string table = GetParam();
  copyTable(table, dir);
  auto expected = dbftest::readJsonl(dbftest::fixturePath("expected/" + table + ".jsonl"));
  ToolRun info = dbftool(dir, "info '" + dir.file(table) + ".DBF'");
  ASSERT_EQ(info.status, 0) << info.err;
  // The newline ends the number, so a count of 6 would not be satisfied by a line saying 60.
  EXPECT_NE(info.out.find("Records      " + std::to_string(expected.size()) + "\n"), std::string::npos)
      << info.out;
  // The record number and the deleted flag are entries of the reading but not fields of the table.
  EXPECT_NE(info.out.find("Fields       " + std::to_string(expected[0].size() - 2) + "\n"), std::string::npos);
  ToolRun dump = dbftool(dir, "dump '" + dir.file(table) + "'");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const auto& e : expected) {
    int recno = static_cast<int>(e[0].second.number);
    // The newline closes the heading here too: "Record 1" cannot match "Record 10", nor can a live
    // record match one marked deleted.
    std::string heading = "Record " + std::to_string(recno) + (e[1].second.boolean ? " (deleted)\n" : "\n");
    EXPECT_NE(dump.out.find(heading), std::string::npos) << heading;
  }
}

// A table added here needs its .DBF fixture, an expected .jsonl with at least one record (the
// tests read expected[0]) and, if its name starts with MEMO, a .DBT.
INSTANTIATE_TEST_SUITE_P(SharedFixtures, DbftoolFixtureTest,
                         ::testing::Values("PEOPLE", "SHPLIB", "MEMO3", "MEMO4XB"));

TEST(Dbftool, PlainDumpShowsFieldsAndMemoLines) {
  dbftest::TempDir dir;
  copyTable("MEMO3", dir);
  ToolRun dump = dbftool(dir, "dump '" + dir.file("MEMO3") + "'");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Names are padded to the longest, CREATED with 7 letters, so values start after 2 + 7 + 2 = 11
  // columns, and further memo lines are indented by the same 11.
  EXPECT_NE(dump.out.find("Record 3\n  ID     : 3\n  TITLE  : paragraphs, CR LF\n  CREATED: 19930410\n"
                          "  NOTES  : First paragraph of a memo with hard line breaks.\n"
                          "           Each line ends with CR LF"),
            std::string::npos)
      << dump.out.substr(0, 2000);
}

TEST(Dbftool, TableNamesAsTheProgramTakesThem) {
  dbftest::TempDir dir;
  dbftest::copyFixture("PEOPLE.DBF", dir);
  // The file on disk is PEOPLE.DBF, so on a case-sensitive file system the other spellings are
  // found only if the tool matches names without regard to case.
  for (const char* name : {"PEOPLE", "people", "People.dbf", "PEOPLE.DBF"}) {
    ToolRun run = dbftool(dir, "info '" + dir.file(name) + "'");
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_NE(run.out.find("Records      60"), std::string::npos) << name;
  }
}

TEST(Dbftool, CsvQuotesAndConvertsText) {
  dbftest::TempDir dir;
  std::vector<dbf::writer::FieldSpec> fields = {{"NAME", 'C', 12}, {"N", 'N', 3}};
  std::vector<dbf::writer::RecordSpec> records = {{{"a,b", "1"}}, {{"say \"hi\"", "2"}},
                                                  {{"  Gr\x81\xE1 ", "*"}, true}};
  dbf::writer::writeDbfFile(dir.file("Q.DBF"), fields, records);
  ToolRun run = dbftool(dir, "dump '" + dir.file("Q") + "' --csv");
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the values holding a comma or a quote are quoted, with inner quotes doubled. In record 3
  // the leading blanks stay and the trailing one goes, and the bytes 81 and E1, code page 437 for
  // ü and ß, come out as UTF-8.
  EXPECT_EQ(run.out,
            "recno,deleted,NAME,N\r\n1,,\"a,b\",1\r\n2,,\"say \"\"hi\"\"\",2\r\n3,*,  Gr\xC3\xBC\xC3\x9F,*\r\n");
}

// FoxBASE (0xFB) names no memo file layout: its memo fields read as empty, and no memo file is looked for.
TEST(Dbftool, MemoFieldsOfATableWithoutMemoLayoutReadEmpty) {
  dbftest::TempDir dir;
  dbf::writer::TableOptions options;
  options.version = 0xFB;
  // The memo field holds "3" rather than blanks, so the empty NOTES column below does not come
  // from an empty field.
  dbf::writer::writeDbfFile(dir.file("FB.DBF"), {{"ID", 'N', 2}, {"NOTES", 'M', 10}}, {{{"1", "3"}}}, options);
  ToolRun run = dbftool(dir, "dump '" + dir.file("FB") + "' --csv");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "recno,deleted,ID,NOTES\r\n1,,1,\r\n");
  ToolRun info = dbftool(dir, "info '" + dir.file("FB") + "'");
  EXPECT_NE(info.out.find("0xFB (FoxBASE)"), std::string::npos) << info.out;
}

TEST(Dbftool, EngineErrorsEndTheToolWithTheirCode) {
  dbftest::TempDir dir;
  std::string sound = dbf::writer::tableImage({{"A", 'C', 3}}, {{{"x"}}});
  std::string badVersion = sound, damaged = sound;
  badVersion[0] = 0x04;
  // The header size is a little-endian 16-bit number at offset 8. One field needs 32 + 32 + 1 = 65
  // bytes, which leaves the high byte zero, so changing the low byte alone gives exactly 20.
  damaged[8] = 20;  // header size 20
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(dir.file("V.DBF"), std::ios::binary) << badVersion;
  std::ofstream(dir.file("D.DBF"), std::ios::binary) << damaged;
  struct Case {
    std::string args;
    int code;
    const char* line;
  };
  const Case cases[] = {
      {"info '" + dir.file("NONE") + "'", 2, "NONE.DBF failed: file not found"},
      {"dump '" + dir.file("V") + "'", 1001, "V.DBF failed"},
      {"dump '" + dir.file("D") + "' --csv", 1009, "the header size 20 is below 33"},
  };
  for (const Case& c : cases) {
    ToolRun run = dbftool(dir, c.args);
    // A POSIX exit status keeps only 8 bits, too few for 1001 or 1009, so the expected status
    // comes from exitStatusFor and the full code is checked in the headline.
    EXPECT_EQ(run.status, dbf::exitStatusFor(c.code)) << c.args;
    std::string headline = "Runtime error " + std::to_string(c.code) + "\n";
    // Comparing the start of the output requires the headline to come first, and substr copes with
    // output shorter than that.
    EXPECT_EQ(run.err.substr(0, headline.size()), headline) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
}

TEST(Dbftool, WrongArgumentsShowUsage) {
  dbftest::TempDir dir;
  // In turn: no command, an unknown one, a missing table, one argument too many and an unknown
  // option.
  for (const char* args : {"", "frobnicate", "info", "dump a b", "dump a --tsv"}) {
    ToolRun run = dbftool(dir, args);
    EXPECT_EQ(run.status, 64) << args;
    EXPECT_NE(run.err.find("usage: dbftool"), std::string::npos) << args << ": " << run.err;
  }
  // Help that was asked for is no error, so it ends with 0.
  EXPECT_EQ(dbftool(dir, "help").status, 0);
}

}  // namespace
