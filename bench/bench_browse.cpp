// Browse keys on a 1,000,000-record table, through the in-memory console: what one key costs in time and
// reads, in record order and with an index, also deep inside a run of 200,000 equal keys.
//
// The table: NAME C(20) (100,000 distinct names), CITY C(16) (LONDON for every fifth record, 200,000 in
// all; the others spread over 4,000 cities), AMOUNT N(12,2), DAY D; indexes BYNAME (NAME) and BYCITY
// (CITY), made as `dbftool create-index` makes them, in a child process.
//
// Each benchmark runs one Browse session with a script of keys. Keys marked for measuring are timed from
// the key read to the next key read (the key's handling and the grid drawn again), and their reads
// counted: index pages (every read of the master index file, its header included) and read system calls
// of the process (record reads; the index reads hot pages through a mapping and makes fewer). The
// script first goes where the cost would show: with BYCITY, Ctrl+F LONDON and then 4,760 pages on, about
// 100,000 entries into the run of equal keys; with BYNAME, to a name in the middle.
//
// Measured keys: Down on the bottom row, Up on the top row (each after the highlight crossed the grid, so
// the move starts from a row the index is not on), PgDn, PgUp, Tab, F2 (the record form drawn), F10 in the
// form (with nothing changed; with NAME typed over, written; with CITY typed over, written: with BYCITY
// the record leaves its run), Enter (a redraw and nothing else: the drawing's share of every key),
// Ctrl+End and Ctrl+Home, and the find. The three tables above run at 80 x 25; with BYNAME the same keys
// also run at 80 x 24, 132 x 43 and 300 x 100 (a page is as many rows as the screen has lines less three),
// and there the window's size changes too: to another size and back, the redraw at the benchmark's size
// measured (resize_redraw: the rows fitted around the highlighted record, rows read for the lines gained,
// and the whole screen drawn).
// Counters per kind of key: how many were measured, mean and max microseconds of wall time, mean and max
// microseconds of processor time (user and system; a write's wait for the disk to commit the index pages
// shows in the wall time only), how many took over 1 ms of wall time, max index page reads (pages served
// again from memory under an update's lock included), max read system calls.
//
// With the name index, the keys also run on the table read in code page 1252 and in UTF-8 (chosen as
// the --codepage option would): every field shown is decoded through the page, every typed key encoded.
//
// Files go to the system's temporary directory (TMPDIR).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/browse_view.h"
#include "app/record_form.h"
#include "areas/work_areas.h"
#include "bench_support.h"
#include "dbf/table_code_page.h"
#include "index/index_maintenance.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "platform/memory_console.h"
#include "ui/screen.h"
#include "util/code_page_names.h"
#include "util/dates.h"
#include "writer/dbf_writer.h"

namespace {

namespace key = platform::key;

constexpr int32_t kRecords = 1000000;
constexpr int kNames = 100000;
constexpr int kCities = 4000;
constexpr int kPagesIntoTheRun = 4760;

std::string scratchDir() { return benchsupport::scratchDir("bench-browse-XXXXXX"); }

std::string tableName() { return scratchDir() + "/BIG"; }
std::string indexName(const char* name) { return scratchDir() + "/" + name; }

using benchsupport::mix;

std::string cityOf(uint32_t r) {
  if (r % 5 == 0) return "LONDON";
  char text[24];
  std::snprintf(text, sizeof text, "CITY %04u", mix(r) % kCities);
  return text;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string table = tableName();  // the scratch directory is made before the child needs it
  pid_t child = fork();
  if (child == 0) {
    dbf::writer::DbfWriter writer(table + ".DBF", {{"NAME", 'C', 20, 0}, {"CITY", 'C', 16, 0},
                                                          {"AMOUNT", 'N', 12, 2}, {"DAY", 'D', 8, 0}});
    for (uint32_t r = 1; r <= kRecords; ++r) {
      char name[24], amount[24], day[16];
      std::snprintf(name, sizeof name, "NAME %06u", mix(r * 31) % kNames);
      std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(mix(r) % 10000000) / 100.0);
      std::snprintf(day, sizeof day, "%04u%02u%02u", 1950 + r % 70, 1 + r % 12, 1 + r % 28);
      writer.add({name, cityOf(r), amount, day});
    }
    writer.finish();
    dbf::PagedList::initLayer();
    dbf::IndexedTable maker(table);
    maker.open();
    dbf::createIndex(maker, indexName("BYNAME"), "NAME");
    dbf::createIndex(maker, indexName("BYCITY"), "CITY");
    dbf::releaseSpillFile();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// The master index, counting every read of its file.
class CountingIndex : public dbf::TableIndex {
 public:
  using TableIndex::TableIndex;
  void readBlock(int64_t offset, void* buffer, int64_t count) override {
    ++reads;
    TableIndex::readBlock(offset, buffer, count);
  }
  int64_t reads = 0;
};

// Read system calls of this process so far.
int64_t readCalls() {
  std::ifstream io("/proc/self/io");
  std::string field;
  int64_t value = 0;
  while (io >> field >> value) {
    if (field == "syscr:") return value;
  }
  return 0;
}

struct Step {
  platform::KeyStroke key;
  std::string kind;       // empty: not measured
  int columns = 0, lines = 0;  // of a change of size (key::kResize)
};

struct ScreenSize {
  int columns, lines;
};

// User plus system microseconds of this process so far.
double cpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Figures {
  int count = 0;
  double totalUs = 0, maxUs = 0, totalCpuUs = 0, maxCpuUs = 0;
  int64_t maxPages = 0, maxCalls = 0;
  int overOneMs = 0;
};

void addKeys(std::vector<Step>& script, platform::KeyStroke k, int times, const std::string& kind = "") {
  for (int i = 0; i < times; ++i) script.push_back({k, kind});
}
void addText(std::vector<Step>& script, const std::string& text) {
  for (char c : text) script.push_back({platform::keyForCharacter(static_cast<uint8_t>(c)), ""});
}

// Changes of size away from `size` and back; the redraw at `size` measured. The highlight is on a line
// in the middle of the grid, so a smaller screen drops rows below and above it.
void addResizes(std::vector<Step>& script, ScreenSize size) {
  const ScreenSize other = size.lines == 24 ? ScreenSize{132, 43} : ScreenSize{80, 24};
  addKeys(script, key::kDown, (size.lines - 3) / 2);
  for (int i = 0; i < 10; ++i) {
    script.push_back({key::kResize, "", other.columns, other.lines});
    script.push_back({key::kResize, "resize_redraw", size.columns, size.lines});
  }
  addKeys(script, key::kUp, (size.lines - 3) / 2);
}

// The measured part of every script, from a page in the middle of the table with the highlight on line 3;
// `rows` rows to a page.
void addMeasuredKeys(std::vector<Step>& script, int rows, const ScreenSize* resizeAt) {
  for (int i = 0; i < 20; ++i) {
    addKeys(script, key::kDown, rows - 1);
    addKeys(script, key::kDown, 1, "down_on_bottom_row");
    addKeys(script, key::kUp, rows - 1);
    addKeys(script, key::kUp, 1, "up_on_top_row");
  }
  addKeys(script, key::kPgDn, 30, "pgdn");
  addKeys(script, key::kPgUp, 30, "pgup");
  for (int i = 0; i < 5; ++i) {
    addKeys(script, key::kTab, 1, "column_step");
    addKeys(script, key::kShiftTab, 1, "column_step");
  }
  if (resizeAt != nullptr) addResizes(script, *resizeAt);
  // F2 and F10 with nothing changed; with NAME typed over; with CITY typed over (with BYCITY the record
  // leaves its run of equal keys, and the write finds its entry through the path the index stands on).
  for (int i = 0; i < 5; ++i) {
    addKeys(script, key::kDown, 1);
    addKeys(script, key::functionKey(2), 1, "f2_form_shown");
    addKeys(script, key::functionKey(10), 1, "f10_nothing_changed");
    addKeys(script, key::functionKey(2), 1);
    addText(script, "X");
    addKeys(script, key::functionKey(10), 1, "f10_name_written");
    addKeys(script, key::functionKey(2), 1);
    addKeys(script, key::kEnter, 1);
    addText(script, "Q" + std::to_string(i));
    addKeys(script, key::functionKey(10), 1, "f10_city_written");
  }
  addKeys(script, key::kEnter, 10, "redraw_only");
  for (int i = 0; i < 3; ++i) {
    addKeys(script, key::kCtrlEnd, 1, "ctrl_end");
    addKeys(script, key::kCtrlHome, 1, "ctrl_home");
  }
}

// One Browse session at `size`; with `resizes` the window's size changes too.
void runBrowse(benchmark::State& state, const char* index, const std::string& findText, int pagesOn,
               ScreenSize size = {80, 25}, bool resizes = false, const char* codePage = nullptr) {
  prepare();
  dbf::setCenturyOn(true);  // as the program shows dates: date columns 10 wide
  dbf::PagedList::initLayer();
  dbf::areas::initWorkAreas();
  dbf::areas::selectArea(1);
  dbf::setCodePageOption(codePage != nullptr ? dbf::codePageNamed(codePage) : nullptr);
  dbf::areas::useTable(tableName());
  dbf::setCodePageOption(nullptr);
  CountingIndex* counter = nullptr;
  if (index != nullptr) {
    auto counted = std::make_unique<CountingIndex>(dbf::areas::currentTable(), indexName(index));
    counter = counted.get();
    dbf::areas::currentTable().addIndex(std::move(counted));
  }
  dbf::areas::applyIndexedCache();  // as the Browse command sets it

  std::vector<Step> script;
  if (!findText.empty()) {
    script.push_back({platform::keyForCharacter(6), ""});  // Ctrl+F
    addText(script, findText);
    script.push_back({key::kEnter, "find"});
  }
  addKeys(script, key::kPgDn, pagesOn);
  addMeasuredKeys(script, size.lines - 3, resizes ? &size : nullptr);
  script.push_back({key::kEscape, ""});

  platform::MemoryConsole console;
  platform::ScopedConsole use(console);
  console.resize(size.columns, size.lines);
  for (const Step& s : script) {
    if (s.key == key::kResize)
      console.pushResize(s.columns, s.lines);
    else
      console.pushKey(s.key);
  }
  std::map<std::string, Figures> figures;
  size_t next = 0;  // the script step whose key is read next
  auto last = std::chrono::steady_clock::now();
  double lastCpu = cpuMicros();
  int64_t lastPages = 0, lastCalls = readCalls();
  console.onKeyRead([&] {
    auto now = std::chrono::steady_clock::now();
    const double cpu = cpuMicros();
    int64_t calls = readCalls();
    int64_t pages = counter != nullptr ? counter->reads : 0;
    if (next > 0 && !script[next - 1].kind.empty()) {
      Figures& f = figures[script[next - 1].kind];
      double us = std::chrono::duration<double, std::micro>(now - last).count();
      ++f.count;
      f.totalUs += us;
      f.totalCpuUs += cpu - lastCpu;
      f.maxCpuUs = std::max(f.maxCpuUs, cpu - lastCpu);
      f.maxUs = std::max(f.maxUs, us);
      f.overOneMs += us > 1000;
      f.maxPages = std::max(f.maxPages, pages - lastPages);
      f.maxCalls = std::max(f.maxCalls, calls - lastCalls - 1);  // less the read of /proc/self/io
    }
    ++next;
    lastPages = pages;
    lastCalls = readCalls();
    lastCpu = cpuMicros();
    last = std::chrono::steady_clock::now();
  });

  dbf::RecordForm form;
  for (auto _ : state) {
    dbf::BrowseView view;
    view.run(form);
  }
  if (next != script.size()) state.SkipWithError("the script was not read to its end");
  for (const auto& [kind, f] : figures) {
    state.counters[kind + "_us_mean"] = f.totalUs / f.count;
    state.counters[kind + "_cpu_us_mean"] = f.totalCpuUs / f.count;
    state.counters[kind + "_cpu_us_max"] = f.maxCpuUs;
    state.counters[kind + "_us_max"] = f.maxUs;
    state.counters[kind + "_index_reads_max"] = static_cast<double>(f.maxPages);
    state.counters[kind + "_read_calls_max"] = static_cast<double>(f.maxCalls);
    state.counters[kind + "_over_1ms"] = f.overOneMs;
    state.counters[kind + "_keys"] = f.count;
  }
  if (counter != nullptr) {
    counter->find(findText.empty() ? std::string("A") : findText);
    state.counters["index_depth"] = counter->path().depth();
  }
  dbf::areas::closeAll();
}

void BM_BrowseRecordOrder(benchmark::State& state) { runBrowse(state, nullptr, "", 0); }
void BM_BrowseByName(benchmark::State& state) { runBrowse(state, "BYNAME", "NAME 05", 0); }
void BM_BrowseInsideARunOf200000EqualKeys(benchmark::State& state) {
  runBrowse(state, "BYCITY", "LONDON", kPagesIntoTheRun);
}

// With the name index at 80 x 24, 132 x 43 and 300 x 100, the size changing too.
void BM_BrowseByNameAtSize(benchmark::State& state) {
  const ScreenSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  runBrowse(state, "BYNAME", "NAME 05", 0, size, true);
}

// With the name index, the table read in another code page.
void BM_BrowseByNameInCodePage1252(benchmark::State& state) {
  runBrowse(state, "BYNAME", "NAME 05", 0, {80, 25}, false, "cp1252");
}
void BM_BrowseByNameInUtf8(benchmark::State& state) {
  runBrowse(state, "BYNAME", "NAME 05", 0, {80, 25}, false, "utf-8");
}

BENCHMARK(BM_BrowseRecordOrder)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseByName)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseInsideARunOf200000EqualKeys)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseByNameInCodePage1252)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseByNameInUtf8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseByNameAtSize)
    ->Args({80, 24})
    ->Args({132, 43})
    ->Args({300, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
