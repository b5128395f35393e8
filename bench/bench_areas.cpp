// Indexed-table benchmarks on a 1,000,000-record table (NAME C(20) with 50,000 distinct names, AMOUNT
// N(12,2) with negative values, DAY D) and its three indexes (NAME character, AMOUNT numeric, DAY date
// as doubles), made as `dbftool create-index` makes them.
//
//   BM_PageRead      the floor under every index operation: one 512-byte read of a random page of the
//                    NAME index (in the page cache) through the engine's file layer; a rewrite with three
//                    open indexes needs several dozen such calls (reads, writes, locks, sizes)
//   BM_Walk          goTo(-3), then skip(1) to the end: record order with the read cache on (as the work
//                    areas set it without an index), and NAME order with the cache off (as with an index)
//   BM_SeekKey       seekKey of random existing keys on the NAME and on the AMOUNT index
//   BM_Reindex       dbftool reindex of the NAME and of the AMOUNT index (rebuildIndex), each in a child
//                    process; GNU sort (LC_ALL=C sort --parallel=1) of the same key texts is timed in the
//                    same run: counters gnu_sort_ms and reindex_over_sort; peak_rss_MiB is the child's
//   BM_Rewrite       rewrites of random records whose three keys all change, with the three indexes open:
//                    flush:1 commits each file an update wrote once, at the update's end, as shared use
//                    does (the file system's commit cost shows); flush:2 commits every write at once, the
//                    way updates were committed page by page before (the same run shows both rates);
//                    flush:0 measures the engine over 1,000,000 rewrites, with the rate of the
//                    first and the last 100,000 (per second of wall time and of the process's CPU time,
//                    user and system) and a check of all three indexes afterwards
//   BM_Append        appends of new records with the three indexes open (each append files three keys):
//                    flush:1 commits every index page, flush:0 measures the engine over 100,000 appends;
//                    a check of all three indexes afterwards
// Every benchmark reports the peak resident set of the process that did the work (peak_rss_MiB). The
// table and indexes are made in child processes, so the benchmark process's own peak shows.
//
// Files go to the system's temporary directory (TMPDIR).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/data_file.h"
#include "platform/write_faults.h"
#include "bench_support.h"
#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "util/dates.h"
#include "util/text.h"
#include "writer/dbf_writer.h"

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int kDistinctNames = 50000;
constexpr int kRewrites = 1000000;
constexpr int kFlushedRewrites = 3000;

double peakRssMiB(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }

double selfPeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return peakRssMiB(usage);
}

std::string scratchDir() { return benchsupport::scratchDir("bench-areas-XXXXXX"); }

std::string tableName() { return scratchDir() + "/PEOPLE"; }
std::string indexName(const char* name) { return scratchDir() + "/" + name; }

using benchsupport::mix;

// The field texts of record r in version v (0: as written; rewrites use later versions).
std::string nameOf(uint32_t r, uint32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "NAME %05u", mix(r * 31 + v) % kDistinctNames);
  return text;
}
std::string amountOf(uint32_t r, uint32_t v) {
  int64_t cents = static_cast<int64_t>(mix(r * 131 + v * 7 + 1) % 200000000) - 100000000;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(cents) / 100.0);
  return text;
}
std::string dayOf(uint32_t r, uint32_t v) {
  uint32_t h = mix(r * 7 + v * 3 + 2);
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", 1950 + h % 70, 1 + (h >> 8) % 12, 1 + (h >> 16) % 28);
  return text;
}

// Runs `work` in a child process; answers its seconds (as it measured them) and its peak resident set.
struct ChildRun {
  double seconds = -1;
  double peakMiB = 0;
};
template <typename Work>
ChildRun inChild(Work work) {
  std::string result = scratchDir() + "/child-seconds";
  pid_t child = fork();
  if (child == 0) {
    double seconds = work();
    std::ofstream(result) << seconds;
    dbf::releaseSpillFile();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  ChildRun run;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) std::ifstream(result) >> run.seconds;
  run.peakMiB = peakRssMiB(usage);
  return run;
}

// User plus system seconds of this process so far: on a shared, loaded machine the CPU a run takes says
// more than its wall time.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The table and its three indexes, made once.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  ChildRun run = inChild([] {
    dbf::writer::DbfWriter writer(tableName() + ".DBF",
                                  {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D', 8, 0}});
    for (uint32_t r = 1; r <= kRecords; ++r) writer.add({nameOf(r, 0), amountOf(r, 0), dayOf(r, 0)});
    writer.finish();
    dbf::PagedList::initLayer();
    dbf::IndexedTable table(tableName());
    table.open();
    dbf::createIndex(table, indexName("BYNAME"), "NAME");
    dbf::createIndex(table, indexName("BYAMOUNT"), "AMOUNT");
    dbf::createIndex(table, indexName("BYDAY"), "DAY");
    return 0.0;
  });
  if (run.seconds < 0) std::abort();
}

void BM_PageRead(benchmark::State& state) {
  prepare();
  dbf::DataFile file(indexName("BYNAME") + ".NDX", 0x40);
  file.openFile(1);
  int64_t pages = file.fileSize() / 512;
  std::mt19937 rng(3);
  uint8_t page[512];
  double cpuStart = cpuSeconds();
  for (auto _ : state) file.readBlock(static_cast<int64_t>(rng() % pages) * 512, page, 512);
  state.SetItemsProcessed(state.iterations());
  state.counters["cpu_us_per_read"] = (cpuSeconds() - cpuStart) * 1e6 / static_cast<double>(state.iterations());
}

void BM_Walk(benchmark::State& state) {
  prepare();
  bool indexed = state.range(0) != 0;
  dbf::IndexedTable table(tableName());
  table.open();
  if (indexed) table.openIndexList(indexName("BYNAME"));
  table.setReadCache(!indexed);
  int64_t records = 0;
  for (auto _ : state) {
    records = 0;
    for (table.goTo(dbf::kMoveFirst); !table.eof; table.skip(1)) ++records;
  }
  if (records != kRecords) state.SkipWithError("the walk missed records");
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["peak_rss_MiB"] = selfPeakRssMiB();
}

void BM_SeekKey(benchmark::State& state) {
  prepare();
  bool numeric = state.range(0) != 0;
  dbf::IndexedTable table(tableName());
  table.open();
  table.openIndexList(indexName(numeric ? "BYAMOUNT" : "BYNAME"));
  std::mt19937 rng(5);
  std::vector<std::string> keys;
  for (int i = 0; i < 100000; ++i) {
    uint32_t r = 1 + rng() % kRecords;
    keys.push_back(numeric ? amountOf(r, 0) : nameOf(r, 0));
  }
  int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& key : keys) found += table.seekKey(key);
  }
  if (found != state.iterations() * static_cast<int64_t>(keys.size())) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.counters["peak_rss_MiB"] = selfPeakRssMiB();
}

// Seconds GNU sort takes for the key texts of an index, one per line.
double gnuSortSeconds(bool numeric) {
  std::string input = scratchDir() + "/keys.txt";
  std::string output = scratchDir() + "/sorted.txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (uint32_t r = 1; r <= kRecords; ++r) out << (numeric ? amountOf(r, 0) : nameOf(r, 0)) << '\n';
  }
  std::string command = std::string("LC_ALL=C sort --parallel=1 ") + (numeric ? "-n " : "") + "-o " + output + " " + input;
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  double seconds = since(start);
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  return seconds;
}

void BM_Reindex(benchmark::State& state) {
  prepare();
  bool numeric = state.range(0) != 0;
  ChildRun run;
  for (auto _ : state) {
    run = inChild([numeric] {
      dbf::PagedList::initLayer();
      dbf::IndexedTable table(tableName());
      table.open();
      dbf::TableIndex index(table, indexName(numeric ? "BYAMOUNT" : "BYNAME"));
      auto start = std::chrono::steady_clock::now();
      dbf::rebuildIndex(table, index);
      return since(start);
    });
    state.SetIterationTime(run.seconds);
  }
  double sortSeconds = gnuSortSeconds(numeric);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["gnu_sort_ms"] = sortSeconds * 1000;
  state.counters["reindex_over_sort"] = sortSeconds > 0 ? run.seconds / sortSeconds : 0;
  state.counters["peak_rss_MiB"] = run.peakMiB;
}

void BM_Rewrite(benchmark::State& state) {
  prepare();
  const bool pageByPage = state.range(0) == 2;
  uint8_t flush = pageByPage ? 1 : static_cast<uint8_t>(state.range(0));
  int rewrites = flush ? kFlushedRewrites : kRewrites;
  static uint32_t version = 0;
  dbf::IndexedTable table(tableName());
  table.open();
  table.openIndexList(indexName("BYNAME") + "," + indexName("BYAMOUNT") + "," + indexName("BYDAY"));
  for (int slot = 1; slot <= 3; ++slot) table.indexAt(slot)->setFlushMode(flush);
  platform::testing_hooks::setCommitEveryWrite(pageByPage);
  struct EndCommits {
    ~EndCommits() { platform::testing_hooks::setCommitEveryWrite(false); }
  } endCommits;
  std::mt19937 rng(17);
  const int batch = std::min(rewrites, 100000);
  double first = 0, last = 0, firstCpu = 0, lastCpu = 0;
  for (auto _ : state) {
    for (int done = 0; done < rewrites; done += batch) {
      auto start = std::chrono::steady_clock::now();
      double cpuStart = cpuSeconds();
      for (int i = 0; i < batch; ++i) {
        uint32_t r = 1 + rng() % kRecords;
        ++version;
        table.goTo(static_cast<int32_t>(r));
        table.putField("NAME", nameOf(r, version));
        table.putField("AMOUNT", amountOf(r, version));
        table.putField("DAY", dayOf(r, version));
        table.writeCurrent();
      }
      double perSecond = batch / since(start);
      double perCpuSecond = batch / (cpuSeconds() - cpuStart);
      if (done == 0) first = perSecond, firstCpu = perCpuSecond;
      last = perSecond, lastCpu = perCpuSecond;
    }
  }
  state.SetItemsProcessed(state.iterations() * rewrites);
  state.counters["per_s_first_batch"] = first;
  state.counters["per_s_last_batch"] = last;
  state.counters["per_cpu_s_first_batch"] = firstCpu;
  state.counters["per_cpu_s_last_batch"] = lastCpu;
  state.counters["peak_rss_MiB"] = selfPeakRssMiB();
  if (!flush) {
    bool consistent = true;
    for (int slot = 1; slot <= 3; ++slot) consistent = consistent && dbf::checkIndex(table, *table.indexAt(slot)).ok();
    state.counters["indexes_consistent"] = consistent;
  }
}

void BM_Append(benchmark::State& state) {
  prepare();
  uint8_t flush = static_cast<uint8_t>(state.range(0));
  int appends = flush ? kFlushedRewrites : 100000;
  static uint32_t version = 1000;
  dbf::IndexedTable table(tableName());
  table.open();
  table.openIndexList(indexName("BYNAME") + "," + indexName("BYAMOUNT") + "," + indexName("BYDAY"));
  for (int slot = 1; slot <= 3; ++slot) table.indexAt(slot)->setFlushMode(flush);
  double cpuStart = cpuSeconds();
  for (auto _ : state) {
    for (int i = 0; i < appends; ++i) {
      uint32_t r = kRecords + static_cast<uint32_t>(i);
      ++version;
      table.blankRecord();
      table.putField("NAME", nameOf(r, version));
      table.putField("AMOUNT", amountOf(r, version));
      table.putField("DAY", dayOf(r, version));
      table.appendRecord();
    }
  }
  state.SetItemsProcessed(state.iterations() * appends);
  state.counters["cpu_us_per_append"] =
      (cpuSeconds() - cpuStart) * 1e6 / static_cast<double>(state.iterations() * appends);
  state.counters["peak_rss_MiB"] = selfPeakRssMiB();
  if (!flush) {
    bool consistent = true;
    for (int slot = 1; slot <= 3; ++slot) consistent = consistent && dbf::checkIndex(table, *table.indexAt(slot)).ok();
    state.counters["indexes_consistent"] = consistent;
  }
}

BENCHMARK(BM_PageRead)->Iterations(300000);
BENCHMARK(BM_Walk)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SeekKey)->ArgName("numeric")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reindex)->ArgName("numeric")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Rewrite)->ArgName("flush")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Append)->ArgName("flush")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
