// DataFile: room set aside before an update, and the undo record that takes a failed update back.
//
// The undo record holds, for every byte an update overwrote inside the file as it was, the byte as it
// was (kept by the first write of that byte), and the file's size before the first write. Bytes written
// past that size need no copy: cutting the file back removes them. The size is taken at the first write,
// so an update that writes nothing costs nothing. Putting the record back writes the kept bytes with the
// raw file calls, cuts the file, commits it when the file commits its writes, and tells the descendant
// (afterUndo) so that copies of the file's contents it holds are dropped.
#include <algorithm>
#include <cstdint>

#include "base/data_file.h"

namespace dbf {

bool DataFile::reserveRoom(int64_t byteOffset, int64_t bytes, int info) {
  if (!file_.isOpen() || readOnly || bytes <= 0 || byteOffset < 0) return true;
  int result = file_.reserve(static_cast<uint64_t>(byteOffset), static_cast<uint64_t>(bytes));
  if (result == 0) return true;
  lastError = result;
  error(result, info);
  return false;
}

void DataFile::beginUndo() {
  if (undoDepth_++ > 0) return;
  undo_.clear();
}

void DataFile::setUndoSize(int64_t bytes) {
  if (undoDepth_ > 0 && undo_.sizeBefore < 0) undo_.sizeBefore = bytes;
}

void DataFile::undoInsideFile() { setUndoSize(INT64_MAX); }

void DataFile::endUndo() {
  if (undoDepth_ == 0) return;
  if (--undoDepth_ == 0) undo_.clear();
}

int DataFile::readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) {
  size_t got = 0;
  int result = file_.readAt(static_cast<uint64_t>(byteOffset), buffer, count, got);
  if (result == 0 && got < count) std::fill(buffer + got, buffer + count, uint8_t{0});
  return result;
}

bool DataFile::keepBeforeImage(int64_t byteOffset, int64_t count) {
  if (undoDepth_ == 0 || count <= 0) return true;
  if (undo_.sizeBefore < 0) {
    uint64_t bytes = 0;
    if (int result = file_.size(bytes); result != 0) {
      lastError = result;
      return false;
    }
    undo_.sizeBefore = static_cast<int64_t>(bytes);
  }
  // Only bytes of the file as it was, and only those no earlier write of the update kept. Updates write
  // each place once, as a rule: the common case finds no overlap and keeps the whole range.
  const int64_t end = std::min(byteOffset + count, undo_.sizeBefore);
  if (end <= byteOffset) return true;
  bool overlaps = false;
  for (const UndoImage::Range& range : undo_.ranges) {
    if (range.offset < end && byteOffset < range.offset + static_cast<int64_t>(range.length)) overlaps = true;
  }
  if (!overlaps) return keepRange(byteOffset, end);
  std::vector<std::pair<int64_t, int64_t>> missing{{byteOffset, end}};
  for (const UndoImage::Range& range : undo_.ranges) {
    const int64_t rangeEnd = range.offset + static_cast<int64_t>(range.length);
    std::vector<std::pair<int64_t, int64_t>> rest;
    for (const auto& [from, to] : missing) {
      if (to <= range.offset || from >= rangeEnd) {
        rest.emplace_back(from, to);
        continue;
      }
      if (from < range.offset) rest.emplace_back(from, range.offset);
      if (to > rangeEnd) rest.emplace_back(rangeEnd, to);
    }
    missing.swap(rest);
  }
  for (const auto& [from, to] : missing) {
    if (to > from && !keepRange(from, to)) return false;
  }
  return true;
}

bool DataFile::keepRange(int64_t from, int64_t to) {
  const size_t at = undo_.bytes.size();
  const auto length = static_cast<size_t>(to - from);
  undo_.bytes.resize(at + length);
  if (int result = readBeforeImage(from, undo_.bytes.data() + at, length); result != 0) {
    undo_.bytes.resize(at);
    lastError = result;
    return false;
  }
  undo_.ranges.push_back({from, at, length});
  return true;
}

bool DataFile::putBack(const UndoImage& image, bool cutAlways) {
  if (!file_.isOpen() || image.sizeBefore < 0) return true;
  bool whole = true;
  for (auto it = image.ranges.rbegin(); it != image.ranges.rend(); ++it) {
    size_t put = 0;
    if (file_.writeAt(static_cast<uint64_t>(it->offset), image.bytes.data() + it->at, it->length, put) != 0)
      whole = false;
  }
  uint64_t bytes = 0;
  if (file_.size(bytes) != 0) {
    whole = false;
  } else if (static_cast<int64_t>(bytes) > image.sizeBefore &&
             (cutAlways || static_cast<int64_t>(bytes) == image.sizeAfter)) {
    // Later, the file is cut back only while it still ends where the update left it: another program
    // may have added to it since.
    if (file_.truncate(static_cast<uint64_t>(image.sizeBefore)) != 0) whole = false;
  }
  if (flushMode != kFlushNever && file_.commit() != 0) whole = false;
  afterUndo();
  return whole;
}

bool DataFile::undoWrites() {
  if (undo_.sizeBefore < 0) return true;  // nothing was written
  bool whole = putBack(undo_, true);
  undo_.clear();
  return whole;
}

DataFile::UndoImage DataFile::takeUndoImage() {
  UndoImage image = std::move(undo_);
  undo_ = UndoImage{};
  if (image.sizeBefore >= 0) {
    uint64_t bytes = 0;
    image.sizeAfter = file_.size(bytes) == 0 ? static_cast<int64_t>(bytes) : -1;
  }
  return image;
}

bool DataFile::restoreImage(const UndoImage& image) { return putBack(image, false); }

}  // namespace dbf
