// dbftool's batch commands on a 1,000,000-record table (NAME C(20), AMOUNT N(12,2), DAY D) with three
// indexes (NAME, AMOUNT, DAY), each command run as people run it, as a child process of its own; every
// time and peak resident set is the child's.
//
//   BM_Import  `dump --csv` of the table, then `import` of that file into an empty table of the same
//              structure with the three indexes (held alone: records in bulk, indexes rebuilt), timed
//              beside `dump --csv` plus three `reindex` runs of the table: counters import_s,
//              dump_and_reindex_s, import_over_dump_and_reindex, rows_per_s, import_peak_rss_MiB
//   BM_Pack    `pack` of a copy of the table with 10% of its records deleted and the three indexes,
//              beside copying the table plus three `reindex` runs: pack_s, copy_and_reindex_s,
//              pack_over_copy_and_reindex, pack_peak_rss_MiB
//
// Files go to the system's temporary directory (TMPDIR). dbftool is the one built beside this program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "index/index_maintenance.h"
#include "index/indexed_table.h"
#include "writer/dbf_writer.h"

namespace {

constexpr uint32_t kRecords = 1000000;

std::string scratch() { return benchsupport::scratchDir("bench-batch-XXXXXX"); }
std::string path(const std::string& name) { return scratch() + "/" + name; }

std::string dbftoolPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dbftool").string();
}

struct Run {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;
};

// Runs dbftool with `args` in the scratch folder, its output to `output` (or nowhere).
Run dbftool(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(scratch().c_str()) != 0) _exit(127);
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1);
    std::vector<char*> argv;
    std::string program = dbftoolPath();
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  (void)scratch();  // made here, before the children that use it
  pid_t child = fork();
  if (child == 0) {
    dbf::writer::DbfWriter writer(path("PEOPLE.DBF"), {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D', 8, 0}});
    for (uint32_t r = 1; r <= kRecords; ++r) {
      uint32_t h = benchsupport::mix(r);
      char name[32], amount[32], day[16];
      std::snprintf(name, sizeof name, "NAME %05u", h % 50000);
      std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(static_cast<int64_t>(h % 200000000) - 100000000) / 100.0);
      std::snprintf(day, sizeof day, "%04u%02u%02u", 1950 + h % 70, 1 + (h >> 8) % 12, 1 + (h >> 16) % 28);
      // Every tenth record deleted, for the pack.
      writer.add({name, amount, day}, r % 10 == 0);
    }
    writer.finish();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  for (auto [index, key] : {std::pair{"BYNAME", "NAME"}, {"BYAMOUNT", "AMOUNT"}, {"BYDAY", "DAY"}})
    dbftool({"create-index", "PEOPLE", index, key});
}

double reindexAll(const std::string& table, const std::string& prefix) {
  double seconds = 0;
  for (const char* index : {"BYNAME", "BYAMOUNT", "BYDAY"}) seconds += dbftool({"reindex", table, prefix + index}).seconds;
  return seconds;
}

void BM_Import(benchmark::State& state) {
  prepare();
  double importSeconds = 0, baseline = 0, peak = 0;
  for (auto _ : state) {
    Run dump = dbftool({"dump", "PEOPLE", "--csv"}, path("people.csv"));
    baseline = dump.seconds + reindexAll("PEOPLE", "");
    dbftool({"create", "EMPTY", "--like", "PEOPLE", "--force"});
    for (auto [index, key] : {std::pair{"EBYNAME", "NAME"}, {"EBYAMOUNT", "AMOUNT"}, {"EBYDAY", "DAY"}})
      dbftool({"create-index", "EMPTY", index, key});
    Run import = dbftool({"import", "EMPTY", "people.csv", "EBYNAME", "EBYAMOUNT", "EBYDAY"});
    if (import.status != 0) state.SkipWithError("import failed");
    importSeconds = import.seconds;
    peak = import.peakMiB;
    state.SetIterationTime(importSeconds);
  }
  state.counters["import_s"] = importSeconds;
  state.counters["dump_and_reindex_s"] = baseline;
  state.counters["import_over_dump_and_reindex"] = importSeconds / baseline;
  state.counters["rows_per_s"] = kRecords / importSeconds;
  state.counters["import_peak_rss_MiB"] = peak;
}

void BM_Pack(benchmark::State& state) {
  prepare();
  double packSeconds = 0, baseline = 0, peak = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const char* f : {"PEOPLE.DBF", "BYNAME.NDX", "BYAMOUNT.NDX", "BYDAY.NDX"})
      std::filesystem::copy_file(path(f), path(std::string("P") + f), std::filesystem::copy_options::overwrite_existing);
    baseline = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    baseline += reindexAll("PPEOPLE", "P");
    Run pack = dbftool({"pack", "PPEOPLE", "PBYNAME", "PBYAMOUNT", "PBYDAY"});
    if (pack.status != 0) state.SkipWithError("pack failed");
    packSeconds = pack.seconds;
    peak = pack.peakMiB;
    state.SetIterationTime(packSeconds);
  }
  state.counters["pack_s"] = packSeconds;
  state.counters["copy_and_reindex_s"] = baseline;
  state.counters["pack_over_copy_and_reindex"] = packSeconds / baseline;
  state.counters["pack_peak_rss_MiB"] = peak;
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
