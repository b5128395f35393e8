// The file dialog on a directory of 100,000 table files (names of 12 to 20 characters, a few
// subdirectories), driven through the in-memory console in a child process, so that the child's peak
// resident set is the dialog's:
//
//   BM_ReadDirectory   one pass of the directory search over every entry, with every entry's status (0) and
//                      with names and kinds only (1), as the dialog reads it twice (the floor under it)
//   BM_OpenDialog      selectFile until it waits for the first key (directory read, names sorted through
//                      the paged lists and their spill file, the first page drawn): open_ms; then the
//                      keys, each timed from the wait before it to the wait after it: PgDn (pgdn_ms, the
//                      mean of 20), End (end_ms), typed letters and digits (type_ms the mean, type_max_ms
//                      the slowest); spill_MiB is the spill file's size; peak_rss_MiB and child_cpu_ms
//                      (user and system time of the whole child, keys included) the child's
//
// Targets: the dialog open within 1 second and in at most 16 MB resident; the keys instant.
// Files go to the system's temporary directory (TMPDIR) and are removed at exit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "platform/dir_search.h"
#include "platform/memory_console.h"
#include "ui/file_picker.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTables = 100000;
constexpr int kSubdirectories = 20;
constexpr int kPageDowns = 20;

struct Scratch {
  std::string root;
  Scratch() {
    root = (fs::temp_directory_path() / ("dbfedit-bench-picker-" + std::to_string(getpid()))).string();
    fs::create_directories(root + "/tables");
    fs::create_directories(root + "/spill");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// A name for table i: three letters, a separator and six digits, in mixed case ("Kqz_004711.dbf").
std::string tableName(int i) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  char name[32];
  std::snprintf(name, sizeof name, "%c%c%c%s%06d.%s", 'A' + h % 26, 'a' + (h >> 5) % 26, 'a' + (h >> 10) % 26,
                (h >> 15) % 2 ? "_" : "-sales-", i, (h >> 16) % 3 == 0 ? "DBF" : "dbf");
  return name;
}

// The name the benchmark types its way to.
std::string targetName() { return tableName(54321); }

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir = scratch().root + "/tables/";
  for (int i = 0; i < kTables; ++i) std::ofstream(dir + tableName(i));
  for (int i = 0; i < kSubdirectories; ++i) fs::create_directory(dir + "archive" + std::to_string(i));
}

double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_ReadDirectory(benchmark::State& state) {
  prepare();
  const auto details = state.range(0) == 0 ? platform::DirectorySearch::Details::kAll
                                           : platform::DirectorySearch::Details::kNamesAndTypes;
  int64_t entries = 0;
  for (auto _ : state) {
    entries = 0;
    platform::DirectorySearch search(scratch().root + "/tables/*", platform::kAttrDirectory, details);
    platform::DirEntry entry;
    while (search.next(entry)) ++entries;
  }
  state.counters["entries"] = static_cast<double>(entries);
}
// 0: every entry's status asked (size, date, read-only bit); 1: names and kinds only, as the dialog reads.
BENCHMARK(BM_ReadDirectory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the child measured, in the order written to the result file.
struct DialogRun {
  double openMs = -1, pgdnMs = 0, endMs = 0, typeMs = 0, typeMaxMs = 0, spillMiB = 0;
  int typedKeys = 0;
  std::string chosen;
};

// Runs the dialog in a child process; answers its figures and its peak resident set.
DialogRun runDialogInChild(double& peakMiB, double& cpuMs) {
  const std::string result = scratch().root + "/result";
  pid_t child = fork();
  if (child == 0) {
    platform::MemoryConsole console;
    platform::ScopedConsole use(console);
    dbf::testing_hooks::setSpillDirectories(scratch().root + "/spill", scratch().root + "/spill");
    dbf::initConsole();
    namespace key = platform::key;
    std::vector<platform::KeyStroke> keys(kPageDowns, key::kPgDn);
    keys.push_back(key::kEnd);
    keys.push_back(key::kHome);
    const std::string typed = targetName().substr(0, 10);  // typed ahead letter by letter
    for (char c : typed) keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(c)));
    keys.push_back(key::kEnter);
    for (auto k : keys) console.pushKey(k);

    std::vector<Clock::time_point> waits;
    double spillMiB = 0;
    console.onKeyRead([&] {
      waits.push_back(Clock::now());
      if (waits.size() == 1) {
        for (const auto& e : fs::directory_iterator(scratch().root + "/spill"))
          spillMiB = static_cast<double>(fs::file_size(e.path())) / (1024.0 * 1024.0);
      }
    });
    const Clock::time_point start = Clock::now();
    dbf::FilePicker picker;
    std::string answer = picker.selectFile(scratch().root + "/tables/", "*.DBF", true);

    DialogRun run;
    run.openMs = millisecondsBetween(start, waits[0]);
    for (int i = 0; i < kPageDowns; ++i) run.pgdnMs += millisecondsBetween(waits[i], waits[i + 1]) / kPageDowns;
    run.endMs = millisecondsBetween(waits[kPageDowns], waits[kPageDowns + 1]);
    const size_t firstTyped = kPageDowns + 2;
    for (size_t i = firstTyped; i + 1 < waits.size(); ++i) {
      double ms = millisecondsBetween(waits[i], waits[i + 1]);
      run.typeMs += ms / static_cast<double>(typed.size());
      run.typeMaxMs = std::max(run.typeMaxMs, ms);
      ++run.typedKeys;
    }
    std::ofstream out(result);
    out << run.openMs << ' ' << run.pgdnMs << ' ' << run.endMs << ' ' << run.typeMs << ' ' << run.typeMaxMs << ' '
        << spillMiB << ' ' << run.typedKeys << ' ' << answer.substr(answer.rfind('/') + 1) << '\n';
    out.close();
    dbf::releaseSpillFile();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) / 1000.0;
  DialogRun run;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::ifstream in(result);
    in >> run.openMs >> run.pgdnMs >> run.endMs >> run.typeMs >> run.typeMaxMs >> run.spillMiB >> run.typedKeys >>
        run.chosen;
  }
  return run;
}

void BM_OpenDialog(benchmark::State& state) {
  prepare();
  DialogRun run;
  double peakMiB = 0, cpuMs = 0;
  for (auto _ : state) run = runDialogInChild(peakMiB, cpuMs);
  if (run.openMs < 0) {
    state.SkipWithError("the dialog did not run");
    return;
  }
  const std::string target = targetName();
  if (run.chosen != target.substr(0, target.size() - 4))
    state.SkipWithError(("typing ahead chose " + run.chosen + ", not " + target).c_str());
  state.counters["open_ms"] = run.openMs;
  state.counters["pgdn_ms"] = run.pgdnMs;
  state.counters["end_ms"] = run.endMs;
  state.counters["type_ms"] = run.typeMs;
  state.counters["type_max_ms"] = run.typeMaxMs;
  state.counters["spill_MiB"] = run.spillMiB;
  state.counters["peak_rss_MiB"] = peakMiB;
  state.counters["child_cpu_ms"] = cpuMs;
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
