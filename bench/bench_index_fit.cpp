// Looking for the indexes that fit a table in its folder: what the program does once before the first
// write to a table (and dbftool check / reindex --all), in a folder with the table's three indexes and
// `others` index files of another table.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_support.h"
#include "index/index_fit.h"
#include "index/index_maintenance.h"
#include "writer/dbf_writer.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own per size: the table, its three indexes, and copies of another table's index.
std::string folderWith(int others) {
  const std::string dir = benchsupport::scratchDir("bench_index_fit_XXXXXX") + "/" + std::to_string(others);
  if (fs::exists(dir)) return dir;
  fs::create_directory(dir);
  std::vector<dbf::writer::RecordSpec> records;
  for (int i = 1; i <= 100; ++i)
    records.push_back({{std::to_string(i), "NAME" + std::to_string(benchsupport::mix(i) % 1000), "20240101"}, false});
  dbf::writer::writeDbfFile(dir + "/T.DBF", {{"ID", 'N', 6, 0}, {"NAME", 'C', 20, 0}, {"SINCE", 'D', 8, 0}},
                            records);
  dbf::writer::writeDbfFile(dir + "/U.DBF", {{"CODE", 'C', 8, 0}}, {{{"X"}, false}});
  {
    dbf::IndexedTable table(dir + "/T");
    table.open();
    dbf::createIndex(table, dir + "/BYID", "ID");
    dbf::createIndex(table, dir + "/BYNAME", "NAME");
    dbf::createIndex(table, dir + "/BYSINCE", "SINCE");
    dbf::IndexedTable other(dir + "/U");
    other.open();
    dbf::createIndex(other, dir + "/OTHER0", "CODE");
  }
  for (int i = 1; i < others; ++i)
    fs::copy_file(dir + "/OTHER0.NDX", dir + "/OTHER" + std::to_string(i) + ".NDX");
  return dir;
}

void BM_IndexesBesideTable(benchmark::State& state) {
  const int others = static_cast<int>(state.range(0));
  const std::string dir = folderWith(others);
  dbf::IndexedTable table(dir + "/T");
  table.open();
  size_t fitting = 0;
  for (auto _ : state) {
    fitting = dbf::fittingIndexes(table).size();
    benchmark::DoNotOptimize(fitting);
  }
  if (fitting != 3) state.SkipWithError("the three indexes of the table were not all found");
  state.counters["files"] = static_cast<double>(3 + others);
}

}  // namespace

BENCHMARK(BM_IndexesBesideTable)->ArgName("others")->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
