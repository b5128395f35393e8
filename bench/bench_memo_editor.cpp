// The memo editor's keys on a memo of 100,000 lines (about 6 MB of prose wrapped at 70), drawn on the
// in-memory console in an 80 x 25 window. Each benchmark times one key per iteration by itself (manual
// time) and reports the mean and, as max_us, the slowest single key; whatever puts the memo back for the
// next iteration runs outside the timing.
//
// The memo is paragraphs of 1 to 30 lines with one long paragraph of 20,000 lines in the middle, where
// the typing, Enter and Backspace benchmarks work. A list that cannot hold 100,000 lines (a collection
// without a larger maximum) gets as many as it can hold less room for what the benchmarks add.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "base/collection.h"
#include "memo/dbt_memo.h"
#include "memo/memo_wrap.h"
#include "platform/memory_console.h"
#include "ui/memo_editor.h"
#include "ui/screen.h"

namespace {

using dbf::StringItemCollection;
namespace key = platform::key;

constexpr int kWantedLines = 100000;
constexpr int kLongParagraphLines = 20000;
constexpr int kWidth = 70;
constexpr int kHeadroom = 1000;  // lines the benchmarks may add

// A list able to hold the memo: with a larger maximum where collections take one.
template <class List = StringItemCollection>
std::unique_ptr<List> newLineList(int& lineCount) {
  if constexpr (std::is_constructible_v<List, int, int, int>) {
    lineCount = kWantedLines;
    return std::make_unique<List>(kWantedLines + kHeadroom, 10, 1 << 24);
  } else {
    lineCount = dbf::kMaxCollectionSize - kHeadroom;
    return std::make_unique<List>(dbf::kMaxCollectionSize, 10);
  }
}

// Prose wrapped as a memo load wraps it (the wrap rule of memo_wrap.h): paragraphs of random words.
void fillMemo(StringItemCollection& lines, int lineCount) {
  std::mt19937 rng(11);
  auto word = [&rng] {
    std::string w(2 + rng() % 9, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    return w;
  };
  const int longStart = std::max(lineCount / 2 - kLongParagraphLines / 2, 0);
  while (lines.count() < lineCount) {
    const bool isLong = lines.count() >= longStart && lines.count() < longStart + 30;
    const int paragraphLines = isLong ? kLongParagraphLines : 1 + static_cast<int>(rng() % 30);
    std::string paragraph;
    while (paragraph.size() < static_cast<size_t>(paragraphLines) * (kWidth - 6)) paragraph += word() + " ";
    paragraph.pop_back();
    const std::vector<std::string> cut = dbf::wrapParagraph(paragraph, kWidth);
    for (size_t i = 0; i < cut.size() && lines.count() < lineCount; ++i) {
      const bool last = i + 1 == cut.size() || lines.count() + 1 == lineCount;
      lines.insertText(last ? dbf::kHardReturn : dbf::kSoftReturn, cut[i]);
    }
  }
}

struct EditorOnMemo {
  EditorOnMemo() : use(console) {
    platform::setWindow(1, 1, 80, 25);
    dbf::setColours(14, 11, 1, 1, 7);
    dbf::useNormalColours();
    platform::clearWindow();
    int lineCount = 0;
    lines = newLineList(lineCount);
    fillMemo(*lines, lineCount);
    editor = std::make_unique<dbf::MemoEditor>(*lines, kWidth);
  }

  void press(platform::KeyStroke k) { editor->press(k); }
  void press(const std::string& typed) {
    for (char c : typed) press(platform::keyForCharacter(static_cast<uint8_t>(c)));
  }
  // Pages down to the middle of the long paragraph, a few words into a line.
  void gotoLongParagraph() {
    press(key::kCtrlPgUp);
    while (editor->lineIndex < lines->count() / 2) press(key::kPgDn);
    press(key::kHome);
    for (int i = 0; i < 20; ++i) press(key::kRight);
  }

  platform::MemoryConsole console;
  platform::ScopedConsole use;
  std::unique_ptr<StringItemCollection> lines;
  std::unique_ptr<dbf::MemoEditor> editor;
};

// Times `timed` once per iteration, then runs `restore` untimed. Besides the mean, the counters give the
// 99th and 99.9th percentiles and the slowest key (on a shared machine the slowest one also measures
// the scheduler).
template <class Timed, class Restore>
void timeEachKey(benchmark::State& state, EditorOnMemo& memo, Timed timed, Restore restore) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> micros;
  micros.reserve(200000);
  for (auto _ : state) {
    const auto start = Clock::now();
    timed();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
    restore();
  }
  std::sort(micros.begin(), micros.end());
  auto percentile = [&micros](double p) {
    return micros.empty() ? 0.0 : micros[std::min(micros.size() - 1, static_cast<size_t>(p * micros.size()))];
  };
  state.counters["p99_us"] = percentile(0.99);
  state.counters["p999_us"] = percentile(0.999);
  state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
  state.counters["lines"] = memo.lines->count();
}

// Opening the editor on the memo: it checks that every paragraph is in the wrap (drawing comes with run).
void BM_OpenEditor(benchmark::State& state) {
  EditorOnMemo memo;
  for (auto _ : state) {
    dbf::MemoEditor editor(*memo.lines, kWidth);
    benchmark::DoNotOptimize(editor.lineIndex);
  }
  state.counters["lines"] = memo.lines->count();
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_TypeInLongParagraph(benchmark::State& state) {
  EditorOnMemo memo;
  memo.gotoLongParagraph();
  const std::string text = "typing into the middle of a long paragraph pushes words down ";
  size_t next = 0;
  timeEachKey(
      state, memo,
      [&] {
        memo.press(platform::keyForCharacter(static_cast<uint8_t>(text[next])));
        next = (next + 1) % text.size();
      },
      [] {});
  state.counters["cursor_line"] = memo.editor->lineIndex;
}
BENCHMARK(BM_TypeInLongParagraph)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_EnterSplittingALine(benchmark::State& state) {
  EditorOnMemo memo;
  memo.gotoLongParagraph();
  timeEachKey(
      state, memo, [&] { memo.press(key::kEnter); }, [&] { memo.press(key::kBackspace); });
}
BENCHMARK(BM_EnterSplittingALine)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BackspaceJoiningLines(benchmark::State& state) {
  EditorOnMemo memo;
  memo.gotoLongParagraph();
  memo.press(key::kEnter);  // each Backspace joins the line split here, and Enter splits it again
  timeEachKey(
      state, memo, [&] { memo.press(key::kBackspace); }, [&] { memo.press(key::kEnter); });
}
BENCHMARK(BM_BackspaceJoiningLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CtrlYRemovingALine(benchmark::State& state) {
  EditorOnMemo memo;
  memo.gotoLongParagraph();
  // Enter at the start of the line after each removal puts a line back (the paragraph is split there), so
  // the memo keeps its length.
  timeEachKey(
      state, memo, [&] { memo.press(platform::keyForCharacter(25)); },
      [&] {
        memo.press(key::kHome);
        memo.press(key::kEnter);
      });
}
BENCHMARK(BM_CtrlYRemovingALine)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Steps through the whole memo with `k`, back to the top at its end.
void timeSteppingThrough(benchmark::State& state, platform::KeyStroke k) {
  EditorOnMemo memo;
  timeEachKey(
      state, memo, [&] { memo.press(k); },
      [&] {
        if (memo.editor->lineIndex + 1 >= memo.lines->count()) memo.press(key::kCtrlPgUp);
      });
}

void BM_PgDn(benchmark::State& state) { timeSteppingThrough(state, key::kPgDn); }
BENCHMARK(BM_PgDn)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DownThroughTheMemo(benchmark::State& state) { timeSteppingThrough(state, key::kDown); }
BENCHMARK(BM_DownThroughTheMemo)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CtrlPgDn(benchmark::State& state) {
  EditorOnMemo memo;
  timeEachKey(
      state, memo, [&] { memo.press(key::kCtrlPgDn); }, [&] { memo.press(key::kCtrlPgUp); });
}
BENCHMARK(BM_CtrlPgDn)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
