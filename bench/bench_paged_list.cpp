// External sort through a paged list: 1,000,000 width-12 items added in random order to a sorted list,
// then read back with nextSorted. Reports the peak resident set of the process (getrusage) and the
// bytes the list keeps in memory during the merge (one page plus the merge buffers).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

#include "lists/paged_list.h"
#include "lists/sort_spill.h"

namespace {

// Keys are made on the fly, so the resident set shows the list and not a copy of its input.
std::string randomKey(std::mt19937& rng) {
  char text[13];
  std::snprintf(text, sizeof text, "%012u", static_cast<unsigned>(rng()));
  return std::string(text, 12);
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_SortMillionItems(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double rssBefore = peakRssMiB();
  int64_t mergeBytes = 0;
  for (auto _ : state) {
    std::mt19937 rng(12345);
    dbf::PagedList list(12, dbf::kSortAscending);
    for (int i = 0; i < n; ++i) list.add(i + 1, randomKey(rng));
    int64_t delivered = 0;
    while (const dbf::ListEntry* e = list.nextSorted()) {
      ++delivered;
      benchmark::DoNotOptimize(e);
    }
    mergeBytes = static_cast<int64_t>(list.mergeBufSize()) * list.count() + dbf::kSpillPageSize;
    list.releaseMergeBuffers();
    if (delivered != n) state.SkipWithError("not every item came back");
  }
  dbf::releaseSpillFile();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["pages"] = static_cast<double>((n + 962) / 963);
  state.counters["list_MiB"] = static_cast<double>(mergeBytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = peakRssMiB();
  state.counters["rss_before_MiB"] = rssBefore;
}

BENCHMARK(BM_SortMillionItems)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
