// TableIndex: an NDX index bound to the table whose records it orders.
//
// Opening compiles the index's key expression on the table and checks the result against the file's
// header before anything is searched or written: a numeric key in a file of character keys, a character
// key in a file of numeric keys, or a numeric or date key whose file key length is not 8 would make every
// update corrupt an index that other programs read, so such a file is refused as a damaged index (1010).
// A date key in a file whose key type byte is 0 is kept as the date's 8-character stored text, the form
// several xBase libraries write; with type byte 1 it is the double of the day number.
//
// Key upkeep: updateIndexKey is the plain upkeep (evaluate the key, then updateKey); rewriteKey moves the
// entry of a rewritten record given the key it had before the write, finding the old entry by its key
// and the run of equal keys instead of walking the whole index.
//
// Locks: a refused lock attempt (another program holds the region) pauses briefly before the caller's
// next attempt, so the retries of an update span a wait instead of a burst (see lock_pause.h). While
// rebuildIndex holds the header-page lock, the index may be cut to its header although the file is
// shared: the lock keeps every cooperating program's update out.
//
// Pages read under the header-page lock: while this object holds that lock, no cooperating program can
// change the file, so a page read (or written) once during the update is served again from memory:
// the search for the old entry and the descent that inserts the new one share their header and upper
// pages. The copies are dropped when the lock is released; nothing is kept between updates.
//
// Ownership and lifetime: owned by its table (one of its 64 slots) or by whoever opened it standalone;
// the table must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "index/key_descriptor.h"
#include "index/ndx_index.h"

namespace dbf {

class IndexedTable;

class TableIndex : public NdxIndex {
 public:
  // Opens the index `name` (without extension: ".NDX" spelled like the table's own extension first),
  // compiles its key expression on `table` and checks it against the header. The table's own file or its
  // memo file is refused as no index (1010), and never written.
  TableIndex(IndexedTable& table, const std::string& name);

  // The Part's upkeep: the key of the buffered record, then updateKey.
  virtual void updateIndexKey(int32_t recNo, const KeyDescriptor& descriptor, bool newRecord);
  // updateKey for a rewritten record whose key before the write was `oldKeyText`: the old entry is found
  // through the path the index stands on when it is on the record's entry, else under the old key (the
  // last of its run, where updates file entries, else by walking only that run), else by the walk from
  // the first entry. The result and the position afterwards are those of
  // updateKey(recNo, newKeyText, false); when the key did not change, nothing is read and the position
  // stays as it was.
  void rewriteKey(int32_t recNo, const std::string& oldKeyText, const std::string& newKeyText);

  void buildProgress(int32_t count) override;
  int lock(int64_t offset, int64_t length) override;
  int unlock() override;
  void readBlock(int64_t offset, void* buffer, int64_t count) override;
  void writeBlock(int64_t offset, const void* buffer, int64_t count) override;
  void truncate(int64_t offset) override;

 protected:
  void afterUndo() override;
  int readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) override;
  bool holdsPagesReadUnderLock() const override { return updateLockHeld(); }

 public:

  // Holds the header-page lock (retrying like an update) and allows the file to be cut while held;
  // false after reporting (5, 5103). endRebuild releases it.
  bool beginRebuild();
  void endRebuild();

  // The stored key the build gives a key text: like makeKey, but a number that does not convert gives
  // the value of the characters understood instead of an error. Full key length.
  std::string builtKey(const std::string& keyText) const;
  // The text under which the build's sort list files a key text: character keys as their key-length
  // bytes; numeric keys prefixed so that the list's byte order is the order of their values.
  std::string sortText(const std::string& keyText) const;
  int sortTextWidth() const;

  IndexedTable& table;
  int16_t buildPass = 0;
  KeyDescriptor keyDescriptor;

  // Pages served from memory under the header-page lock since opening (for tests and benchmarks).
  int64_t pagesReadAgain = 0;

 private:
  struct HeldPage {
    int64_t offset;
    std::array<uint8_t, ndx::kPageSize> bytes;
  };
  static constexpr size_t kMaxHeldPages = 64;

  bool updateLockHeld() const { return shared && locked && lockOffset == 0 && lockLength == ndx::kPageSize; }
  HeldPage* heldPage(int64_t offset);
  void holdPage(int64_t offset, const void* bytes);

  bool rebuilding_ = false;
  std::vector<HeldPage> heldPages_;
};

// The index name of a file name: trailing blanks removed, upper case, cut after the last ':', '\' or
// '/', without its extension, at most 10 characters.
std::string indexNameOf(const std::string& fileName);

}  // namespace dbf
