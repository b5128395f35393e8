// Fuzzes the memo engine: a blob becomes a DBT file of each layout, memos are loaded at block numbers
// taken from the blob, some are edited and saved back; every save must read back as written, and loading
// it again must give the same paragraphs, wrapped by the rule.
//
// Blob: byte 0 flags (bit 0/1: the dBASE III/IV object lets error reports return instead of throwing;
// bits 2-7: which of the loads are followed by a save; bit 7 also: the dBASE III file's text is UTF-8,
// else the dBASE IV file's), bytes 1-32 eight 32-bit block numbers, the rest
// the memo file itself (a dBASE IV file's header may give any block size). The only run-time errors
// allowed are the ones a damaged file may cause: 1005 (block without its mark), 1011 (damaged memo file,
// a block size too small included) and 213 (more lines than a list holds).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "base/runtime_error.h"
#include "memo/dbase3_memo.h"
#include "memo/dbase4_memo.h"
#include "memo/memo_wrap.h"
#include "memo/wrapped_lines.h"
#include "platform/cell_width.h"
#include "util/code_page.h"
#include "util/code_page_names.h"
#include "platform/dos_file.h"
#include "fuzz_files.h"

namespace {

template <class Layout>
class Lenient : public Layout {
 public:
  using Layout::Layout;
  void error(int, int) override { this->errorDetail.clear(); }
};

const std::string& scratchTable() {
  static const std::string table = [] {
    auto dir = std::filesystem::temp_directory_path() / ("dbt-fuzz-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    return (dir / "F").string();
  }();
  return table;
}

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The text another reader of the layout finds at `first`, in blocks of `blockSize` bytes.
std::string rawText(const std::string& file, uint8_t version, int64_t first, int blockSize) {
  size_t at = static_cast<size_t>(first) * static_cast<size_t>(blockSize);
  if (at >= file.size()) std::abort();
  if (version == 0x83) {
    size_t end = file.find('\x1A', at);
    if (end == std::string::npos) std::abort();  // a saved memo always has its end mark
    return file.substr(at, end - at);
  }
  const uint8_t* b = reinterpret_cast<const uint8_t*>(file.data()) + at;
  if (b[0] != 0xFF || b[1] != 0xFF || b[2] != 8 || b[3] != 0) std::abort();
  uint32_t length = get32(b + 4);
  if (length < 8 || at + length > file.size()) std::abort();
  return file.substr(at + 8, length - 8);
}

// The screen columns of a line: its bytes, or in a multi-byte page its characters' columns.
size_t columnsOf(const std::string& text, const dbf::CodePage* page) {
  if (page == nullptr) return text.size();
  size_t columns = 0;
  for (char32_t ch : page->decode(text)) columns += platform::isWide(dbf::shownAsGlyph(ch)) ? 2 : 1;
  return columns;
}

// Loaded lines: in the wrap, tagged as line ends, holding no line end or end mark (0x8D may be text).
void checkLines(dbf::DbtMemo& memo) {
  const dbf::CodePage* page = memo.codePage;
  const size_t widest = static_cast<size_t>(std::max(memo.lineWidth + 1, page != nullptr ? 2 : 1));
  for (int i = 0; i < memo.lineCount(); ++i) {
    std::string text = memo.getLine(i);
    if (columnsOf(text, page) > widest || text.size() > dbf::kMaxWrappedLineBytes) std::abort();
    if (memo.lastTag != dbf::kHardReturn && memo.lastTag != dbf::kSoftReturn) std::abort();
    if (text.find_first_of(std::string("\r\n\x1A", 3)) != std::string::npos) std::abort();
  }
  if (!memo.truncated && !dbf::WrappedLines(*memo.lines, memo.lineWidth, page).isWrapped()) std::abort();
}

// What a save writes for the lines: each paragraph's lines joined, then CR LF.
std::string storedText(dbf::DbtMemo& memo) {
  std::string stored;
  for (int n = 0; n < memo.lineCount(); ++n) {
    stored += memo.getLine(n);
    if (memo.lastTag != dbf::kSoftReturn || n + 1 == memo.lineCount()) stored += "\r\n";
  }
  return stored;
}

// The run-time errors a damaged file may cause; any other is a fault.
void expectDamageError(const dbf::RuntimeError& e) {
  if (e.code() != dbf::kErrBadMemoBlock && e.code() != dbf::kErrDamagedDbt && e.code() != dbf::kErrCollectionIndex)
    std::abort();
}

void exercise(uint8_t version, bool lenient, bool utf8, uint8_t saveMask, const int32_t* blocks,
              const uint8_t* file, size_t fileSize) {
  const std::string& table = scratchTable();
  writeWhole(table + ".DBT", file, fileSize);
  std::unique_ptr<dbf::DbtMemo> memo;
  if (version == 0x83) {
    memo = lenient ? std::make_unique<Lenient<dbf::Dbase3Memo>>(table) : std::make_unique<dbf::Dbase3Memo>(table);
  } else {
    memo = lenient ? std::make_unique<Lenient<dbf::Dbase4Memo>>(table) : std::make_unique<dbf::Dbase4Memo>(table);
  }
  if (utf8) {
    memo->codePage = dbf::codePageNamed("utf-8");
    memo->softReturns = false;
  }
  try {
    memo->openMemo();  // a dBASE IV header may give a block size too small to use
  } catch (const dbf::RuntimeError& e) {
    expectDamageError(e);
    return;
  }
  for (int i = 0; i < 8; ++i) {
    try {
      memo->loadMemo(blocks[i]);
      checkLines(*memo);
      if ((saveMask >> (i % 6)) & 1) {
        if (i & 1) memo->putLine(0, "Inserted by the fuzzer " + std::to_string(i));
        if (i & 2) memo->putLine(-1, std::string(static_cast<size_t>(40 * i), 'f'));
        if (i == 4) memo->clearLines();
        const std::string stored = storedText(*memo);
        int32_t at = memo->saveMemo(blocks[i]);
        if (stored.empty() != (at == 0)) std::abort();
        if (at < 0) std::abort();
        if (at > 0 && rawText(readWhole(table + ".DBT"), version, at, memo->blockSize) != stored) std::abort();
        if (at > 0) {
          // The saved text loads as the same paragraphs, and saves as the same bytes.
          memo->loadMemo(at);
          checkLines(*memo);
          if (!memo->truncated && storedText(*memo) != stored) std::abort();
        }
      }
    } catch (const dbf::RuntimeError& e) {
      expectDamageError(e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t prefix[33] = {};
  std::memcpy(prefix, data, size < 33 ? size : 33);
  int32_t blocks[8];
  for (int i = 0; i < 8; ++i) blocks[i] = static_cast<int32_t>(get32(prefix + 1 + 4 * i));
  const uint8_t* file = size > 33 ? data + 33 : data;
  size_t fileSize = size > 33 ? size - 33 : 0;
  const bool utf8 = prefix[0] & 0x80;
  exercise(0x83, prefix[0] & 1, utf8, prefix[0] >> 2, blocks, file, fileSize);
  exercise(0x8B, prefix[0] & 2, !utf8, prefix[0] >> 2, blocks, file, fileSize);
  return 0;
}
