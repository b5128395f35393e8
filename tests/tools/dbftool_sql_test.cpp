// dump --sql loaded by a real PostgreSQL server, started for the test in a scratch folder (as an
// unprivileged user when the test runs as root, which the server refuses), and every value read back
// compared with what dump --csv gives for the same records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "csv_rows.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

using dbftest::readAll;
using dbftest::ToolRun;

const std::string kCodePageFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/codepages/";

ToolRun dbftool(const dbftest::TempDir& dir, const std::string& args) {
  return dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"), args);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string serverBinaries() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    if (std::filesystem::exists(entry.path() / "bin" / "initdb")) return (entry.path() / "bin").string();
  }
  return "";
}

// A server of its own in `dir`, listening on a socket there only; stopped at the end.
class Server {
 public:
  Server(const dbftest::TempDir& dir, const std::string& bin) : dir_(dir), bin_(bin) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    as_ = geteuid() == 0 ? "runuser -u nobody -- " : "";
    started_ = run("'" + bin + "/initdb' -D '" + dir.file("pg") + "' -A trust -U postgres --no-sync >'" +
                   dir.file("initdb.log") + "' 2>&1") &&
               run("'" + bin + "/pg_ctl' -D '" + dir.file("pg") + "' -w -l '" + dir.file("pg.log") +
                   "' -o \"-k '" + dir.path() + "' -c listen_addresses='' -p 54329 -c fsync=off\" start >/dev/null 2>&1");
  }
  ~Server() {
    if (started_) run("'" + bin_ + "/pg_ctl' -D '" + dir_.file("pg") + "' -m immediate stop >/dev/null 2>&1");
  }
  bool started() const { return started_; }
  // psql with `args`; its output.
  ToolRun psql(const std::string& args) {
    return dbftest::runTool(dir_, "/usr/bin/env",
                            "PGHOST='" + dir_.path() + "' PGPORT=54329 PGUSER=postgres /usr/bin/psql -X -q -v ON_ERROR_STOP=1 -d postgres " + args);
  }

 private:
  bool run(const std::string& command) { return std::system((as_ + command).c_str()) == 0; }
  const dbftest::TempDir& dir_;
  std::string bin_, as_;
  bool started_ = false;
};

// The CSV dump's value of a field as PostgreSQL's CSV gives it back (B and G are compared apart).
std::string asServerGives(char type, const std::string& value) {
  if (value.empty() || value == ".NULL.") return "";
  if (type == 'Y') {  // numeric(19,4): four decimals
    const size_t point = value.find('.');
    return point == std::string::npos ? value + ".0000" : value + std::string(4 - (value.size() - point - 1), '0');
  }
  if (type == 'T') {  // a blank between date and time, milliseconds without trailing zeros
    std::string text = value;
    text[10] = ' ';
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }
  if (type == 'D' && value.size() == 8) return value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
  if (type == 'L') return value == "T" || value == "Y" ? "t" : value == "F" || value == "N" ? "f" : "";
  return value;
}

TEST(DbftoolSql, ARealServerLoadsTheScriptAndGivesBackEveryValue) {
  const std::string bin = serverBinaries();
  if (bin.empty() || std::system("test -x /usr/bin/psql") != 0) GTEST_SKIP() << "PostgreSQL is not installed";
  dbftest::TempDir dir;
  for (const char* table : {"W1252", "U8"}) {
    for (const char* ext : {".DBF", ".DBT", ".CPG"}) {
      std::string from = kCodePageFixtures + table + ext;
      if (std::filesystem::exists(from)) writeFile(dir.file(std::string(table) + ext), readAll(from));
    }
  }
  // Names that are SQL words, blanks, a tab and a backslash in text, a deleted record (left out).
  ASSERT_EQ(dbftool(dir, "create Orders order:C:10 date:D select:N:5:2 true:L").status, 0);
  writeFile(dir.file("orders.csv"),
            "deleted,order,date,select,true\r\n,a\tb\\c,20240229,-1.5,T\r\n,,,,\r\n*,gone,,,\r\n,\"x,y\",,0,F\r\n");
  ASSERT_EQ(dbftool(dir, "import Orders orders.csv").status, 0);
  // Visual FoxPro: every type python3-dbf writes, null values; and the types dbftool makes, a picture memo
  // (its field pointed at record 1's text memo block) among them.
  for (const char* ext : {".DBF", ".FPT"})
    writeFile(dir.file(std::string("VFP") + ext), readAll(std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/VFP" + ext));
  ASSERT_EQ(dbftool(dir, "create Kinds qty:I price:Y ratio:B:8:2 stamp:T notes:M pic:G name:C:8:null --format vfp").status, 0);
  writeFile(dir.file("kinds.csv"),
            "qty,price,ratio,stamp,notes,name\r\n-5,-0.5,-10000000000.0,2021-03-04T05:06:07.250,\"first memo\nline two\",x\r\n"
            "2147483647,922337203685.4775,1e-07,,,.NULL.\r\n,,,,,\r\n");
  ASSERT_EQ(dbftool(dir, "import Kinds kinds.csv").status, 0);
  {
    std::string kinds = readAll(dir.file("Kinds.DBF"));
    const size_t record = static_cast<uint8_t>(kinds[8]) | static_cast<uint8_t>(kinds[9]) << 8;
    kinds.replace(record + 33, 4, kinds.substr(record + 29, 4));  // PIC after NOTES: 1 + 4 + 8 + 8 + 8 = 29
    writeFile(dir.file("Kinds.DBF"), kinds);
  }
  Server server(dir, bin);
  ASSERT_TRUE(server.started()) << readAll(dir.file("initdb.log")) << readAll(dir.file("pg.log"));

  struct Case {
    const char* table;
    const char* sqlName;
    std::string types;  // a letter per field of the CSV dump; "-" for one the script leaves out
  };
  for (const Case& c : {Case{"W1252", "w1252", "CCNDLM"}, Case{"U8", "u8", "CCNDLM"}, Case{"Orders", "orders", "CDNL"},
                        Case{"VFP", "vfp", "CIYBTDLMN-"}, Case{"Kinds", "kinds", "IYBTMGC-"}}) {
    SCOPED_TRACE(c.table);
    ToolRun sql = dbftool(dir, std::string("dump --sql ") + c.table);
    ASSERT_EQ(sql.status, 0) << sql.err;
    writeFile(dir.file("load.sql"), sql.out);
    ToolRun load = server.psql("-f '" + dir.file("load.sql") + "'");
    ASSERT_EQ(load.status, 0) << load.err;
    auto expected = dbftest::parseCsv(dbftool(dir, std::string("dump --csv ") + c.table).out);
    // The server's rows in the table's order, values as its CSV gives them (NULL as nothing).
    ToolRun back = server.psql(std::string("-c \"\\copy (select * from ") + c.sqlName + ") to stdout with (format csv)\"");
    ASSERT_EQ(back.status, 0) << back.err;
    const std::string& text = back.out;
    std::vector<std::vector<std::string>> rows;
    {
      // PostgreSQL CSV: fields quoted when needed, LF between rows.
      std::vector<std::string> row(1);
      bool inQuotes = false;
      for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inQuotes) {
          if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') row.back() += text[++i];
          else if (ch == '"') inQuotes = false;
          else row.back() += ch;
        } else if (ch == '"') inQuotes = true;
        else if (ch == ',') row.emplace_back();
        else if (ch == '\n') {
          rows.push_back(row);
          row.assign(1, "");
        } else row.back() += ch;
      }
    }
    const size_t columns = c.types.size() - static_cast<size_t>(std::count(c.types.begin(), c.types.end(), '-'));
    size_t r = 0;
    for (size_t e = 1; e < expected.size(); ++e) {
      if (expected[e][1] == "*") continue;  // deleted records are not moved
      ASSERT_LT(r, rows.size());
      ASSERT_EQ(rows[r].size(), columns);
      for (size_t f = 0, column = 0; f < c.types.size(); ++f) {
        if (c.types[f] == '-') continue;
        const std::string& dumped = expected[e][f + 2];
        const std::string& got = rows[r][column++];
        SCOPED_TRACE("record " + expected[e][0] + " field " + std::to_string(f));
        if (c.types[f] == 'B' && dumped != ".NULL.") EXPECT_EQ(std::strtod(got.c_str(), nullptr), std::strtod(dumped.c_str(), nullptr)) << got;
        else if (c.types[f] == 'G') EXPECT_EQ(got.substr(0, 2), dumped.empty() ? "" : "\\x") << got;
        else EXPECT_EQ(got, asServerGives(c.types[f], dumped));
      }
      ++r;
    }
    EXPECT_EQ(r, rows.size());
  }
  // The picture memo's bytes, as the .FPT block holds them.
  ToolRun picture = server.psql("-At -c \"select convert_from(pic, 'UTF8') from kinds where pic is not null\"");
  EXPECT_EQ(picture.out, "first memo\r\nline two\n");
  ToolRun names = server.psql("-At -c \"select \\\"order\\\" from orders where \\\"select\\\" < 0\"");
  EXPECT_EQ(names.out, "a\tb\\c\n");
}

}  // namespace
