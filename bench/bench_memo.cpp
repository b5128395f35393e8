// Loading and saving a 100 KB memo, in both layouts, beside a plain read and write of the same bytes
// (the floor: one positioned read or write of the whole memo through the platform layer). Then a memo
// of 100,000 lines (5.2 MB) as the memo editor meets it: loading it, saving it, and inserting and
// removing a line in the middle of its line list; and the same text as one paragraph, loaded.
//
// The memo is prose in paragraphs of a few hundred characters, so loading wraps most of it (about 1500
// lines of at most 70 characters). Saving rewrites it where it stands (dBASE III: it still fits; dBASE
// IV: its run is freed and taken again), so the file does not grow between iterations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "memo/dbt_memo.h"
#include "platform/dos_file.h"
#include "writer/dbt_writer.h"

namespace {

constexpr size_t kMemoBytes = 100 * 1024;

std::string prose() {
  static const char* words[] = {"memo", "field", "text", "record", "table", "dBASE", "block", "line",
                                "wrapped", "paragraph", "editor", "file", "index", "value", "saved"};
  std::mt19937 rng(42);
  std::string text;
  size_t paragraph = 0;
  while (text.size() < kMemoBytes - 16) {
    text += words[rng() % 15];
    paragraph += 1;
    if (paragraph % 60 == 0) {
      text += "\r\n";
    } else {
      text += ' ';
    }
  }
  text.resize(kMemoBytes - 2);
  return text + "\r\n";
}

struct Scratch {
  Scratch() {
    dir = std::filesystem::temp_directory_path() / ("bench-memo-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string table(const std::string& name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

// An open memo file of the layout holding one memo, `text`, at block 1.
std::unique_ptr<dbf::DbtMemo> memoFile(const Scratch& scratch, uint8_t version, const std::string& text = prose()) {
  std::string table = scratch.table(version == 0x83 ? "M3" : "M4");
  dbf::writer::writeDbtFile(table + ".DBT",
                            version == 0x83 ? dbf::writer::DbtLayout::kDbase3 : dbf::writer::DbtLayout::kDbase4,
                            {text});
  auto memo = dbf::newDbtMemo(table, version);
  memo->openMemo();
  return memo;
}

void BM_LoadMemo(benchmark::State& state) {
  Scratch scratch;
  auto memo = memoFile(scratch, static_cast<uint8_t>(state.range(0)));
  for (auto _ : state) {
    memo->loadMemo(1);
    benchmark::DoNotOptimize(memo->lineCount());
  }
  state.counters["lines"] = memo->lineCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBytes));
}
BENCHMARK(BM_LoadMemo)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMicrosecond);

void BM_SaveMemo(benchmark::State& state) {
  Scratch scratch;
  auto memo = memoFile(scratch, static_cast<uint8_t>(state.range(0)));
  memo->loadMemo(1);
  int32_t block = memo->saveMemo(1);  // from here on each save lands where the last one did
  for (auto _ : state) {
    block = memo->saveMemo(block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBytes));
}
BENCHMARK(BM_SaveMemo)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMicrosecond);

// 100,000 lines of 50 characters, each ended by CR LF.
constexpr int kLargeLines = 100000;
constexpr size_t kLargeBytes = size_t{kLargeLines} * 52;

std::string largeText() {
  std::string text;
  text.reserve(kLargeBytes);
  for (int i = 0; i < kLargeLines; ++i) {
    std::string line = "line " + std::to_string(i) + " of a memo far longer than any screen";
    line.resize(50, '.');
    text += line + "\r\n";
  }
  return text;
}

void BM_LoadLargeMemo(benchmark::State& state) {
  Scratch scratch;
  auto memo = memoFile(scratch, static_cast<uint8_t>(state.range(0)), largeText());
  for (auto _ : state) {
    memo->loadMemo(1);
    benchmark::DoNotOptimize(memo->lineCount());
  }
  if (memo->lineCount() != kLargeLines || memo->truncated) state.SkipWithError("the memo did not load whole");
  state.counters["lines"] = memo->lineCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}
BENCHMARK(BM_LoadLargeMemo)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMillisecond);

// The same 5.2 MB as one paragraph (the line ends turned into spaces): loading cuts it into lines as it
// reads it.
void BM_LoadOneParagraphMemo(benchmark::State& state) {
  Scratch scratch;
  std::string text = largeText();
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.replace(at, 2, "  ");
  auto memo = memoFile(scratch, static_cast<uint8_t>(state.range(0)), text);
  for (auto _ : state) {
    memo->loadMemo(1);
    benchmark::DoNotOptimize(memo->lineCount());
  }
  if (memo->truncated) state.SkipWithError("the memo did not load whole");
  state.counters["lines"] = memo->lineCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}
BENCHMARK(BM_LoadOneParagraphMemo)->Arg(0x83)->Unit(benchmark::kMillisecond);

void BM_SaveLargeMemo(benchmark::State& state) {
  Scratch scratch;
  auto memo = memoFile(scratch, static_cast<uint8_t>(state.range(0)), largeText());
  memo->loadMemo(1);
  int32_t block = memo->saveMemo(1);
  for (auto _ : state) {
    block = memo->saveMemo(block);
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}
BENCHMARK(BM_SaveLargeMemo)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMillisecond);

// One line inserted and one removed at the middle of the 100,000-line list, as the editor does.
void BM_EditLargeMemoLines(benchmark::State& state) {
  Scratch scratch;
  auto memo = memoFile(scratch, 0x83, largeText());
  memo->loadMemo(1);
  const int middle = kLargeLines / 2;
  for (auto _ : state) {
    memo->putLine(middle, "a line typed in the middle of the memo");
    dbf::StringItem* line = memo->lines->at(middle);
    memo->lines->atDelete(middle);
    memo->lines->freeItem(line);
  }
  state.counters["lines"] = memo->lineCount();
}
BENCHMARK(BM_EditLargeMemoLines)->Unit(benchmark::kMicrosecond);

void BM_PlainRead(benchmark::State& state) {
  Scratch scratch;
  std::string path = scratch.table("PLAIN.DAT");
  std::string bytes = prose();
  platform::DosFile file;
  file.create(path, platform::kOpenReadWriteDenyNone);
  size_t moved = 0;
  file.writeAt(512, bytes.data(), bytes.size(), moved);
  std::string buffer(bytes.size(), '\0');
  for (auto _ : state) {
    file.readAt(512, buffer.data(), buffer.size(), moved);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

void BM_PlainWrite(benchmark::State& state) {
  Scratch scratch;
  std::string path = scratch.table("PLAIN.DAT");
  std::string bytes = prose();
  platform::DosFile file;
  file.create(path, platform::kOpenReadWriteDenyNone);
  size_t moved = 0;
  for (auto _ : state) {
    file.writeAt(512, bytes.data(), bytes.size(), moved);
    benchmark::DoNotOptimize(moved);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBytes));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
