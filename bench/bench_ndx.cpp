// NDX index benchmarks on 1,000,000-key indexes: character keys of 20 bytes with many duplicates (50,000
// distinct names, 20 records each on average) and numeric keys (2 decimals, 10,000,000 distinct values).
//
//   BM_Find         random keys; counters: page reads per find (node pages, and the header a shared file
//                   re-reads) and the tree's depth
//   BM_Walk         a full walk with skipKey(-1)
//   BM_Insert       100,000 keys in random order into a copy of the built index; counters: microseconds
//                   per insert in the first and in the last 10,000 (duplicates pile up in between)
//   BM_Build        resetIndex, the sort list filled with 1,000,000 items, buildIndex; GNU sort
//                   (LC_ALL=C sort --parallel=1) of the same keys is timed in the same run: counter
//                   gnu_sort_ms and the ratio build / sort
// Every benchmark reports the process's peak resident set (peak_rss_MiB). The indexes the searches use
// are built in a child process, so the searches' own peak shows; the builds run last.
//
// Files go to the system's temporary directory (TMPDIR): an index flushes after every write, so the file
// system's commit cost shows in BM_Insert (flush:1); flush:0 shows the engine alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "index/ndx_index.h"
#include "index/ndx_layout.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"

namespace {

constexpr int kKeys = 1000000;
constexpr int kDistinctNames = 50000;
constexpr int kInserts = 100000;

enum KeyKind { kCharacter = 0, kNumeric = 1 };

std::string* gScratch = nullptr;  // never freed: the exit handler still needs it after static destruction

void removeScratch() {
  dbf::releaseSpillFile();
  std::error_code ec;
  std::filesystem::remove_all(*gScratch, ec);
}

const std::string& scratchDir() {
  if (gScratch == nullptr) {
    std::string d = (std::filesystem::temp_directory_path() / "bench-ndx-XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    gScratch = new std::string(d);
    dbf::DataFile::initLayer();
    dbf::testing_hooks::setSpillDirectories(d, d);
    dbf::DataFile::openFiles();  // the registry exists before the exit handler is installed
    std::atexit(removeScratch);
  }
  return *gScratch;
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Key texts, made on the fly from a seed so no copy of a million keys sits in memory.
std::string keyText(KeyKind kind, uint32_t draw) {
  char text[32];
  if (kind == kCharacter) {
    std::snprintf(text, sizeof text, "NAME %06u          ", draw % kDistinctNames);
    return std::string(text, 20);
  }
  uint32_t cents = draw % 10000000;
  std::snprintf(text, sizeof text, "%9u.%02u", cents / 100, cents % 100);  // right-aligned: sorts by value
  return text;
}

// Writes an emptied index of the kind (header and empty root leaf); answers its name without extension.
std::string emptyIndex(KeyKind kind, const std::string& base) {
  using namespace dbf::ndx;
  int keyLength = kind == kCharacter ? 20 : 8;
  int entrySize = (keyLength + 8 + 3) / 4 * 4;
  std::vector<uint8_t> bytes(2 * kPageSize, 0);
  put32(&bytes[kRootOffset], 1);
  put32(&bytes[kNextFreeOffset], 2);
  put16(&bytes[kKeyLengthOffset], static_cast<int16_t>(keyLength));
  put16(&bytes[kMaxKeysOffset], static_cast<int16_t>(504 / entrySize));
  bytes[kKeyTypeOffset] = kind == kCharacter ? kCharacterKeyType : kNumericKeyType;
  put16(&bytes[kEntrySizeOffset], static_cast<int16_t>(entrySize));
  std::memcpy(&bytes[kExpressionOffset], kind == kCharacter ? "NAME" : "SALARY", kind == kCharacter ? 4 : 6);
  std::string name = scratchDir() + "/" + base;
  std::ofstream(name + ".NDX", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return name;
}

// Empties the index and builds it from kKeys items of the kind; unshared, as a shared file cannot be cut.
void buildIndex(const std::string& name, KeyKind kind) {
  dbf::testing_hooks::setLocksUnsupported(true);
  dbf::NdxIndex index(name);
  dbf::testing_hooks::setLocksUnsupported(false);
  index.resetIndex();
  index.createSortList(kind == kCharacter ? 20 : 12, dbf::kSortAscending);
  std::mt19937 rng(7);
  for (int r = 1; r <= kKeys; ++r) index.sortList->add(r, keyText(kind, rng()));
  index.buildIndex(index.sortList.get(), true);
}

// The built index of the kind, made once in a child process so this process's resident set stays small.
const std::string& builtIndex(KeyKind kind) {
  static std::string names[2];
  if (names[kind].empty()) {
    std::string name = emptyIndex(kind, kind == kCharacter ? "CHARS" : "NUMBERS");
    pid_t child = fork();
    if (child == 0) {
      buildIndex(name, kind);
      dbf::releaseSpillFile();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    names[kind] = name;
  }
  return names[kind];
}

class CountingIndex : public dbf::NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void readBlock(int64_t offset, void* buffer, int64_t count) override {
    ++(offset == 0 ? headerReads : pageReads);
    NdxIndex::readBlock(offset, buffer, count);
  }
  int64_t pageReads = 0;
  int64_t headerReads = 0;
};

void BM_Find(benchmark::State& state) {
  KeyKind kind = static_cast<KeyKind>(state.range(0));
  CountingIndex index(builtIndex(kind));
  std::mt19937 rng(11);
  int64_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string key = keyText(kind, rng());
    state.ResumeTiming();
    found += index.find(key) != 0;
  }
  if (found == 0) state.SkipWithError("nothing found");
  state.SetItemsProcessed(state.iterations());
  state.counters["page_reads_per_find"] =
      static_cast<double>(index.pageReads) / static_cast<double>(state.iterations());
  state.counters["header_reads_per_find"] =
      static_cast<double>(index.headerReads) / static_cast<double>(state.iterations());
  state.counters["depth"] = index.path().depth();
  state.counters["shared"] = index.shared;
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

// The same searches without pausing the timer per key: the key texts are made in advance.
void BM_FindBatch(benchmark::State& state) {
  KeyKind kind = static_cast<KeyKind>(state.range(0));
  CountingIndex index(builtIndex(kind));
  std::mt19937 rng(11);
  std::vector<std::string> keys;
  for (int i = 0; i < 100000; ++i) keys.push_back(keyText(kind, rng()));
  int64_t found = 0;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    for (const auto& key : keys) found += index.find(key) != 0;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  if (found == 0) state.SkipWithError("nothing found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  double finds = static_cast<double>(state.iterations()) * static_cast<double>(keys.size());
  auto micros = [](const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e6 + static_cast<double>(b.tv_usec - a.tv_usec);
  };
  // Where a find's time goes: the program's own work, and the system calls of its page reads.
  state.counters["user_us_per_find"] = micros(before.ru_utime, after.ru_utime) / finds;
  state.counters["system_us_per_find"] = micros(before.ru_stime, after.ru_stime) / finds;
  state.counters["page_reads_per_find"] = static_cast<double>(index.pageReads) / finds;
  state.counters["depth"] = index.path().depth();
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

void BM_Walk(benchmark::State& state) {
  KeyKind kind = static_cast<KeyKind>(state.range(0));
  CountingIndex index(builtIndex(kind));
  int64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0; r = index.skipKey(dbf::kSkipNext)) ++steps;
  }
  if (steps != kKeys) state.SkipWithError("the walk missed entries");
  state.SetItemsProcessed(state.iterations() * steps);
  state.counters["page_reads"] = static_cast<double>(index.pageReads) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

void BM_Insert(benchmark::State& state) {
  KeyKind kind = static_cast<KeyKind>(state.range(0));
  uint8_t flush = static_cast<uint8_t>(state.range(1));
  std::string copy = scratchDir() + "/INSERT";
  double firstBatch = 0;
  double lastBatch = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(builtIndex(kind) + ".NDX", copy + ".NDX",
                               std::filesystem::copy_options::overwrite_existing);
    dbf::NdxIndex index(copy);
    index.setFlushMode(flush);
    std::mt19937 rng(23);
    state.ResumeTiming();
    for (int batch = 0; batch < kInserts / 10000; ++batch) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 10000; ++i) index.updateKey(kKeys + batch * 10000 + i + 1, keyText(kind, rng()), true);
      double perInsert =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 10000;
      if (batch == 0) firstBatch = perInsert;
      lastBatch = perInsert;
    }
  }
  state.SetItemsProcessed(state.iterations() * kInserts);
  state.counters["us_per_insert_first_10k"] = firstBatch;
  state.counters["us_per_insert_last_10k"] = lastBatch;
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

// Seconds GNU sort takes for the keys of the build, one per line.
double gnuSortSeconds(KeyKind kind) {
  std::string input = scratchDir() + "/keys.txt";
  std::string output = scratchDir() + "/sorted.txt";
  {
    std::ofstream out(input, std::ios::binary);
    std::mt19937 rng(7);
    for (int r = 1; r <= kKeys; ++r) out << keyText(kind, rng()) << '\n';
  }
  std::string command = "LC_ALL=C sort --parallel=1 -o " + output + " " + input;
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  return seconds;
}

void BM_Build(benchmark::State& state) {
  KeyKind kind = static_cast<KeyKind>(state.range(0));
  std::string name = emptyIndex(kind, "BUILD");
  double buildSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    buildIndex(name, kind);
    buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double sortSeconds = gnuSortSeconds(kind);
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.counters["gnu_sort_ms"] = sortSeconds * 1000;
  state.counters["build_over_sort"] = sortSeconds > 0 ? buildSeconds / sortSeconds : 0;
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

BENCHMARK(BM_Find)->ArgName("numeric")->Arg(kCharacter)->Arg(kNumeric)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindBatch)->ArgName("numeric")->Arg(kCharacter)->Arg(kNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->ArgName("numeric")->Arg(kCharacter)->Arg(kNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Insert)
    ->ArgNames({"numeric", "flush"})
    ->Args({kCharacter, 1})
    ->Args({kCharacter, 0})
    ->Args({kNumeric, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Build)->ArgName("numeric")->Arg(kCharacter)->Arg(kNumeric)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
