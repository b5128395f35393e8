// IndexedTable: moving in index or record order over the visible records, and the read cache.
//
// goTo(n): a positive n reads record n (the index is not moved). A move code moves once (through the
// master index when there is one, else by record number) and then on, one record at a time in the same
// direction (first goes forward, last backward), until a visible record is reached or an end is passed.
// Moves through the index switch the read cache off for their reads: records reached through an index
// lie anywhere in the file.
//
// skip(n): with a master index, n steps through the index without reading the records passed over;
// running off an end lands on the first or last entry with bof or eof set. Without an index the target is
// recNo + n, clamped to the table, with eof set past either end and bof before the start. The landing
// record is read and, if it is not visible, left in the direction of the move.
//
// The read cache holds the bytes of whole records read in one block of up to 32 KB (a multiple of the
// record size); a record read inside that block is copied from it, any other refills it from that record
// on. Every write empties it. The header and field descriptors are always read from the file.
#include <algorithm>
#include <cstring>

#include "index/indexed_table.h"
#include "platform/heap.h"

namespace dbf {

void IndexedTable::goTo(int32_t n) {
  if (!usable()) return;
  bool cacheWas = cacheOn_;
  bool visible = false;
  eof = false;
  bof = false;
  int32_t c = n;
  int32_t continuation = n == kMoveFirst ? kMoveNext : (n == kMoveLast ? kMovePrevious : n);
  // Only the steps next and previous go on past an invisible record; any other code moves once.
  bool onward = continuation == kMoveNext || continuation == kMovePrevious;
  do {
    if (master_ != nullptr && continuation < 0) {
      cacheOn_ = false;
      c = master_->skipKey(c);
      eof = master_->atEof;
      bof = master_->atBof;
      if (c <= 0 && !eof && !bof) {  // no entry, and no end reported (an index that refused its file)
        eof = continuation != kMovePrevious;
        bof = !eof;
      }
    }
    if (!eof && !bof) {
      DbfFile::goTo(c);
      visible = n > 0 || recordVisible();
      c = continuation;
    }
  } while (onward && !visible && !eof && !bof);
  cacheOn_ = cacheWas;
}

void IndexedTable::skip(int32_t n) {
  if (!usable() || n == 0) return;
  int32_t edge = n < 0 ? kMoveFirst : kMoveLast;
  int32_t step = n > 0 ? kMoveNext : kMovePrevious;
  int32_t target = recNo;
  int64_t count = n < 0 ? -static_cast<int64_t>(n) : n;
  if (master_ != nullptr) {
    // The flags describe this move only: an end reached by an earlier move does not stop it.
    eof = false;
    bof = false;
    for (int64_t i = 0; i < count && !eof && !bof; ++i) {
      int32_t r = master_->skipKey(step);
      if (r > 0) {
        target = r;
        eof = master_->atEof;
        bof = master_->atBof;
      } else {
        target = master_->skipKey(edge);
        // An index without keys has no edge record: the table stays where it is.
        if (target > 0) goTo(target);
        eof = n > 0;
        bof = n < 0;
      }
    }
  } else {
    int64_t t = static_cast<int64_t>(recNo) + n;
    eof = t < 1 || t > recordCount;
    bof = t < 1;
    target = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(t, recordCount)));
  }
  if (!eof && !bof) {
    goTo(target);
    while (!recordVisible() && !eof && !bof) goTo(step);
  }
}

// --- Read cache ---

void IndexedTable::setReadCache(bool on) {
  if (on && cacheOn_) return;
  cacheOn_ = on;
  if (!on || recordSize == 0) {
    cache_.clear();
    cache_.shrink_to_fit();
    cacheSize_ = 0;
    cacheFirst_ = -1;
    return;
  }
  int64_t largest = platform::largestFreeBlock();
  int64_t size = kMaxReadCache < largest ? kMaxReadCache : largest - kReadCacheReserve;
  size = size / recordSize * recordSize;
  if (size < recordSize) size = recordSize;
  cacheSize_ = static_cast<int>(size);
  cache_.assign(static_cast<size_t>(size), 0);
  cacheFirst_ = -1;
  cacheLast_ = -1;
}

void IndexedTable::readBlock(int64_t offset, void* buffer, int64_t count) {
  // Only whole records are served from the cache; anything else is read from the file.
  if (!cacheOn_ || cache_.empty() || offset < headerSize || count != recordSize) {
    DataFile::readBlock(offset, buffer, count);
    return;
  }
  if (cacheFirst_ < 0 || offset < cacheFirst_ || offset > cacheLast_) {
    DataFile::readBlock(offset, cache_.data(), cacheSize_);
    cacheFirst_ = offset;
    cacheLast_ = offset + (lastError == 0 ? transferred : 0) - recordSize;
  }
  if (offset > cacheLast_) {  // the file ends before a whole record
    cacheFirst_ = -1;
    transferred = 0;
    return;
  }
  std::memcpy(buffer, cache_.data() + (offset - cacheFirst_), recordSize);
  transferred = recordSize;
  position = offset + recordSize;
}

void IndexedTable::writeBlock(int64_t offset, const void* buffer, int64_t count) {
  cacheFirst_ = -1;  // empty, whether or not the cache is in use just now (and whether the write works)
  DataFile::writeBlock(offset, buffer, count);
}

}  // namespace dbf
