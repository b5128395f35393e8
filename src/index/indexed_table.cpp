// IndexedTable: the memo file, the list of open indexes, key upkeep on writes and appends, key search
// and the memo field operations. Navigation and the read cache are in indexed_navigation.cpp, key
// expressions in key_expression.cpp.
//
// A record's update (writeRecordAt, appendRecord, saveRecord), step by step (with locking in force):
//   1. lock the record's region (retried like DbfFile's record write), or the append region;
//   2. a rewrite reads the record as it stands in the file, bypassing the read cache, runs the merge
//      step on it, and evaluates every open index's key on it (the buffer is swapped in and back);
//   3. room first: disk room for an appended record and for the pages each index's insertion may
//      append is set aside, so a full disk is mostly found before any file changes;
//   4. the memos: each saved where the record does not point yet (dBASE IV), or over its old blocks
//      with their bytes kept (dBASE III), under the memo file's lock; the fields take the new blocks;
//   5. the record is written (DbfFile's write takes the same region again, nested);
//   6. for each index in slot order: its key filed (an append) or moved (rewriteKey with the old and the
//      new key), each under the index's header-page lock;
//   7. the files the update wrote are committed once (the table, the memo file and each index), when
//      an open index asks for its writes to be committed; a failed commit fails the update;
//   8. the old memos are freed (dBASE IV), then the record's region is released.
// The indexes commit nothing by themselves during the update (their flush mode is set aside for its
// length): one commit per file per update, not one per page written.
// When any step fails (its failure reported through error(); an error() that returns leaves
// writeFailed set), everything done so far is taken back before the region is released: the indexes
// already updated by the inverse update, each under a fresh lock of its header page; the record by the
// table's undo record (its old bytes, or an appended record cut off and the header's count with it);
// the memos by freeing the new ones or writing the old bytes back; the buffer's memo fields and recNo as
// they were. The index that failed, the memo save that failed and the record write that failed each put
// their own file back themselves. Lock order is always record (or append) region first, then the memo
// file's first byte or an index's header page, one at a time, so two programs never wait for each other
// in a circle.
#include "index/indexed_table.h"

#include <algorithm>
#include <cstring>

#include "base/runtime_error.h"
#include "dbf/dbf_layout.h"
#include "index/lock_pause.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbf {

bool IndexedTable::showDeleted = true;
bool IndexedTable::editDespiteStructuralIndex = false;

IndexedTable::IndexedTable(const std::string& name, MissingMemoFile ifMemoMissing) : DbfTable(name) {
  if (usable() && hasMemo) memo_ = newDbtMemo(fileName, memoLayout(), ifMemoMissing);
  memoFollowsCodePage();
  if (const std::string cdx = structuralIndexFile(); !cdx.empty() && !editDespiteStructuralIndex) {
    const size_t slash = cdx.find_last_of('/');
    viewOnlyReason_ = "View only: its structural index " + cdx.substr(slash == std::string::npos ? 0 : slash + 1) +
                      " would not be kept current.";
  }
  masterSlot_ = -1;
  master_ = nullptr;
  cacheOn_ = false;
  found = false;
}

void IndexedTable::chooseCodePage(const CodePage* option) {
  DbfTable::chooseCodePage(option);
  memoFollowsCodePage();
}

void IndexedTable::memoFollowsCodePage() {
  if (!memo_) return;
  memo_->softReturns = !codePage.page->multiByte();
  memo_->codePage = codePage.page;
}

IndexedTable::~IndexedTable() {
  try {
    close();
  } catch (...) {
    // A destructor reports nothing; DbfFile's destructor closes what is left.
  }
  memo_.reset();
  hasMemo = false;
}

void IndexedTable::open() {
  DbfFile::open();
  if (memo_) memo_->openMemo();
}

void IndexedTable::close() {
  if (memo_) memo_->close();
  disposeIndexes();
  masterSlot_ = -1;
  setReadCache(false);
  DbfFile::close();
}

void IndexedTable::disposeIndexes() {
  master_ = nullptr;
  for (auto& slot : indexes_) slot.reset();
}

bool IndexedTable::writable() const {
  if (!usable() || readOnly || !viewOnlyReason_.empty()) return false;
  if (memo_ && (memo_->readOnly || memo_->fileMissing())) return false;
  for (const auto& index : indexes_) {
    if (index && index->readOnly) return false;
  }
  return true;
}

bool IndexedTable::mayWriteTable(int info) {
  if (writable()) return true;
  writeFailed = true;
  error(platform::kDosAccessDenied, info);
  return false;
}

bool IndexedTable::ownsFile(const std::string& path) const {
  return platform::sameFile(path, fileName) || (memo_ && platform::sameFile(path, memo_->fileName));
}

int IndexedTable::lock(int64_t offset, int64_t length) {
  bool heldBefore = locked;
  int result = DbfTable::lock(offset, length);
  if (result == platform::kDosLockViolation && !heldBefore) pauseAfterRefusedLock();
  return result;
}

// --- Indexes ---

TableIndex* IndexedTable::indexAt(int slot) const {
  if (slot < 1 || slot > kMaxOpenIndexes) return nullptr;
  return indexes_[static_cast<size_t>(slot)].get();
}

int IndexedTable::openIndexCount() const {
  return static_cast<int>(std::count_if(indexes_.begin(), indexes_.end(), [](const auto& i) { return i != nullptr; }));
}

void IndexedTable::openIndexList(const std::string& list) {
  disposeIndexes();  // the master slot keeps its number until the next index is added
  // Names are taken whole: blanks inside a path and long paths are part of the name, and cutting or
  // squeezing them could name another file.
  std::string whole = trimLeft(trimRight(list));
  if (whole.find(',') != std::string::npos &&
      platform::isExistingFile(platform::resolveFileName(whole, ".NDX", fileName))) {
    addIndex(std::make_unique<TableIndex>(*this, whole));
    return;
  }
  std::string rest = whole;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string name = trimLeft(trimRight(rest.substr(0, comma)));
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    if (!name.empty()) addIndex(std::make_unique<TableIndex>(*this, name));
  }
}

int IndexedTable::addIndex(std::unique_ptr<TableIndex> index) { return placeIndex(std::move(index), true); }

int IndexedTable::keepIndex(std::unique_ptr<TableIndex> index) { return placeIndex(std::move(index), false); }

int IndexedTable::placeIndex(std::unique_ptr<TableIndex> index, bool mayOrder) {
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    auto& place = indexes_[static_cast<size_t>(slot)];
    if (place) continue;
    place = std::move(index);
    if (mayOrder && master_ == nullptr) {
      master_ = place.get();
      masterSlot_ = slot;
    }
    return slot;
  }
  return -1;
}

bool IndexedTable::seekKey(const std::string& key) {
  if (master_ == nullptr) {
    found = false;
    return found;
  }
  int32_t r = master_->find(key);
  if (r > 0) {
    goTo(r);
    found = true;
  } else {
    found = false;
  }
  return found;
}

// --- Key upkeep ---

void IndexedTable::appendRecord() {
  writeFailed = false;
  if (!usable()) return;
  if (!mayWriteTable(kInfoWriteAtEnd)) return;
  if (openIndexCount() == 0) {
    DbfTable::appendRecord();
    return;
  }
  writeUpdate(0, {}, {});
}

bool IndexedTable::storedRecordKeys(int32_t n, std::array<std::string, kMaxOpenIndexes + 1>& keys) {
  storedRecordNo_ = 0;
  storedRecord_.resize(recordSize);
  DataFile::readBlock(recordOffset(n), storedRecord_.data(), recordSize);  // past the cache: it may be stale
  if (lastError != 0 || transferred < recordSize) return false;
  storedRecordNo_ = n;
  std::swap_ranges(storedRecord_.begin(), storedRecord_.end(), recordBuffer.begin());
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    if (TableIndex* index = indexAt(slot)) keys[static_cast<size_t>(slot)] = indexKeyText(*index);
  }
  std::swap_ranges(storedRecord_.begin(), storedRecord_.end(), recordBuffer.begin());
  return true;
}

void IndexedTable::writeRecordAt(int32_t n) {
  writeFailed = false;
  if (!usable()) return;
  if (!mayWriteTable(n >= 1 && n <= recordCount ? kInfoWrite : kInfoWriteAtEnd)) return;
  if (openIndexCount() == 0) {
    DbfTable::writeRecordAt(n);
    return;
  }
  if (n > recordCount) recordCount = countRecords();
  if (n < 1 || n > recordCount) {
    appendRecord();
    return;
  }
  writeUpdate(n, {}, {});
}

// What a record's update has done so far, and how to take it back: the indexes by their inverse
// updates (each under a fresh lock of its header page), the record by the table's undo record (under the
// record's lock or the append region, still held), the memos by their placements; the record buffer's
// memo fields and recNo as they were.
struct IndexedTable::UpdateSteps {
  struct KeyStep {
    TableIndex* index;
    int32_t recNo;
    bool appended;
    std::string oldKey, newKey;
  };
  UpdateSteps(IndexedTable& owner, int32_t previous) : table(owner), previousRecNo(previous) {}
  UpdateSteps(const UpdateSteps&) = delete;
  UpdateSteps& operator=(const UpdateSteps&) = delete;

  IndexedTable& table;
  int32_t previousRecNo;
  std::vector<std::pair<FieldDescriptor*, std::string>> memoFields;  // the field's text before the update
  std::vector<DbtMemo::Placement> memos;
  bool recordWritten = false;
  std::vector<KeyStep> keys;
  bool through = false;

  ~UpdateSteps() {
    if (!through) takeBack();
  }

  void takeBack() noexcept {
    for (auto step = keys.rbegin(); step != keys.rend(); ++step) {
      try {
        if (step->appended) step->index->removeKey(step->recNo, step->newKey);
        else step->index->rewriteKey(step->recNo, step->newKey, step->oldKey);
      } catch (...) {
        // The index keeps the new entry; nothing more can be done here.
      }
    }
    if (recordWritten) table.undoWrites();
    if (DbtMemo* memo = table.memo()) {
      for (auto placed = memos.rbegin(); placed != memos.rend(); ++placed) memo->takeBackPlacement(*placed);
    }
    for (auto field = memoFields.rbegin(); field != memoFields.rend(); ++field)
      table.storeText(*field->first, field->second);
    table.recNo = previousRecNo;
    table.recordCount = table.countRecordsQuietly();
  }
};

int32_t IndexedTable::countRecordsQuietly() {
  uint64_t bytes = 0;
  if (recordSize == 0 || file_.size(bytes) != 0) return recordCount;
  int64_t records = (static_cast<int64_t>(bytes) - static_cast<int64_t>(headerSize)) / recordSize;
  return static_cast<int32_t>(std::clamp<int64_t>(records, 0, INT32_MAX));
}

int IndexedTable::readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) {
  // The record a rewrite replaces was read under its lock just before: no second read.
  if (storedRecordNo_ > 0 && count == recordSize && byteOffset == recordOffset(storedRecordNo_) &&
      storedRecord_.size() == count) {
    std::memcpy(buffer, storedRecord_.data(), count);
    return 0;
  }
  return DbfTable::readBeforeImage(byteOffset, buffer, count);
}

void IndexedTable::afterUndo() {
  cacheFirst_ = -1;  // the cache may hold what was taken back
  DbfTable::afterUndo();
}

bool IndexedTable::writeUpdate(int32_t n, const std::vector<MemoText>& memos, const RecordMerge& merge) {
  writeFailed = true;  // until the update is through
  const bool rewrite = n > 0;
  const bool keys = openIndexCount() > 0;  // kept indexes as well as the master
  const int32_t previous = recNo;
  storedRecordNo_ = 0;

  // The record's lock (or the append region) is held for the whole update: no other program writes the
  // record, or appends behind it, until its keys are in every index or everything is taken back.
  bool hold = false;
  if (lockingEnabled()) {
    if (rewrite) recNo = n;
    if (!retryLock([this, rewrite] { return rewrite ? lockRecord() : holdAppendRegion(); })) {
      recNo = previous;
      error(platform::kDosAccessDenied, rewrite ? kInfoRecordLock : kInfoAppendLock);
      return false;
    }
    hold = true;
  }
  struct Release {  // declared first: released last, after anything is taken back
    IndexedTable& table;
    bool held;
    ~Release() {
      table.storedRecordNo_ = 0;
      try {
        if (held) table.unlockRecord();
      } catch (...) {
      }
    }
  } release{*this, hold};
  // Commits are made once, at the end (step 7); a failed update commits what it put back, quietly,
  // before the region is released.
  struct CommitOnce {
    IndexedTable& table;
    std::array<uint8_t, kMaxOpenIndexes + 1> modes{};
    bool wanted = false;
    bool done = false;
    explicit CommitOnce(IndexedTable& t) : table(t) {
      for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
        if (TableIndex* index = table.indexAt(slot)) {
          modes[static_cast<size_t>(slot)] = index->flushMode;
          wanted = wanted || index->flushMode != kFlushNever;
          index->flushMode = kFlushNever;
        }
      }
    }
    CommitOnce(const CommitOnce&) = delete;
    CommitOnce& operator=(const CommitOnce&) = delete;
    ~CommitOnce() {
      restoreModes();
      if (!wanted || done) return;
      table.commitQuietly();
      if (table.memo_) table.memo_->commitQuietly();
      for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
        if (TableIndex* index = table.indexAt(slot)) index->commitQuietly();
      }
    }
    void restoreModes() {
      for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
        if (TableIndex* index = table.indexAt(slot)) index->flushMode = modes[static_cast<size_t>(slot)];
      }
    }
    // Commits every file the update wrote, side by side (on a busy disk their flushes are served
    // together), each failure reported; false when one failed.
    bool commit(bool memosWritten) {
      if (!wanted) return true;
      std::vector<DataFile*> files{&table};
      if (memosWritten && table.memo_) files.push_back(table.memo_.get());
      for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
        TableIndex* index = table.indexAt(slot);
        if (index != nullptr && modes[static_cast<size_t>(slot)] != kFlushNever) files.push_back(index);
      }
      if (!DataFile::flushTogether(files)) return false;
      done = true;
      return true;
    }
  } commitOnce(*this);
  struct TableUndo {  // the record's write is kept in the table's undo record until the update is through
    DataFile& file;
    explicit TableUndo(DataFile& f) : file(f) { file.beginUndo(); }
    ~TableUndo() { file.endUndo(); }
  } tableUndo(*this);
  UpdateSteps steps(*this, previous);
  if (rewrite) recNo = n;

  auto& oldKeys = oldKeys_;  // kept between updates: no strings are made and dropped for each
  bool oldKnown = false;
  if (rewrite) {
    if (merge) {
      std::vector<uint8_t> stored(recordSize);
      DataFile::readBlock(recordOffset(n), stored.data(), recordSize);  // past the cache: it may be stale
      if (transferred < recordSize || !merge(stored)) {
        steps.through = true;  // nothing was done
        writeFailed = false;
        return false;
      }
    }
    if (keys) oldKnown = storedRecordKeys(n, oldKeys);
    // The record was read whole under its lock: its write lies inside the file, nothing to cut back.
    if (oldKnown) undoInsideFile();
  }

  // Room first: a full disk is found before any file changes (the memos set their room aside as they
  // are saved, before writing).
  if (!rewrite && !reserveRecordRoom()) return false;
  if (keys) {
    for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
      TableIndex* index = indexAt(slot);
      if (index != nullptr && !index->reserveUpdateRoom()) return false;
    }
  }

  for (const MemoText& text : memos) {
    FieldDescriptor* field = fieldAt(text.field);
    if (field == nullptr || field->type != 'M' || !memo_ || text.lines == nullptr) {
      error(kErrWrongFieldType, kInfoWriteMemo);
      return false;
    }
    // The memo object saves its own line list: the caller's list stands in for it during the save.
    std::unique_ptr<StringItemCollection> own(text.lines);
    std::swap(memo_->lines, own);
    struct GiveBack {
      std::unique_ptr<StringItemCollection>& memoLines;
      std::unique_ptr<StringItemCollection>& own;
      ~GiveBack() {
        std::swap(memoLines, own);
        (void)own.release();  // the caller's list, not ours to free
      }
    } giveBack{memo_->lines, own};
    const std::string before = storedText(*field);
    const int32_t old = memoBlockOf(*field);
    DbtMemo::Placement placed = memo_->placeMemo(old);
    if (memo_->writeFailed) return false;
    steps.memoFields.emplace_back(field, before);
    steps.memos.push_back(std::move(placed));
    if (steps.memos.back().newBlock != old) storeMemoBlock(*field, steps.memos.back().newBlock);
  }

  steps.recordWritten = true;
  if (rewrite) DbfTable::writeRecordAt(n);
  else DbfTable::appendRecord();
  if (writeFailed) return false;

  if (keys) {
    for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
      TableIndex* index = indexAt(slot);
      if (index == nullptr) continue;
      std::string key = indexKeyText(*index);
      if (!rewrite) {
        index->updateIndexKey(recNo, index->keyDescriptor, true);
        if (index->writeFailed) return false;
        steps.keys.push_back({index, recNo, true, {}, std::move(key)});
      } else if (oldKnown) {
        std::string& oldKey = oldKeys[static_cast<size_t>(slot)];
        index->rewriteKey(n, oldKey, key);
        if (index->writeFailed) return false;
        steps.keys.push_back({index, n, false, std::move(oldKey), std::move(key)});
      } else {
        index->updateIndexKey(n, index->keyDescriptor, false);
        if (index->writeFailed) return false;
      }
    }
  }

  if (!commitOnce.commit(!steps.memos.empty())) {  // what is taken back is committed quietly
    writeFailed = true;
    return false;
  }

  // Through: the memos the record no longer names are freed.
  steps.through = true;
  if (memo_) {
    for (const DbtMemo::Placement& placed : steps.memos) memo_->completePlacement(placed);
    if (commitOnce.wanted && !steps.memos.empty()) memo_->commitQuietly();
  }
  writeFailed = false;
  return true;
}

// --- Memo fields ---

void IndexedTable::readMemoField(const std::string& name) {
  lastField = fieldByName(name);
  readMemoOf(lastField);
}

void IndexedTable::readMemoFieldAt(int n) {
  FieldDescriptor* field = fieldAt(n);
  readMemoOf(field);
}

void IndexedTable::readMemoOf(FieldDescriptor* field) {
  lastField = field;
  if (lastField == nullptr || lastField->type != 'M') {
    error(kErrWrongFieldType, kInfoReadMemo);
    return;
  }
  if (memo_) memo_->loadMemo(memoBlockOf(*lastField));
}

void IndexedTable::writeMemoField(const std::string& name) {
  lastField = fieldByName(name);
  if (lastField == nullptr || lastField->type != 'M' || !memo_) {
    error(kErrWrongFieldType, kInfoWriteMemo);
    return;
  }
  if (!mayWriteTable(kInfoWrite)) return;
  FieldDescriptor& field = *lastField;
  int32_t old = memoBlockOf(field);
  int32_t block = memo_->saveMemo(old);
  if (memo_->writeFailed) return;  // taken back: the field keeps naming the old memo
  if (block != old) storeMemoBlock(field, block);
}

bool IndexedTable::saveRecord(int32_t n, const std::vector<MemoText>& memos, const RecordMerge& merge) {
  writeFailed = false;
  if (!usable()) return false;
  if (!mayWriteTable(n >= 1 ? kInfoWrite : kInfoWriteAtEnd)) return false;
  if (n > recordCount) recordCount = countRecords();
  const bool rewrite = n >= 1 && n <= recordCount;
  return writeUpdate(rewrite ? n : 0, memos, merge);
}

void IndexedTable::setMemoLine(int n, const std::string& text) {
  if (memo_) memo_->putLine(n - 1, text);
}

void IndexedTable::reportProgress(int32_t /*phase*/, int32_t /*count*/, int32_t /*pass*/) {}

bool IndexedTable::recordVisible() { return !(deleted && !showDeleted); }

}  // namespace dbf
