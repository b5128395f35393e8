// Several processes share one table and its memo file: each appends records with memos and rewrites its
// own earlier records (new body, new memo) while the others do the same. Afterwards every append is
// there exactly once, the header's count equals the records in the file, no record is torn and every
// memo loads as written — in both memo layouts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "dbf/dbf_table.h"
#include "memo/dbt_memo.h"
#include "util/text.h"
#include "table_test_support.h"
#include "writer/dbt_writer.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kAppendsPerWorker = 100;

enum Field { kWorker = 1, kSeq, kVersion, kBody, kNotes };

const std::vector<dbf::writer::FieldSpec> kFields = {
    {"WORKER", 'N', 2}, {"SEQ", 'N', 4}, {"VERSION", 'N', 4}, {"BODY", 'C', 60}, {"NOTES", 'M', 10}};

// The body of a record: its identity repeated over the whole field, so a torn record shows.
std::string bodyFor(int worker, int seq, int version) {
  std::string unit = std::to_string(worker) + "-" + std::to_string(seq) + "-" + std::to_string(version) + "|";
  std::string body;
  while (body.size() < 60) body += unit;
  return body.substr(0, 60);
}

// The memo of a record: from 1 to 40 lines, so memos grow and shrink across block boundaries.
std::vector<std::string> memoFor(int worker, int seq, int version) {
  std::vector<std::string> lines;
  int count = 1 + (seq * 7 + version * 13 + worker) % 40;
  for (int i = 0; i < count; ++i)
    lines.push_back("worker " + std::to_string(worker) + " record " + std::to_string(seq) + " version " +
                    std::to_string(version) + " line " + std::to_string(i) + " ..........");
  return lines;
}

void saveMemo(dbf::DbfTable& t, dbf::DbtMemo& memo, const std::vector<std::string>& lines) {
  memo.clearLines();
  for (const std::string& line : lines) memo.putLine(-1, line);
  int32_t old = dbf::textToLong(dbf::trimLeft(t.getFieldAt(kNotes)));
  int32_t block = memo.saveMemo(old);
  if (block != old) t.putFieldAt(kNotes, dbf::longToText(block, 10));
}

// One process's work; answers its exit status (0 when everything it saw was right).
int work(const std::string& name, uint8_t layout, int worker) {
  dbf::DbfTable t(name);
  t.open();
  std::unique_ptr<dbf::DbtMemo> memo = dbf::newDbtMemo(name, layout);
  memo->openMemo();
  std::vector<std::pair<int32_t, int>> mine;  // record number, seq
  for (int seq = 0; seq < kAppendsPerWorker; ++seq) {
    t.blankRecord();
    t.putNumberAt(kWorker, worker);
    t.putNumberAt(kSeq, seq);
    t.putNumberAt(kVersion, 0);
    t.putFieldAt(kBody, bodyFor(worker, seq, 0));
    saveMemo(t, *memo, memoFor(worker, seq, 0));
    t.appendRecord();
    mine.emplace_back(t.recNo, seq);
    // Rewrite one of this process's records.
    auto [recNo, ownSeq] = mine[(seq * 5) % mine.size()];
    t.goTo(recNo);
    if (t.getNumberAt(kWorker) != worker || t.getNumberAt(kSeq) != ownSeq) return 3;  // not where it went
    int version = static_cast<int>(t.getNumberAt(kVersion)) + 1;
    t.putNumberAt(kVersion, version);
    t.putFieldAt(kBody, bodyFor(worker, ownSeq, version));
    saveMemo(t, *memo, memoFor(worker, ownSeq, version));
    t.writeCurrent();
  }
  memo->close();
  t.close();
  return 0;
}

class SharingTest : public ::testing::TestWithParam<dbf::writer::DbtLayout> {};

TEST_P(SharingTest, ProcessesAppendAndRewriteTogether) {
  dbf::DataFile::initLayer();
  dbftest::TempDir dir;
  uint8_t layout = static_cast<uint8_t>(GetParam());
  dbf::writer::TableOptions options;
  options.version = layout;
  std::string name = dbftest::makeTable(dir, "SHARED", kFields, {}, options);
  dbf::writer::writeDbtFile(dir.file("SHARED.DBT"), GetParam(), {});

  std::vector<pid_t> children;
  for (int w = 1; w <= kWorkers; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 4;
      try {
        status = work(name, layout, w);
      } catch (const dbf::RuntimeError& e) {
        std::fprintf(stderr, "worker %d: %s\n", w, e.what());
        status = 5;
      } catch (...) {
        status = 6;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
  }

  dbf::DbfTable t(name);
  t.open();
  const int32_t total = kWorkers * kAppendsPerWorker;
  EXPECT_EQ(t.countRecords(), total);
  EXPECT_EQ(dbf::readLe32(&t.header[4]), static_cast<uint32_t>(total));  // the header's count
  std::string bytes = dbftest::readBytes(dir.file("SHARED.DBF"));
  EXPECT_EQ(bytes.size(), static_cast<size_t>(t.recordOffset(total + 1) + 1));
  EXPECT_EQ(bytes.back(), '\x1A');

  std::unique_ptr<dbf::DbtMemo> memo = dbf::newDbtMemo(name, layout);
  memo->openMemo();
  std::set<std::pair<int, int>> seen;
  for (t.goTo(dbf::kMoveFirst); !t.eof; t.goTo(dbf::kMoveNext)) {
    int worker = static_cast<int>(t.getNumberAt(kWorker));
    int seq = static_cast<int>(t.getNumberAt(kSeq));
    int version = static_cast<int>(t.getNumberAt(kVersion));
    SCOPED_TRACE("record " + std::to_string(t.recNo));
    EXPECT_TRUE(seen.emplace(worker, seq).second) << "appended twice: " << worker << "/" << seq;
    EXPECT_EQ(t.getFieldAt(kBody), bodyFor(worker, seq, version));
    memo->loadMemo(dbf::textToLong(dbf::trimLeft(t.getFieldAt(kNotes))));
    std::vector<std::string> lines;
    for (int i = 0; i < memo->lineCount(); ++i) lines.push_back(memo->getLine(i));
    EXPECT_EQ(lines, memoFor(worker, seq, version));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(total));
}

INSTANTIATE_TEST_SUITE_P(BothMemoLayouts, SharingTest,
                         ::testing::Values(dbf::writer::DbtLayout::kDbase3, dbf::writer::DbtLayout::kDbase4));

}  // namespace
