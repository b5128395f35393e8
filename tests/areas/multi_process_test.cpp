// Several processes rewrite and append records of one table with two open indexes at the same time.
// Afterwards both indexes agree with the table (as dbftool check finds) and every append is there once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>

#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "index/indexed_table_support.h"
#include "support/tool_run.h"

namespace {

namespace areas = dbf::areas;

constexpr int kProcesses = 4;
constexpr int kOperations = 60;  // per process; every third one an append
constexpr int kFirstRecords = 12;

// Unique to one append of one process, as in P2-33. The longest, such as P3-57, has five
// characters and fits the eight of TAG.
std::string tag(int process, int op) { return "P" + std::to_string(process) + "-" + std::to_string(op); }

// One process's work; answers its exit status.
int work(const std::string& table, const std::string& indexes, int process) {
  try {
    areas::initWorkAreas();
    areas::selectArea(1);
    areas::useTable(table);
    areas::setIndex(indexes);
    uint8_t tagField = areas::fieldNumber("TAG"), name = areas::fieldNumber("NAME"), amount = areas::fieldNumber("AMOUNT");
    // A seed for each process (0, 7919, 15838, 23757) gives each its own repeatable sequence; how
    // the processes interleave still varies from run to run.
    std::mt19937 random(static_cast<unsigned>(process) * 7919u);
    for (int op = 0; op < kOperations; ++op) {
      // Only 25 names for what ends as 92 records, so the name index has to hold duplicate keys.
      std::string newName = "N" + std::to_string(random() % 25);
      std::string newAmount = std::to_string(static_cast<int>(random() % 2000) - 1000) + ".5";
      if (op % 3 == 0) {
        areas::blankRecord();
        areas::putField(tagField, tag(process, op));
        areas::putField(name, newName);
        areas::putField(amount, newAmount);
        areas::appendRecord();
      } else {
        // The count can include records the other processes appended, so they rewrite each other's
        // records too. TAG is not assigned here, which lets the parent count the appends by tag
        // afterwards.
        areas::goTo(1 + static_cast<int32_t>(random() % static_cast<uint32_t>(areas::recCount())));
        areas::putField(name, newName);
        if (random() % 2) areas::putField(amount, newAmount);
        areas::writeRecord();
      }
    }
    areas::closeAll();
    return 0;
  } catch (const dbf::RuntimeError& e) {
    std::fprintf(stderr, "process %d: %s\n", process, e.what());
    return 100;
  }
}

TEST(MultiProcessTest, ConcurrentRewritesAndAppendsKeepBothIndexesConsistent) {
  dbftest::TempDir dir;
  std::vector<itest::FieldSpec> fields = {{"TAG", 'C', 8, 0}, {"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 1}};
  std::vector<dbf::writer::RecordSpec> records;
  for (int i = 0; i < kFirstRecords; ++i)
    records.push_back({{"", "N" + std::to_string(i % 25), std::to_string(i * 3 - 50)}, false});
  dbf::writer::writeDbfFile(dir.file("SHARED.DBF"), fields, records);
  std::string table = dir.file("SHARED");
  std::string indexes;
  {
    dbf::IndexedTable maker(table);
    maker.open();
    indexes = itest::makeIndex(maker, dir, "BYNAME", "NAME") + "," + itest::makeIndex(maker, dir, "BYAMOUNT", "AMOUNT");
  }

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child without running destructors or exit handlers: the parent's temporary
    // directory stays in place for the others, and the child does not go on into the rest of the
    // test.
    if (pid == 0) _exit(work(table, indexes, p));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal fails here as well as one that returned 100.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed";
  }

  // No index is opened for this walk, so the tags are counted from the table itself.
  dbf::IndexedTable result(table);
  result.open();
  std::map<std::string, int> tags;
  for (result.goTo(dbf::kMoveFirst); !result.eof; result.goTo(dbf::kMoveNext))
    ++tags[dbf::trimRight(result.getField("TAG"))];
  // Rounded up because operation 0 appends: (60 + 2) / 3 = 20 for each process, so 12 + 4 * 20 =
  // 92 records.
  const int appends = (kOperations + 2) / 3;
  EXPECT_EQ(result.countRecords(), kFirstRecords + kProcesses * appends);
  for (int p = 0; p < kProcesses; ++p) {
    // A lost append reads as 0, since the map creates the missing entry, and one written twice
    // reads as 2.
    for (int op = 0; op < kOperations; op += 3) EXPECT_EQ(tags[tag(p, op)], 1) << tag(p, op);
  }
  result.close();

  dbftest::ToolRun check = dbftest::runTool(dir, dbftest::toolBinary("DBFTOOL_BIN", "dbftool"),
                                            "check '" + table + "' '" + dir.file("BYNAME") + "' '" +
                                                dir.file("BYAMOUNT") + "'");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
