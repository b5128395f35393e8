// IndexedTable: the memo file, the list of open indexes, key upkeep on writes and appends, key search
// and the memo field operations. Navigation and the read cache are in indexed_navigation.cpp, key
// expressions in key_expression.cpp.
//
// Key upkeep of a rewrite, step by step (with locking in force):
//   1. lock the record's region (retried like DbfFile's record write);
//   2. read the record as it stands in the file, bypassing the read cache, and evaluate every open
//      index's key on it (the buffer is swapped in and back; nothing else changes);
//   3. write the record (DbfFile's write takes the same region again, nested);
//   4. for each index in slot order: rewriteKey with the old and the new key, each under the index's
//      header-page lock;
//   5. release the record's region.
// An append holds the append region the same way from before the record is written until its keys are
// in every index. Lock order is always record (or append) region first, index header pages after, one
// at a time, so two programs never wait for each other in a circle.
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

IndexedTable::IndexedTable(const std::string& name, MissingMemoFile ifMemoMissing) : DbfTable(name) {
  if (usable() && hasMemo) memo_ = newDbtMemo(fileName, version, ifMemoMissing);  // null for 0xF5: no layout
  masterSlot_ = -1;
  master_ = nullptr;
  cacheOn_ = false;
  found = false;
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
  if (!usable() || readOnly) return false;
  if (memo_ && (memo_->readOnly || memo_->fileMissing())) return false;
  for (const auto& index : indexes_) {
    if (index && index->readOnly) return false;
  }
  return true;
}

bool IndexedTable::mayWriteTable(int info) {
  if (writable()) return true;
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

int IndexedTable::addIndex(std::unique_ptr<TableIndex> index) {
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    auto& place = indexes_[static_cast<size_t>(slot)];
    if (place) continue;
    place = std::move(index);
    if (master_ == nullptr) {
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

bool IndexedTable::holdAppendRegion() {
  if (!lockAppend()) return false;
  // Good only while the file still ends where the region was computed (another program may have
  // appended in between).
  if (!locked || tableLocked || lockOffset == kLockBase + fileSize()) return true;
  unlockRecord();
  return false;
}

void IndexedTable::appendRecord() {
  if (!usable()) return;
  if (!mayWriteTable(kInfoWriteAtEnd)) return;
  if (masterSlot_ <= 0 || openIndexCount() == 0) {
    DbfTable::appendRecord();
    return;
  }
  bool hold = lockingEnabled();
  if (hold && !retryLock([this] { return holdAppendRegion(); })) {
    error(platform::kDosAccessDenied, kInfoAppendLock);
    return;
  }
  int64_t sizeBefore = fileSize();
  DbfTable::appendRecord();
  if (fileSize() != sizeBefore) {  // nothing is filed for an append that wrote nothing
    for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
      if (TableIndex* index = indexAt(slot)) index->updateIndexKey(recNo, index->keyDescriptor, true);
    }
  }
  if (hold) unlockRecord();
}

bool IndexedTable::storedRecordKeys(int32_t n, std::array<std::string, kMaxOpenIndexes + 1>& keys) {
  storedRecord_.resize(recordSize);
  DataFile::readBlock(recordOffset(n), storedRecord_.data(), recordSize);  // past the cache: it may be stale
  if (lastError != 0 || transferred < recordSize) return false;
  std::swap_ranges(storedRecord_.begin(), storedRecord_.end(), recordBuffer.begin());
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    if (TableIndex* index = indexAt(slot)) keys[static_cast<size_t>(slot)] = indexKeyText(*index);
  }
  std::swap_ranges(storedRecord_.begin(), storedRecord_.end(), recordBuffer.begin());
  return true;
}

void IndexedTable::writeRecordAt(int32_t n) {
  if (!usable()) return;
  if (!mayWriteTable(n >= 1 && n <= recordCount ? kInfoWrite : kInfoWriteAtEnd)) return;
  if (masterSlot_ <= 0 || openIndexCount() == 0) {
    DbfTable::writeRecordAt(n);
    return;
  }
  if (n > recordCount) recordCount = countRecords();
  if (n < 1 || n > recordCount) {
    appendRecord();
    return;
  }
  int32_t previous = recNo;
  recNo = n;
  bool hold = lockingEnabled();
  if (hold && !retryLock([this] { return lockRecord(); })) {
    recNo = previous;
    error(platform::kDosAccessDenied, kInfoRecordLock);
    return;
  }
  std::array<std::string, kMaxOpenIndexes + 1> oldKeys;
  bool oldKnown = storedRecordKeys(n, oldKeys);
  DbfTable::writeRecordAt(n);
  for (int slot = 1; slot <= kMaxOpenIndexes; ++slot) {
    TableIndex* index = indexAt(slot);
    if (index == nullptr) continue;
    if (oldKnown) index->rewriteKey(n, oldKeys[static_cast<size_t>(slot)], indexKeyText(*index));
    else index->updateIndexKey(n, index->keyDescriptor, false);
  }
  if (hold) unlockRecord();
}

// --- Memo fields ---

namespace {

int32_t memoBlock(const std::string& stored) { return std::max(textToLong(trimRight(stored)), 0); }

}  // namespace

void IndexedTable::readMemoField(const std::string& name) {
  lastField = fieldByName(name);
  if (lastField == nullptr || lastField->type != 'M') {
    error(kErrWrongFieldType, kInfoReadMemo);
    return;
  }
  if (memo_) memo_->loadMemo(memoBlock(storedText(*lastField)));
}

void IndexedTable::writeMemoField(const std::string& name) {
  lastField = fieldByName(name);
  if (lastField == nullptr || lastField->type != 'M' || !memo_) {
    error(kErrWrongFieldType, kInfoWriteMemo);
    return;
  }
  if (!mayWriteTable(kInfoWrite)) return;
  FieldDescriptor& field = *lastField;
  int32_t old = memoBlock(storedText(field));
  int32_t block = memo_->saveMemo(old);
  if (block != old) storeText(field, std::to_string(block));
}

bool IndexedTable::saveRecord(int32_t n, const std::vector<MemoText>& memos, const RecordMerge& merge) {
  if (!usable()) return false;
  if (!mayWriteTable(n >= 1 ? kInfoWrite : kInfoWriteAtEnd)) return false;
  if (n > recordCount) recordCount = countRecords();
  const bool rewrite = n >= 1 && n <= recordCount;
  bool hold = false;
  struct Release {  // the record's lock never outlives the update
    IndexedTable& table;
    bool& held;
    ~Release() {
      try {
        if (held) table.unlockRecord();
      } catch (...) {
      }
    }
  } release{*this, hold};
  if (rewrite) {
    recNo = n;
    if (lockingEnabled()) {
      if (!retryLock([this] { return lockRecord(); })) {
        error(platform::kDosAccessDenied, kInfoRecordLock);
        return false;
      }
      hold = true;
    }
    if (merge) {
      std::vector<uint8_t> stored(recordSize);
      DataFile::readBlock(recordOffset(n), stored.data(), recordSize);  // past the cache: it may be stale
      if (transferred < recordSize) return false;
      if (!merge(stored)) return false;
    }
  }
  for (const MemoText& memo : memos) {
    FieldDescriptor* field = fieldAt(memo.field);
    if (field == nullptr || field->type != 'M' || !memo_ || memo.lines == nullptr) {
      error(kErrWrongFieldType, kInfoWriteMemo);
      return false;
    }
    // The memo object saves its own line list: the caller's list stands in for it during the save.
    std::unique_ptr<StringItemCollection> own(memo.lines);
    std::swap(memo_->lines, own);
    struct GiveBack {
      std::unique_ptr<StringItemCollection>& memoLines;
      std::unique_ptr<StringItemCollection>& own;
      ~GiveBack() {
        std::swap(memoLines, own);
        (void)own.release();  // the caller's list, not ours to free
      }
    } giveBack{memo_->lines, own};
    const int32_t old = memoBlock(storedText(*field));
    const int32_t block = memo_->saveMemo(old);
    if (block != old) storeText(*field, std::to_string(block));
  }
  if (rewrite) writeRecordAt(n);
  else appendRecord();
  return true;
}

void IndexedTable::setMemoLine(int n, const std::string& text) {
  if (memo_) memo_->putLine(n - 1, text);
}

void IndexedTable::reportProgress(int32_t /*phase*/, int32_t /*count*/, int32_t /*pass*/) {}

bool IndexedTable::recordVisible() { return !(deleted && !showDeleted); }

}  // namespace dbf
