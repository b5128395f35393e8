// IndexedTable: a table with its memo file, up to 64 open indexes kept current on every write and
// append, navigation in index order, and a read cache for reading in record order.
//
// Names: the table is named as platform/file_names.h says (with or without extension); its memo file and
// indexes named without extension follow the table's own spelling first (people.dbf -> people.dbt,
// idx -> idx.ndx).
//
// Indexes: openIndexList opens a comma-separated list of index names; the first becomes the master
// (controlling) index, which alone orders goTo/skip and answers seekKey. keepIndex opens one that is
// only kept current, so a table in natural order may keep indexes too. Every open index, master or not,
// is updated after each appendRecord and writeRecordAt (deleteRecord and undeleteRecord write the
// record alone and leave the keys as they are).
//
// Failed writes: a record's update (a write, an append, a save with memos) is all or nothing. When any
// of its writes fails (the disk full, an I/O error), everything it did in the table, the memo file and
// the indexes is taken back before the record's lock is released (see indexed_table.cpp), the failure
// is reported through error() (the index's or memo file's own error() when it failed there), and the
// object stays usable: when error() returns, writeFailed is set, recNo and the buffer are as before the
// update (the memo fields naming the old memos), and the same update may simply be tried again.
//
// Key upkeep that scales: a rewrite first reads the record as it stands in the file, under the record's
// lock, and evaluates each index's key on it; the index then finds the record's entry under that old key,
// walking only the run of equal keys (a few page reads), and moves it when the key changed. Only when the
// entry is not under the old key (the file was changed without this index) does it walk the whole index.
// The record's lock is held from before that read until every index is updated, and an append holds
// the append region until the new record's keys are in, so two programs never update the keys of one
// record in the wrong order and nobody rewrites a new record before its keys exist.
//
// Navigation (goTo, skip): with a master index the moves follow it and only the landing record is read;
// records for which recordVisible() is false are passed over. Moving off an end of an index that holds
// no keys leaves the table where it is with eof or bof set.
//
// Read cache: when switched on (setReadCache), records are read from a buffer of up to 32 KB filled by
// one read, so reading in record order costs one read per buffer; every write empties it. Moves through
// the index read with the cache off.
//
// Memo fields: a table with version 0x83 or 0x8B owns a DbtMemo; any other table (0xF5 included) has
// none, and then memo() is null, readMemoField loads nothing, writeMemoField is refused (1004, 2104) and
// setMemoLine does nothing. A missing memo file ends the construction with (2, 6101), unless the table
// is opened with MissingMemoFile::kReadAsEmpty: then every memo reads as empty and the table is not
// writable.
//
// Read-only files: writable() is false when the table, its memo file or any open index could only be
// opened for reading (or the memo file is missing). Every write, append, delete, undelete and memo save
// of such a table is then refused with (5, 1102), or (5, 1112) for an append, before any file changes,
// so a table and its indexes never disagree because one of them could not be written.
//
// Ownership and lifetime: the creator owns the table; the table owns its memo object and its indexes and
// disposes of them when it is closed or destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "index/key_descriptor.h"
#include "index/table_index.h"
#include "memo/dbt_memo.h"

namespace dbf {

constexpr int kMaxOpenIndexes = 64;
constexpr int kMaxReadCache = 32768;
constexpr int kReadCacheReserve = 16384;  // left free on the heap when the largest block is small

class IndexedTable : public DbfTable {
 public:
  // Opens the table's header (see DbfFile) and, for version 0x83 or 0x8B, binds its memo file; what a
  // missing memo file does is `ifMemoMissing`.
  explicit IndexedTable(const std::string& name, MissingMemoFile ifMemoMissing = MissingMemoFile::kReport);
  ~IndexedTable() override;

  // --- Replaced operations of the table ---
  void close() override;
  void readBlock(int64_t offset, void* buffer, int64_t count) override;
  void writeBlock(int64_t offset, const void* buffer, int64_t count) override;
  int lock(int64_t offset, int64_t length) override;
  void appendRecord() override;
  void goTo(int32_t n) override;
  void open() override;
  // Also tells the memo object the page (its loader wraps by the page's characters) and whether 8D 0A
  // marks soft returns in it.
  void chooseCodePage(const CodePage* option) override;
  void writeRecordAt(int32_t n) override;

  // --- Operations added by the indexed table ---
  // Finds `key` in the master index and reads its record; false (and no move) without a master.
  virtual bool seekKey(const std::string& key);
  virtual void compileKey(const std::string& expression, KeyDescriptor& descriptor);
  // The key text of the buffered record: the stored texts of the key's fields, at most 255 bytes.
  virtual std::string evaluateKey(const KeyDescriptor& descriptor);
  // Line n (from 1) of the memo lines, inserted before the line that is there.
  virtual void setMemoLine(int n, const std::string& text);
  virtual void setReadCache(bool on);
  virtual void skip(int32_t n);
  virtual void reportProgress(int32_t phase, int32_t count, int32_t pass);
  virtual bool recordVisible();

  // Closes every open index and opens the names of `list` (comma-separated, blanks around each name
  // ignored, names with or without extension); the first one opened becomes the master. A list that is
  // itself the name of an existing file opens that one file (a path may hold a comma). An empty list
  // leaves no index open.
  void openIndexList(const std::string& list);
  // Puts an opened index into the first free slot; the first becomes master. -1 (and the index is
  // disposed of) when all 64 slots are taken.
  int addIndex(std::unique_ptr<TableIndex> index);
  // As addIndex, but the index never becomes the master: it is only kept current on every write.
  int keepIndex(std::unique_ptr<TableIndex> index);
  void readMemoField(const std::string& name);
  void readMemoFieldAt(int n);  // field n by position (a table may hold two fields of one name)
  void writeMemoField(const std::string& name);

  // --- Saving a record as one update ---
  // A memo text to save with a record: the lines (as a DbtMemo loads them) for memo field number `field`.
  struct MemoText {
    int field = 0;
    StringItemCollection* lines = nullptr;
  };
  // Called under the record's lock with the record as it stands in the file (recordSize bytes, the
  // deletion mark first), before anything is written: it makes the record buffer the record to write
  // and answers true, or answers false and nothing is written.
  using RecordMerge = std::function<bool(const std::vector<uint8_t>& stored)>;
  // Saves the record buffer as record n (1..record count) or, for n < 1, appends it as a new record:
  // the memos in `memos` are saved and their fields set to where the memos went, the record is written
  // and every open index is kept current. A rewrite first runs `merge` (when given) as said above.
  // Answers false when merge refused (nothing written), true when the record was saved.
  bool saveRecord(int32_t n, const std::vector<MemoText>& memos, const RecordMerge& merge = {});

  // The key text an index files the buffered record under: evaluateKey, except that a numeric key whose
  // field holds only the overflow fill "*" is taken as blank, that is 0, as the field reads.
  std::string keyTextFor(const KeyDescriptor& descriptor);
  std::string indexKeyText(const TableIndex& index) { return keyTextFor(index.keyDescriptor); }

  TableIndex* master() const { return master_; }
  int masterSlot() const { return masterSlot_; }
  TableIndex* indexAt(int slot) const;  // slot 1..64; null when free or out of range
  int openIndexCount() const;
  DbtMemo* memo() const { return memo_.get(); }
  // Why the table is open for viewing only although its files could be written: its header flags a
  // structural index (.CDX, .MDX) lying beside it, which this program would not keep current, so the
  // application that uses the index would miss the changes. Empty when it is not.
  const std::string& viewOnlyReason() const { return viewOnlyReason_; }
  // Set by the command line's --edit-with-structural-index: such tables are edited all the same.
  static bool editDespiteStructuralIndex;
  // The memo file was missing and the table was opened with its memos reading as empty.
  bool memoFileMissing() const { return memo_ && memo_->fileMissing(); }
  // Records, memos and keys may be written: no file of the table is read-only or missing.
  bool writable() const;
  // `path` names the table's own file or its memo file (as an index or output file it would destroy them).
  bool ownsFile(const std::string& path) const;
  bool cacheOn() const { return cacheOn_; }
  int cacheSize() const { return cacheSize_; }

  bool found = false;  // the result of the last seekKey

  // Deleted records are shown (visible); nothing in the system changes it.
  static bool showDeleted;

 protected:
  // The keys of record n as it stands in the file, one per slot (empty for free slots); false when the
  // record could not be read.
  bool storedRecordKeys(int32_t n, std::array<std::string, kMaxOpenIndexes + 1>& keys);
  void disposeIndexes();
  void readMemoOf(FieldDescriptor* field);  // loads the memo the field names (1004 when it is no memo field)
  int placeIndex(std::unique_ptr<TableIndex> index, bool mayOrder);
  // Reports (5, info) when the table is not writable; true when a write may go ahead.
  bool mayWriteTable(int info);

 private:
  // Hands the table's code page to the memo object, as chooseCodePage says.
  void memoFollowsCodePage();
  std::unique_ptr<DbtMemo> memo_;
  std::string viewOnlyReason_;
  std::array<std::unique_ptr<TableIndex>, kMaxOpenIndexes + 1> indexes_;  // slot 0 unused
  TableIndex* master_ = nullptr;
  int masterSlot_ = -1;

  bool cacheOn_ = false;
  std::vector<uint8_t> cache_;
  int cacheSize_ = 0;
  int64_t cacheFirst_ = -1;  // file offset of cache_[0]; -1 when empty
  int64_t cacheLast_ = -1;   // offset of the last record lying wholly in the cache
  std::vector<uint8_t> storedRecord_;  // scratch for the record as it stands in the file
  std::array<std::string, kMaxOpenIndexes + 1> oldKeys_;  // scratch: each index's key of that record
  int32_t storedRecordNo_ = 0;         // the record storedRecord_ holds, while its lock is held; 0 none

  // One update: the record buffer written as record n (a rewrite) or appended (n == 0), with the memos
  // given and every open index's key, all of it or none (see indexed_table.cpp). False when merge refused
  // (nothing written) or the update failed (reported; writeFailed set).
  bool writeUpdate(int32_t n, const std::vector<MemoText>& memos, const RecordMerge& merge);
  struct UpdateSteps;
  // The record count as the file size gives it, through the raw file calls (nothing reported).
  int32_t countRecordsQuietly();
  int readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) override;
  void afterUndo() override;
};

}  // namespace dbf
