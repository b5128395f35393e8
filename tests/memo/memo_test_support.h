// Helpers shared by the memo tests: raw file access, memo objects over a scratch file, an error() that
// records and continues, and an independent reader of both on-disk layouts.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "memo/dbase3_memo.h"
#include "memo/dbase4_memo.h"
#include "memo/dbt_memo.h"
#include "support/temp_dir.h"
#include "writer/dbt_writer.h"

namespace memotest {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline uint32_t get32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

inline void put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::string block(const std::string& file, int64_t n) { return file.substr(n * 512, 512); }

// A header block naming `next` as the next free block (dBASE III) or the chain head (dBASE IV).
inline std::string headerBlock(uint32_t next) {
  std::string h(512, '\0');
  put32(h, 0, next);
  return h;
}

// A dBASE IV free run: next run, length in blocks, the rest zero.
inline std::string freeRun(uint32_t next, uint32_t length) {
  std::string b(512, '\0');
  put32(b, 0, next);
  put32(b, 4, length);
  return b;
}

// A dBASE IV memo image of whole blocks for `text`.
inline std::string memo4(const std::string& text) {
  std::string b(8, '\0');
  b[0] = b[1] = '\xFF';
  b[2] = 8;
  put32(b, 4, static_cast<uint32_t>(text.size() + 8));
  b += text;
  b.resize((text.size() + 8) / 512 * 512 + 512, '\0');
  return b;
}

// A dBASE III memo image of whole blocks for `text`.
inline std::string memo3(const std::string& text) {
  std::string b = text + "\x1A\x1A";
  if (b.size() % 512 == 1) b.pop_back();
  b.resize(text.size() / 512 * 512 + 512, '\0');
  return b;
}

// What another reader of the layout reads at `first`: dBASE III up to the first 0x1A, dBASE IV the
// stored length. Empty when the block holds nothing readable.
inline std::string rawMemoText(const std::string& file, uint8_t version, uint32_t first) {
  size_t at = static_cast<size_t>(first) * 512;
  if (first == 0 || at >= file.size()) return {};
  if (version == 0x83) {
    size_t end = file.find('\x1A', at);
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  if (static_cast<uint8_t>(file[at]) != 0xFF || static_cast<uint8_t>(file[at + 1]) != 0xFF) return {};
  uint32_t length = get32(file, at + 4);
  return length < 8 ? std::string() : file.substr(at + 8, length - 8);
}

// The text the lines of a memo object make on disk: each paragraph's lines joined, then CR LF (the last
// line ends a paragraph whatever its tag).
inline std::string linesAsStored(dbf::DbtMemo& memo) {
  std::string text;
  for (int i = 0; i < memo.lineCount(); ++i) {
    text += memo.getLine(i);
    if (memo.lastTag != dbf::kSoftReturn || i + 1 == memo.lineCount()) text += "\r\n";
  }
  return text;
}

struct Line {
  uint8_t tag;
  std::string text;
  bool operator==(const Line&) const = default;
};

inline std::vector<Line> linesOf(dbf::DbtMemo& memo) {
  std::vector<Line> out;
  for (int i = 0; i < memo.lineCount(); ++i) {
    std::string text = memo.getLine(i);
    out.push_back({memo.lastTag, text});
  }
  return out;
}

inline void setLines(dbf::DbtMemo& memo, const std::vector<std::string>& hardLines) {
  memo.clearLines();
  for (const std::string& line : hardLines) memo.putLine(-1, line);
}

// A memo object whose error() records the report and continues, as a table that replaces error() does.
template <class Layout>
class Recording : public Layout {
 public:
  using Layout::Layout;
  void error(int code, int info) override {
    codes.push_back(code);
    infos.push_back(info);
    details.push_back(this->errorDetail);
  }
  std::vector<int> codes, infos;
  std::vector<std::string> details;
};

// Opens a memo object of the given layout over `tableName`.DBT.
inline std::unique_ptr<dbf::DbtMemo> openMemo(const std::string& tableName, uint8_t version) {
  auto memo = dbf::newDbtMemo(tableName, version);
  memo->openMemo();
  return memo;
}

// A memo file of the layout in `dir` holding the one memo `stored` (its bytes as stored) at block 1,
// opened.
inline std::unique_ptr<dbf::DbtMemo> memoHolding(const dbftest::TempDir& dir, uint8_t version,
                                                 const std::string& stored) {
  dbf::writer::writeDbtFile(dir.file("T.DBT"),
                            version == 0x83 ? dbf::writer::DbtLayout::kDbase3 : dbf::writer::DbtLayout::kDbase4,
                            {stored});
  return openMemo(dir.file("T"), version);
}

}  // namespace memotest
