// Table engine throughput, each figure beside its physical floor measured in the same run:
//   - sequential read of a 1,000,000-record table of 64-byte records through goTo(-3) / goTo(-1) with a
//     read cache, beside a plain read of the same file (counter floor_ratio = engine / plain throughput;
//     the target is at least 0.25);
//   - typed reads of every field of every record, beside the same walk without field reads;
//   - appending 100,000 records (each under the append lock, with its header update), beside 100,000
//     plain writes of a record at the end of a file;
//   - `dbftool dump --csv` of the million-record table (run as its own process, output to /dev/null):
//     megabytes of table per second of wall time and of CPU time (target: 300 MB/s), its ratio to the
//     plain read, and the tool's peak resident set (target: at most 16 MB);
//   - the same dump of million-record tables whose names and cities hold accented letters, stored in
//     code page 437 (byte 29 = 0), 1252 (byte 29 = 0x03) and UTF-8 (a .cpg file): decoding through the
//     table's code page should cost 437 and 1252 tables at most 10% of the speed the dump had when it
//     knew only 437, and UTF-8 tables at most 30%.
//
// The read cache is the indexed table's (switched on as the work areas do for a table without an
// index): one read of up to 32 KB (whole records) serves the records that follow in file order.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "dbf/dbf_table.h"
#include "index/indexed_table.h"
#include "platform/dos_file.h"
#include "util/dates.h"
#include "writer/dbf_writer.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kAppends = 100000;

const std::vector<dbf::writer::FieldSpec> kFields = {
    {"ID", 'N', 8},      {"NAME", 'C', 20},        {"CITY", 'C', 14}, {"BORN", 'D', 8},
    {"AMOUNT", 'N', 10, 2}, {"ACTIVE", 'L', 1}, {"QTY", 'N', 2},
};  // 63 bytes of fields: records of 64 bytes

struct Workspace {
  std::string dir;
  std::string table;  // without extension
  int64_t bytes = 0;
  double plainReadSeconds = 0;  // best of several plain reads of the whole file

  Workspace() {
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    dir = (std::filesystem::temp_directory_path() / "dbf-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    table = dir + "/MILLION";
    dbf::writer::DbfWriter w(table + ".DBF", kFields);
    char id[16], amount[16];
    for (int i = 1; i <= kRecords; ++i) {
      std::snprintf(id, sizeof id, "%d", i);
      std::snprintf(amount, sizeof amount, "%d.%02d", (i * 37) % 100000, i % 100);
      w.add({id, "Customer name " + std::to_string(i % 997), "City " + std::to_string(i % 113),
             "19" + std::to_string(50 + i % 50) + "0" + std::to_string(1 + i % 9) + "15", amount,
             i % 3 ? "T" : "F", std::to_string(i % 99)},
            i % 50 == 0);
    }
    w.finish();
    bytes = static_cast<int64_t>(std::filesystem::file_size(table + ".DBF"));
    plainReadSeconds = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
      auto start = std::chrono::steady_clock::now();
      if (plainRead() != bytes) std::abort();
      plainReadSeconds = std::min(plainReadSeconds,
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  ~Workspace() { std::filesystem::remove_all(dir); }

  // The floor: the whole file read front to back in 32 KB reads.
  int64_t plainRead() const {
    platform::DosFile f;
    if (f.open(table + ".DBF", platform::kOpenReadWriteDenyNone) != 0) std::abort();
    std::vector<char> buffer(32768);
    int64_t total = 0;
    size_t got = 0;
    do {
      f.readAt(static_cast<uint64_t>(total), buffer.data(), buffer.size(), got);
      total += static_cast<int64_t>(got);
    } while (got > 0);
    return total;
  }
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

void reportAgainstFloor(benchmark::State& state, double seconds, int64_t records) {
  Workspace& w = workspace();
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(state.iterations() * w.bytes);
  double perPass = seconds / static_cast<double>(state.iterations());
  state.counters["floor_ratio"] = w.plainReadSeconds / perPass;
}

void BM_PlainRead(benchmark::State& state) {
  Workspace& w = workspace();
  for (auto _ : state) benchmark::DoNotOptimize(w.plainRead());
  state.SetBytesProcessed(state.iterations() * w.bytes);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SequentialGoTo(benchmark::State& state) {
  Workspace& w = workspace();
  dbf::IndexedTable t(w.table);
  t.open();
  t.setReadCache(true);
  int64_t records = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (t.goTo(dbf::kMoveFirst); !t.eof; t.goTo(dbf::kMoveNext)) ++records;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (records != state.iterations() * kRecords) state.SkipWithError("not every record was read");
  reportAgainstFloor(state, seconds, records);
}

void BM_TypedReadsOfEveryField(benchmark::State& state) {
  Workspace& w = workspace();
  dbf::IndexedTable t(w.table);
  t.open();
  t.setReadCache(true);
  int64_t records = 0;
  double sum = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (t.goTo(dbf::kMoveFirst); !t.eof; t.goTo(dbf::kMoveNext), ++records) {
      for (int n = 1; n <= t.fieldCount; ++n) {
        switch (t.fields[static_cast<size_t>(n) - 1].type) {
          case 'N': sum += t.getNumberAt(n); break;
          case 'D': sum += t.getDateAt(n); break;
          case 'L': sum += t.getLogicalAt(n); break;
          default: sum += static_cast<double>(t.getFieldAt(n).size());
        }
      }
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(sum);
  reportAgainstFloor(state, seconds, records);
}

// The floor of an append: one write of a record and its end mark at the end of the file.
void BM_PlainAppendWrites(benchmark::State& state) {
  Workspace& w = workspace();
  std::string path = w.dir + "/PLAIN.DAT";
  std::string record(65, 'x');
  for (auto _ : state) {
    platform::DosFile f;
    f.create(path, platform::kOpenReadWriteDenyNone);
    size_t put = 0;
    for (int i = 0; i < kAppends; ++i) f.writeAt(static_cast<uint64_t>(i) * 64, record.data(), record.size(), put);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_AppendRecords(benchmark::State& state) {
  Workspace& w = workspace();
  int64_t appended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string name = w.dir + "/APPEND";
    dbf::writer::writeDbfFile(name + ".DBF", kFields, {});
    {
      dbf::DbfTable t(name);
      t.open();
      state.ResumeTiming();
      for (int i = 1; i <= kAppends; ++i) {
        t.blankRecord();
        t.putNumberAt(1, i);
        t.putFieldAt(2, "Appended customer");
        t.appendRecord();
      }
      appended += t.countRecords();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  if (appended != state.iterations() * kAppends) state.SkipWithError("appends went missing");
  state.SetItemsProcessed(appended);
}

// dbftool beside this program (or where DBFTOOL_BIN says).
std::string dbftoolPath() {
  if (const char* bin = std::getenv("DBFTOOL_BIN")) return bin;
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "dbftool").string();
}

// Runs `dbftool dump TABLE --csv` once per iteration and reports its speed over `bytes` of table.
void timeDump(benchmark::State& state, const std::string& table, int64_t bytes, double plainReadSeconds) {
  std::string tool = dbftoolPath();
  if (!std::filesystem::exists(tool)) {
    state.SkipWithError(("no dbftool at " + tool).c_str());
    return;
  }
  double wallSeconds = 0, cpuSeconds = 0;
  long peakKiB = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      execl(tool.c_str(), "dbftool", "dump", table.c_str(), "--csv", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("dbftool dump failed");
    cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peakKiB = std::max(peakKiB, usage.ru_maxrss);
  }
  double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["wall_MB_per_s"] = megabytes / wallSeconds;
  state.counters["cpu_MB_per_s"] = megabytes / cpuSeconds;
  state.counters["floor_ratio"] = plainReadSeconds * static_cast<double>(state.iterations()) / wallSeconds;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

void BM_DumpCsv(benchmark::State& state) {
  Workspace& w = workspace();
  timeDump(state, w.table, w.bytes, w.plainReadSeconds);
}

// A million records like the workspace's, with accented names and cities in one code page.
struct AccentedTable {
  std::string table;
  int64_t bytes = 0;

  AccentedTable(const std::string& dir, const std::string& name, const char* mueller, const char* zuerich,
                uint8_t languageDriver, bool utf8Cpg) {
    table = dir + "/" + name;
    dbf::writer::TableOptions options;
    options.languageDriver = languageDriver;
    dbf::writer::DbfWriter w(table + ".DBF", kFields, options);
    for (int i = 1; i <= kRecords; ++i) {
      w.add({std::to_string(i), std::string(mueller) + " " + std::to_string(i % 997),
             std::string(zuerich) + " " + std::to_string(i % 113), "19750315", "12.50", "T", "7"});
    }
    w.finish();
    if (utf8Cpg) {
      platform::DosFile cpg;
      size_t put = 0;
      if (cpg.create(table + ".CPG", platform::kOpenReadWriteDenyNone) != 0 || cpg.writeAt(0, "UTF-8", 5, put) != 0)
        std::abort();
    }
    bytes = static_cast<int64_t>(std::filesystem::file_size(table + ".DBF"));
  }
};

void BM_DumpCsvInCodePage(benchmark::State& state) {
  Workspace& w = workspace();
  static const AccentedTable tables[] = {
      {w.dir, "CP437", "M\x81ller & S\x94hne", "Z\x81rich", 0x00, false},
      {w.dir, "CP1252", "M\xFCller & S\xF6hne", "Z\xFCrich", 0x03, false},
      {w.dir, "UTF8", "M\xC3\xBCller & S\xC3\xB6hne", "Z\xC3\xBCrich", 0x00, true},
  };
  const AccentedTable& t = tables[state.range(0)];
  state.SetLabel(state.range(0) == 0 ? "cp437" : state.range(0) == 1 ? "cp1252" : "utf-8");
  timeDump(state, t.table, t.bytes, w.plainReadSeconds);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialGoTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedReadsOfEveryField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAppendWrites)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DumpCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DumpCsvInCodePage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
