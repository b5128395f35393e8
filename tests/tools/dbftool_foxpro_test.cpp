// dbftool on FoxPro and Visual FoxPro tables (tests/fixtures/foxpro, written by python3-dbf and by hand,
// see tools/fixtures/make_foxpro_fixtures.py): dump --csv gives every field's value as the independent
// reader (python3-dbfread) reads it, FPT memos included, null values as ".NULL."; info names the version,
// the table flags and each field's flags.
#include <gtest/gtest.h>

#include <fstream>

#include "dbf/expected_readings.h"
#include "dump_vs_reading.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using dbftest::ToolRun;

const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/";

ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The reading's text for a field and the dump's agree: numbers (N) as numbers, logicals unknown as "?",
// memos with their line ends as line feeds, everything else exactly.
void expectAgrees(const std::string& dumped, const dbftest::JsonValue& read, const std::string& name) {
  if (read.kind == dbftest::JsonValue::kNull) {
    EXPECT_TRUE(dumped.empty() || dumped == "?") << name << " = \"" << dumped << "\"";
    return;
  }
  ASSERT_EQ(read.kind, dbftest::JsonValue::kString) << name;
  if (read.text != ".NULL." && !dumped.empty() && dumped != read.text && read.text.find('.') != std::string::npos &&
      std::strtod(read.text.c_str(), nullptr) == std::strtod(dumped.c_str(), nullptr) &&
      dumped.find_first_not_of("-0123456789.") == std::string::npos)
    return;  // a numeric field's stored digits (12.50) and the reader's number (12.5)
  EXPECT_EQ(dumped, withoutCarriageReturns(read.text)) << name;
}

class FoxProFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(FoxProFixture, DumpAgreesWithTheIndependentReader) {
  const std::string table = GetParam();
  dbftest::TempDir dir;
  ToolRun csv = dbftool(dir, "dump '" + kFixtures + table + "' --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  dbftest::expectDumpMatchesReading(
      csv.out, dbftest::readJsonl(kFixtures + table + ".jsonl"),
      [](const std::string& dumped, const dbftest::JsonValue& read, const std::string& name, size_t) {
        expectAgrees(dumped, read, name);
      });
}

INSTANTIATE_TEST_SUITE_P(Tables, FoxProFixture, ::testing::Values("VFP", "FP2", "AUTO", "VAR", "CDX"));

TEST(DbftoolFoxPro, InfoNamesTheVersionAndTheFlags) {
  struct Case {
    const char* table;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"VFP",
       {"Version      0x30 (Visual FoxPro)\n", "    1  NAME        C         10         0  null\n",
        "   10  _NULLFLAGS  0          2         0  system binary\n", "Fields       10\n"}},
      {"FP2", {"Version      0xF5 (FoxPro 2 with memo)\n", "Fields       4\n", "Last update  2026-12-17\n"}},  // year byte 26
      {"AUTO",
       {"Version      0x31 (Visual FoxPro with autoincrement)\n",
        "    1  ID          +          4         0  autoincrement(next 4, step 1)\n"}},
      {"VAR", {"Version      0x32 (Visual FoxPro with varchar or varbinary)\n", "  binary\n"}},
      {"CDX", {"Flags        0x01 (structural index)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    dbftest::TempDir dir;
    ToolRun info = dbftool(dir, "info '" + kFixtures + c.table + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    for (const std::string& line : c.lines) EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
  }
}

// check reads every memo the records name in the .FPT file and names the first that lies outside it.
TEST(DbftoolFoxPro, CheckFindsMemosOutsideTheFptFile) {
  dbftest::TempDir dir;
  for (const char* extension : {".DBF", ".FPT"}) {
    std::ifstream in(kFixtures + std::string("VFP") + extension, std::ios::binary);
    std::ofstream(dir.file(std::string("VFP") + extension), std::ios::binary) << in.rdbuf();
  }
  ToolRun sound = dbftool(dir, "check VFP");
  EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
  EXPECT_NE(sound.out.find("VFP.FPT: 3 memos, each inside the file\n"), std::string::npos) << sound.out;

  // Record 3's memo cut off: the file ends 50 bytes into its text (record 2 names an empty one).
  const std::string fpt = dbftest::readAll(dir.file("VFP.FPT"));
  std::ofstream(dir.file("VFP.FPT"), std::ios::binary | std::ios::trunc) << fpt.substr(0, fpt.size() - 250);
  ToolRun damaged = dbftool(dir, "check VFP");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("VFP.FPT: record 3, NOTES: the memo at block"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("past the end of the file"), std::string::npos) << damaged.out;
}

}  // namespace
