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
//                      the slowest), and a change of the window's size to the other size and back, the
//                      dialog drawn again each time (resize_ms, the slower of the two); spill_MiB is the
//                      spill file's size; peak_rss_MiB and child_cpu_ms (user and system time of the whole
//                      child, keys included) the child's. Run in a window of 80 x 24 (argument 0) and of
//                      300 x 100 (argument 1; 89 names a page).
//
// Targets: the dialog open within 1 second and in at most 16 MB resident; the keys instant; the dialog
// drawn again after a change of size within 2 ms.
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
  double openMs = -1, pgdnMs = 0, endMs = 0, typeMs = 0, typeMaxMs = 0, resizeMs = 0, spillMiB = 0;
  int typedKeys = 0;
  std::string chosen;
};

struct WindowSize {
  int columns, lines;
};
constexpr WindowSize kSizes[] = {{80, 24}, {300, 100}};

// Runs the dialog in a child process in a window of `size` (and of the other size for a moment); answers
// its figures and its peak resident set.
DialogRun runDialogInChild(int size, double& peakMiB, double& cpuMs) {
  const std::string result = scratch().root + "/result";
  pid_t child = fork();
  if (child == 0) {
    platform::MemoryConsole console;
    platform::ScopedConsole use(console);
    const WindowSize own = kSizes[size], other = kSizes[1 - size];
    console.resize(own.columns, own.lines);
    dbf::testing_hooks::setSpillDirectories(scratch().root + "/spill", scratch().root + "/spill");
    dbf::initConsole();
    namespace key = platform::key;
    std::vector<platform::KeyStroke> keys(kPageDowns, key::kPgDn);
    keys.push_back(key::kEnd);
    keys.push_back(key::kHome);
    const std::string typed = targetName().substr(0, 10);  // typed ahead letter by letter
    for (char c : typed) keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(c)));
    for (auto k : keys) console.pushKey(k);
    console.pushResize(other.columns, other.lines);
    console.pushResize(own.columns, own.lines);
    console.pushKey(key::kEnter);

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
    // The waits: one per key and one per change of size; the last three are the two changes and Enter.
    const size_t firstResize = waits.size() - 3;
    for (size_t i = firstResize; i + 1 < waits.size(); ++i)
      run.resizeMs = std::max(run.resizeMs, millisecondsBetween(waits[i], waits[i + 1]));
    for (size_t i = firstTyped; i < firstResize; ++i) {
      double ms = millisecondsBetween(waits[i], waits[i + 1]);
      run.typeMs += ms / static_cast<double>(typed.size());
      run.typeMaxMs = std::max(run.typeMaxMs, ms);
      ++run.typedKeys;
    }
    std::ofstream out(result);
    out << run.openMs << ' ' << run.pgdnMs << ' ' << run.endMs << ' ' << run.typeMs << ' ' << run.typeMaxMs << ' '
        << run.resizeMs << ' ' << spillMiB << ' ' << run.typedKeys << ' ' << answer.substr(answer.rfind('/') + 1)
        << '\n';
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
    in >> run.openMs >> run.pgdnMs >> run.endMs >> run.typeMs >> run.typeMaxMs >> run.resizeMs >> run.spillMiB >>
        run.typedKeys >> run.chosen;
  }
  return run;
}

void BM_OpenDialog(benchmark::State& state) {
  prepare();
  DialogRun run;
  double peakMiB = 0, cpuMs = 0;
  for (auto _ : state) run = runDialogInChild(static_cast<int>(state.range(0)), peakMiB, cpuMs);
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
  state.counters["resize_ms"] = run.resizeMs;
  state.counters["spill_MiB"] = run.spillMiB;
  state.counters["peak_rss_MiB"] = peakMiB;
  state.counters["child_cpu_ms"] = cpuMs;
}
// 0: a window of 80 x 24; 1: 300 x 100.
BENCHMARK(BM_OpenDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
