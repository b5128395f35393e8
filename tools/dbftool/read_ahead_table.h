// ReadAheadTable: a table read front to back by a tool. Records are served from a buffer of many
// records filled by one file read, so a sequential walk with goTo(-3) / goTo(-1) costs one read per
// buffer rather than one per record. Any write empties the buffer.
//
// The tool owns the object like any table; the buffer lives as long as the object.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"

namespace dbftool {

class ReadAheadTable : public dbf::DbfTable {
 public:
  static constexpr int64_t kBufferBytes = 256 * 1024;

  explicit ReadAheadTable(const std::string& name) : DbfTable(name) {
    if (recordSize > 0) {
      int64_t records = std::max<int64_t>(1, kBufferBytes / recordSize);
      buffer_.resize(static_cast<size_t>(records * recordSize));
    }
  }

  void readBlock(int64_t offset, void* target, int64_t count) override {
    if (buffer_.empty() || offset < headerSize || count != recordSize) {
      DataFile::readBlock(offset, target, count);
      return;
    }
    if (first_ < 0 || offset < first_ || offset + count > first_ + filled_) {
      DataFile::readBlock(offset, buffer_.data(), static_cast<int64_t>(buffer_.size()));
      first_ = offset;
      filled_ = transferred;
    }
    if (offset + count > first_ + filled_) {  // the file ends inside this record
      transferred = 0;
      return;
    }
    std::memcpy(target, buffer_.data() + (offset - first_), static_cast<size_t>(count));
    transferred = count;
    position = offset + count;
  }

  void writeBlock(int64_t offset, const void* source, int64_t count) override {
    first_ = -1;
    DataFile::writeBlock(offset, source, count);
  }

 private:
  std::vector<uint8_t> buffer_;
  int64_t first_ = -1;  // file offset of buffer_[0]; -1 when empty
  int64_t filled_ = 0;  // bytes the last fill brought
};

}  // namespace dbftool
