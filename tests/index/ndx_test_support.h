// Helpers for the index tests: index files of a chosen shape, raw page access, and a walk of an index.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "index/ndx_index.h"
#include "index/ndx_layout.h"
#include "support/temp_dir.h"

namespace ndxtest {

// The shape of a new index file; 0 means the usual value (entry size: key length + 8 rounded up to a
// multiple of 4; keys per node: 504 div entry size).
struct Shape {
  int keyLength = 10;
  int maxKeys = 0;
  int entrySize = 0;
  uint8_t typeByte = dbf::ndx::kCharacterKeyType;
  std::string expression = "KEY";
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a header and an empty root leaf (page 1) of the given shape.
inline std::vector<uint8_t> emptyIndexBytes(Shape shape) {
  using namespace dbf::ndx;
  if (shape.entrySize == 0) shape.entrySize = (shape.keyLength + 8 + 3) / 4 * 4;
  if (shape.maxKeys == 0) shape.maxKeys = 504 / shape.entrySize;
  std::vector<uint8_t> bytes(2 * kPageSize, 0);
  put32(&bytes[kRootOffset], 1);
  put32(&bytes[kNextFreeOffset], 2);
  put16(&bytes[kKeyLengthOffset], static_cast<int16_t>(shape.keyLength));
  put16(&bytes[kMaxKeysOffset], static_cast<int16_t>(shape.maxKeys));
  bytes[kKeyTypeOffset] = shape.typeByte;
  put16(&bytes[kEntrySizeOffset], static_cast<int16_t>(shape.entrySize));
  std::memcpy(&bytes[kExpressionOffset], shape.expression.data(), shape.expression.size());
  return bytes;
}

// Writes <dir>/<name>.NDX as an emptied index of the shape; answers the name to open it by.
inline std::string makeEmptyIndex(const dbftest::TempDir& dir, const std::string& name, Shape shape = {}) {
  writeFile(dir.file(name + ".NDX"), emptyIndexBytes(shape));
  return dir.file(name);
}

// One page of a file image.
struct Page {
  const uint8_t* bytes;
  int entrySize;
  int keyLength;
  int keyCount() const { return dbf::ndx::get16(bytes); }
  const uint8_t* entry(int i) const { return bytes + 4 + i * entrySize; }
  int32_t child(int i) const { return dbf::ndx::get32(entry(i)); }
  int32_t recNo(int i) const { return dbf::ndx::get32(entry(i) + 4); }
  std::string key(int i) const { return std::string(reinterpret_cast<const char*>(entry(i) + 8), keyLength); }
};

inline Page pageOf(const std::vector<uint8_t>& file, int n, const dbf::NdxIndex& index) {
  return Page{file.data() + n * dbf::ndx::kPageSize, index.entrySize(), index.keyLength()};
}

// Every entry in index order, by a walk with skipKey(-3) and skipKey(-1): (key bytes, record number).
inline std::vector<std::pair<std::string, int32_t>> walk(dbf::NdxIndex& index) {
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0; r = index.skipKey(dbf::kSkipNext))
    entries.emplace_back(index.currentKey, r);
  return entries;
}

// The same walk backwards, from skipKey(-4).
inline std::vector<std::pair<std::string, int32_t>> walkBackwards(dbf::NdxIndex& index) {
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int32_t r = index.skipKey(dbf::kSkipLast); r != 0; r = index.skipKey(dbf::kSkipPrevious))
    entries.emplace_back(index.currentKey, r);
  return entries;
}

// The entries an index file gives to a reader that walks it as other xBase programs do, read from the
// file's bytes rather than through the engine's navigation: from the root, each interior node's keyed
// entries in order and then its trailing entry, each leaf's entries. Such readers take an interior node
// without a key for the end of the index, so the walk stops there (`stopped`); it also stops at a page
// outside the file or a tree deeper than any real one.
struct ReaderWalk {
  std::vector<std::pair<std::string, int32_t>> entries;
  bool stopped = false;
};

inline ReaderWalk readerWalk(const std::string& path) {
  using namespace dbf::ndx;
  std::vector<uint8_t> file = readFile(path);
  ReaderWalk result;
  if (file.size() < static_cast<size_t>(kPageSize)) {
    result.stopped = true;
    return result;
  }
  const int keyLength = get16(&file[kKeyLengthOffset]);
  const int entrySize = get16(&file[kEntrySizeOffset]);
  const auto pages = static_cast<int32_t>(file.size() / kPageSize);
  auto visit = [&](auto& self, int32_t pageNo, int level) -> void {
    if (result.stopped) return;
    if (pageNo < 1 || pageNo >= pages || level > 64) {
      result.stopped = true;
      return;
    }
    Page page{file.data() + static_cast<size_t>(pageNo) * kPageSize, entrySize, keyLength};
    const int keys = page.keyCount();
    const bool leaf = page.child(0) == 0;
    if (keys < 0 || kEntriesOffset + keys * entrySize + (leaf ? 0 : 4) > kPageSize) {
      result.stopped = true;
      return;
    }
    if (keys == 0 && !leaf) {
      result.stopped = true;  // an interior node without a key
      return;
    }
    if (leaf) {
      for (int i = 0; i < keys; ++i) result.entries.emplace_back(page.key(i), page.recNo(i));
      return;
    }
    for (int i = 0; i <= keys; ++i) self(self, page.child(i), level + 1);
  };
  visit(visit, get32(&file[kRootOffset]), 1);
  return result;
}

inline std::string pad(const std::string& text, int length) {
  std::string key = text;
  key.resize(static_cast<size_t>(length), ' ');
  return key;
}

}  // namespace ndxtest
