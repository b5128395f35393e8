// dbftool on other programs' files and hand-made edge cases: the named file and no other beside files
// whose names differ only in case, no command destroying what it reads, memo texts as stored (line
// feeds alone, other block sizes, a lost memo file), values as stored (leading blanks, control bytes)
// and key expressions that mean what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

namespace {

using dbftest::readAll;
using dbftest::ToolRun;
using dbf::writer::memoFieldText;

// The arguments form one command line, so tests put single quotes inside it around empty names and
// expressions with blanks or parentheses.
ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

// Writes a table under exactly `name` (the writer creates the name it is given).
void writeTable(const dbftest::TempDir& dir, const std::string& name, const std::vector<dbf::writer::FieldSpec>& fields,
                const std::vector<dbf::writer::RecordSpec>& records, uint8_t version = 0x03) {
  // The default version suits tables without memos. Tables with an M field pass 0x83 with a dBASE
  // III memo file or 0x8B with a dBASE IV one.
  dbf::writer::TableOptions options;
  options.version = version;
  dbf::writer::writeDbfFile(dir.file(name), fields, records, options);
}

// PEOPLE.DBF and people.dbf side by side, with different fields and records, each with its own index.
class TwoTablesTest : public ::testing::Test {
 protected:
  // This needs a file system that tells case apart; elsewhere the second table would overwrite the
  // first. Record counts (3 and 2) and key fields (NAME and CITY) differ, so any output shows
  // which file was opened.
  void SetUp() override {
    writeTable(dir, "PEOPLE.DBF", {{"NAME", 'C', 10}, {"AGE", 'N', 3}},
               {{{"ZOE", "30"}}, {{"AL", "40"}}, {{"MO", "5"}}});
    writeTable(dir, "people.dbf", {{"CITY", 'C', 8}}, {{{"BERN"}}, {{"AARAU"}}});
    ASSERT_EQ(dbftool(dir, "create-index PEOPLE.DBF IDX.NDX NAME").status, 0);
    ASSERT_EQ(dbftool(dir, "create-index people.dbf idx.ndx CITY").status, 0);
  }
  dbftest::TempDir dir;
};

TEST_F(TwoTablesTest, EachCommandReadsAndWritesTheFileItNames) {
  struct Case {
    const char* args;
    const char* output;  // a line the output holds
  };
  // Names are given with and without extension, in both cases. For "check people.dbf idx" the
  // message shows the name as typed with .NDX added, but the 2 entries prove that idx.ndx was the
  // file read. A new index keeps the spelling given, as byCity.ndx does, and gets .NDX only if it
  // has no extension.
  const Case cases[] = {
      {"info people.dbf", "Records      2\n"},
      {"info people", "Records      2\n"},  // the spelling given, before the case-blind match
      {"info PEOPLE.DBF", "Records      3\n"},
      {"info PEOPLE", "Records      3\n"},
      {"dump people.dbf --csv", "recno,deleted,CITY\r\n"},
      {"dump PEOPLE --csv", "recno,deleted,NAME,AGE\r\n"},
      {"list idx.ndx", "Key Expression = CITY\r\n"},
      {"list IDX.NDX", "Key Expression = NAME\r\n"},
      {"list idx", "Key Expression = CITY\r\n"},
      {"check people.dbf idx", "idx.NDX: consistent with the table, 2 entries"},
      {"check PEOPLE IDX.NDX", "IDX.NDX: consistent with the table, 3 entries"},
      {"create-index people.dbf byCity.ndx CITY", "byCity.ndx: CITY, built from 2 records\n"},
      {"create-index PEOPLE BYNAME NAME", "BYNAME.NDX: NAME, built from 3 records\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = dbftool(dir, c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.output), std::string::npos) << run.out;
  }
  // A rebuild writes into the index named and leaves its namesake alone.
  const std::string upper = readAll(dir.file("IDX.NDX"));
  writeTable(dir, "people.dbf", {{"CITY", 'C', 8}}, {{{"ZUG"}}, {{"AARAU"}}});  // behind the index's back
  // The index still holds BERN where the table now has ZUG, so check must report a mismatch.
  // Without this step the successful check after reindex would prove little.
  EXPECT_EQ(dbftool(dir, "check people.dbf idx.ndx").status, 1);
  ToolRun run = dbftool(dir, "reindex people.dbf idx.ndx");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readAll(dir.file("IDX.NDX")), upper);
  EXPECT_EQ(dbftool(dir, "check people.dbf idx.ndx").status, 0);
  EXPECT_EQ(dbftool(dir, "check PEOPLE.DBF IDX.NDX").status, 0);
}

TEST_F(TwoTablesTest, NoCommandDestroysWhatItReads) {
  // The target is relative and resolves from the link's own directory. The two names have nothing
  // in common, so comparing names cannot detect that they are one file.
  std::filesystem::create_symlink("IDX.NDX", dir.file("link.ndx"));
  const std::string table = readAll(dir.file("PEOPLE.DBF"));
  const std::string index = readAll(dir.file("IDX.NDX"));
  struct Case {
    const char* args;
    const char* message;
  };
  // The second argument of list is the file the listing is written to, so naming the index there
  // would overwrite it. The reindex case puts a valid index first, so the table's own file must be
  // noticed in a later position too.
  const Case cases[] = {
      {"list IDX IDX.NDX", "dbftool list: IDX.NDX is the index being listed"},
      {"list IDX.NDX link.ndx", "dbftool list: link.ndx is the index being listed"},
      {"create-index PEOPLE PEOPLE.DBF NAME", "PEOPLE.DBF is the table's own file, not an index"},
      {"reindex PEOPLE IDX PEOPLE.DBF", "dbftool reindex: PEOPLE.DBF is the table's own file, not an index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun run = dbftool(dir, c.args);
    // These command lines are well formed, so the status is 1 and not the 64 of a usage error.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Both files are compared after each command, so that the trace names the command that changed
    // one.
    EXPECT_EQ(readAll(dir.file("PEOPLE.DBF")), table);
    EXPECT_EQ(readAll(dir.file("IDX.NDX")), index);
  }
  // A listing file whose name differs from the index only in case is another file.
  ASSERT_EQ(dbftool(dir, "list IDX Idx.ndx").status, 0);
  // IDX.NDX, idx.ndx and Idx.ndx now exist side by side, and the listing must have gone into the
  // third alone.
  EXPECT_EQ(readAll(dir.file("IDX.NDX")), index);
  EXPECT_NE(readAll(dir.file("Idx.ndx")).find("Key Expression = NAME"), std::string::npos);
}

TEST(DbftoolFiles, EmptyNamesAreUsageErrors) {
  dbftest::TempDir dir;
  // The directory holds no table T, so the cases naming it also show that an empty argument is
  // reported ahead of a missing file.
  for (const char* args : {"info ''", "dump '' --csv", "list ''", "check T ''", "create-index T '' NAME"}) {
    SCOPED_TRACE(args);
    ToolRun run = dbftool(dir, args);
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("an argument is empty"), std::string::npos) << run.err;
  }
}

TEST(DbftoolFiles, MemoTextsAsStored) {
  dbftest::TempDir dir;
  // Line feeds alone, CR LF, a soft return and the character 0x8D in dBASE III; 1024-byte blocks in
  // dBASE IV.
  auto three = dbf::writer::writeDbtFile(dir.file("M3.DBT"), dbf::writer::DbtLayout::kDbase3,
                                         {"unix\nlines\n", "dos\r\nlines\r\n", "soft\x8D\nreturn\r\n",
                                          "luned\x8D mattina\r\n"});
  writeTable(dir, "M3.DBF", {{"ID", 'N', 2}, {"NOTES", 'M', 10}},
             {{{"1", memoFieldText(three[0])}},
              {{"2", memoFieldText(three[1])}},
              {{"3", memoFieldText(three[2])}},
              {{"4", memoFieldText(three[3])}}},
             0x83);
  // 1500 characters do not fit one 1024-byte block, so the second memo runs into another. The
  // third is then found only if the reader counts in blocks of the size the file uses.
  std::string long1500(1500, 'x');
  auto four = dbf::writer::writeDbtFile(dir.file("M4.DBT"), dbf::writer::DbtLayout::kDbase4,
                                        {"first\r\n", long1500 + "\r\n", "last\r\n"}, 1024);
  writeTable(dir, "M4.DBF", {{"ID", 'N', 2}, {"NOTES", 'M', 10}},
             {{{"1", memoFieldText(four[0])}}, {{"2", memoFieldText(four[1])}}, {{"3", memoFieldText(four[2])}}},
             0x8B);
  ToolRun run = dbftool(dir, "dump M3 --csv");
  ASSERT_EQ(run.status, 0) << run.err;
  // CR LF inside a memo becomes LF, and 8D with a line feed becomes one blank, giving "soft
  // return". 8D before a blank is an ordinary cp437 character, written as C3 AC in UTF-8. Rows
  // still end in CR LF, and the quotes keep the memos' own line feeds from ending a row.
  EXPECT_EQ(run.out, "recno,deleted,ID,NOTES\r\n1,,1,\"unix\nlines\n\"\r\n2,,2,\"dos\nlines\n\"\r\n"
                     "3,,3,\"soft return\n\"\r\n4,,4,\"luned\xC3\xAC mattina\n\"\r\n")
      << "0x8D without a line feed is the character \"ì\"";
  run = dbftool(dir, "dump M3");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("luned\xC3\xAC mattina\n"), std::string::npos) << run.out;
  run = dbftool(dir, "dump M4 --csv");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "recno,deleted,ID,NOTES\r\n1,,1,\"first\n\"\r\n2,,2,\"" + long1500 + "\n\"\r\n3,,3,\"last\n\"\r\n");

  // The memo file lost: every record still, memos empty, said on stderr, and a status that is not 0.
  std::filesystem::remove(dir.file("M3.DBT"));
  for (const char* args : {"dump M3 --csv", "dump M3"}) {
    SCOPED_TRACE(args);
    run = dbftool(dir, args);
    // A status of its own, 2, lets a script tell an incomplete dump from a refused command (1) or
    // a usage error (64).
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the memo file M3.DBT is missing: every memo field was dumped empty"), std::string::npos)
        << run.err;
    // Only the CSV is compared whole. In the plain dump, reaching record 3 shows that the missing
    // memo file did not stop the output early.
    if (std::string(args).find("--csv") != std::string::npos)
      EXPECT_EQ(run.out, "recno,deleted,ID,NOTES\r\n1,,1,\r\n2,,2,\r\n3,,3,\r\n4,,4,\r\n");
    else
      EXPECT_NE(run.out.find("Record 3\n"), std::string::npos) << run.out;
  }
}

TEST(DbftoolFiles, ValuesAsStored) {
  dbftest::TempDir dir;
  writeTable(dir, "V.DBF", {{"TEXT", 'C', 12}, {"N", 'N', 5}, {"D", 'D', 8}, {"L", 'L', 1}},
             {{{"  lead", "  12", "20240102", "T"}}, {{"a\x1B[31mred", "", "", ""}}});
  ToolRun csv = dbftool(dir, "dump V --csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  // Leading blanks belong to a character value and stay, while those that right-align a number go:
  // "  12" is dumped as 12. Blank number, date and logical fields give empty columns.
  EXPECT_EQ(csv.out, "recno,deleted,TEXT,N,D,L\r\n1,,  lead,12,20240102,T\r\n2,,a\x1B[31mred,,,\r\n");
  ToolRun plain = dbftool(dir, "dump V");  // into a file: the bytes as they are
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The label is padded to four characters here, the length of TEXT. After the colon and its blank
  // come the two blanks stored in the value.
  EXPECT_NE(plain.out.find("  TEXT:   lead\n  N   : 12\n"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("  TEXT: a\x1B[31mred\n"), std::string::npos) << plain.out;

  // On a terminal (a pseudo-terminal through script(1)): control bytes become visible escapes.
  if (std::system("script -qec true /dev/null >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not available";
  // With -e, script returns the exit status of dbftool, which the next check relies on. The
  // typescript goes to /dev/null, and what the terminal would show arrives on standard output. The
  // inner single quotes protect the tool's path within the one string that -c takes.
  ToolRun terminal = dbftest::runTool(
      dir, "script", "-qec \"'" + dbftest::toolBinary("DBFTOOL_BIN", "dbftool") + "' dump V\" /dev/null");
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  // The expected text is a backslash, x, 1 and b as four visible characters. The pattern stops
  // before the line end because a pseudo-terminal usually turns LF into CR LF.
  EXPECT_NE(terminal.out.find("TEXT: a\\x1b[31mred"), std::string::npos) << terminal.out;
  EXPECT_EQ(terminal.out.find('\x1B'), std::string::npos) << "no escape byte reaches the terminal";
}

TEST(DbftoolFiles, KeyExpressionsThatWouldNotMeanWhatTheySayAreRefused) {
  dbftest::TempDir dir;
  // The table has a field of each type, so every type rule can be tried; NOTES needs a real memo
  // file behind it.
  auto memos = dbf::writer::writeDbtFile(dir.file("K.DBT"), dbf::writer::DbtLayout::kDbase3, {"memo\r\n"});
  writeTable(dir, "K.DBF", {{"NAME", 'C', 8}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTES", 'M', 10}},
             {{{"ANN", "30", "19940301", "T", memoFieldText(memos[0])}}}, 0x83);
  struct Case {
    const char* expression;
    const char* message;
  };
  // A number or date may be the whole key, as AGE and BORN are further down, but needs STR( or
  // DTOS( once joined to another field. NAME++AGE breaks two rules, and the message expected is
  // the one about the empty place between the signs.
  const Case refused[] = {
      {"AGE+NAME", "AGE is a numeric field: joined to other fields it must be written STR(AGE)"},
      {"NAME+AGE", "STR(AGE)"},
      {"BORN+NAME", "BORN is a date field: joined to other fields it must be written DTOS(BORN)"},
      {"NAME+OK", "OK is a logical field, which cannot be joined to other fields"},
      {"+NAME", "the key expression begins with \"+\""},
      {"NAME+", "the key expression ends with \"+\""},
      {"NAME++AGE", "two \"+\" with no field between them"},
      {"NOTES", "NOTES is a memo field, which cannot key an index"},
      {"UPPER(NAME)", "the function UPPER( is not known (STR(, DTOC( and DTOS( are)"},
      {"STR(NAME)", "STR( takes a numeric field, and NAME is a character field"},
      {"DTOS(AGE)", "DTOS( takes a date field, and AGE is a numeric field"},
      {"STR(AGE", "STR(AGE lacks its closing \")\""},
      {"STR(AGE)X", "\"X\" follows the \")\" of STR(AGE)"},
      {"NOPE", "NOPE names no field of the table"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.expression);
    // The single quotes pass the expression as one argument and keep its parentheses from the
    // shell.
    ToolRun run = dbftool(dir, std::string("create-index K X '") + c.expression + "'");
    EXPECT_EQ(run.status, 1);
    // "dbftool create-index: " is exactly 22 characters long; a changed prefix needs a changed
    // count.
    EXPECT_EQ(run.err.substr(0, 22), "dbftool create-index: ");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    // No case may create X.NDX, so its absence remains a valid test in each later round.
    EXPECT_FALSE(std::filesystem::exists(dir.file("X.NDX"))) << "nothing written";
  }
  // Field names may be in lower case and blanks may surround the "+". All five expressions go to
  // the same index Y, so each run after the first also replaces an existing file.
  for (const char* accepted : {"STR(AGE)+NAME", "name + DTOS(BORN)", "AGE", "BORN", "DTOC(BORN)+STR(AGE)"}) {
    SCOPED_TRACE(accepted);
    ToolRun run = dbftool(dir, std::string("create-index K Y '") + accepted + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dbftool(dir, "check K Y").status, 0);
  }
  // An index another program made for such an expression opens as before (its first field alone).
  ASSERT_EQ(dbftool(dir, "create-index K Z AGE").status, 0);
  {
    // Opening for both reading and writing keeps the rest of the index, where writing alone would
    // empty it. The enclosing block closes the stream, so the change is on disk before check runs.
    std::fstream index(dir.file("Z.NDX"), std::ios::in | std::ios::out | std::ios::binary);
    index.seekp(24);
    // The text is patched in because create-index refuses this expression. The length 9 is the 8
    // characters of AGE+NAME and the NUL that ends them. The keys are still those built for AGE
    // alone, so check finds them consistent only if it uses just the first field.
    index.write("AGE+NAME\0", 9);
  }
  ToolRun check = dbftool(dir, "check K Z");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
