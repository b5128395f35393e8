// NdxIndex: keeping the tree current. Insertion, deletion, splits, new roots, and the upward pass.
//
// An update locks the header page (bytes 0..511) of a shared file for its whole duration, from before
// the search for the record's entry to after its last write, and throws away any path read before the
// lock: another program may have changed those pages, and writing one back would undo its change.
//
// Insertion descends straight to the place behind every entry with an equal key (an upper-bound search
// at each level), puts the entry into the leaf, and runs the upward pass from the leaf to the root. Each
// level hands its parent one of four results:
//   1  nothing changed for the parent: the pass ends;
//   2  the node's highest key changed: the parent's entry for it takes the new key (splitLow);
//   3  the node lost its last entry: the parent drops its entry for it; the emptied page is written as
//      an empty page and no longer belongs to the tree (pages are never reused). An emptied root stays
//      the root as an empty leaf;
//   4  the node overflowed and was split into two halves of m div 2 and m - m div 2 entries: the lower
//      half stays on the node's page, the upper half goes to a page appended to the file, and the parent
//      gets an entry for the lower half in front of its entry, which now points to the upper half. A
//      split of the root adds a new root with one key and two children.
// Entries are never merged or moved between siblings. Pages are written once per change, after the
// node's last change; the header is written after every page allocation (its next-free field holds the
// page count).
#include <algorithm>
#include <cstring>

#include "base/runtime_error.h"
#include "index/ndx_index.h"

namespace dbf {

using namespace ndx;

namespace {

// Releases the header-page lock however the update ends.
class UnlockOnExit {
 public:
  explicit UnlockOnExit(DataFile& file) : file_(file) {}
  ~UnlockOnExit() {
    try {
      if (file_.locked) file_.unlock();
    } catch (...) {
    }
  }
  UnlockOnExit(const UnlockOnExit&) = delete;
  UnlockOnExit& operator=(const UnlockOnExit&) = delete;

 private:
  DataFile& file_;
};

enum UpwardResult : int { kNothing = 1, kNewHighKey = 2, kEmptied = 3, kSplit = 4 };

}  // namespace

bool NdxIndex::lockHeaderPage() {
  if (!shared) return true;
  for (int attempt = 0; attempt <= kIndexLockRetries; ++attempt) {
    if (lock(0, kPageSize) == 0) {
      clearPath();  // pages read before the lock may be stale
      return true;  // the page count is asked for where a page lies past the count known

    }
  }
  error(platform::kDosAccessDenied, kInfoLockIndex);
  return false;
}

void NdxIndex::updateKey(int32_t recNo, const std::string& keyText, bool newRecord) {
  if (!usable_) return;
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  std::string key = fullKey(makeKey(keyText));
  ExactKeysScope exact;
  if (!lockHeaderPage()) return;
  UnlockOnExit unlockLater(*this);
  try {
    if (newRecord) {
      insertKey(recNo, key);
    } else {
      if (!locateRecord(recNo)) return;
      rekeyCurrentEntry(recNo, key);
    }
  } catch (const Abandon&) {
    clearPath();
  }
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

void NdxIndex::replaceKey(int32_t recNo, const std::string& oldKeyText, const std::string& newKeyText) {
  if (!usable_) return;
  std::string oldKey = fullKey(storedKey(oldKeyText, true));
  std::string newKey = fullKey(storedKey(newKeyText, true));
  if (oldKey == newKey) return;
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  ExactKeysScope exact;
  if (!lockHeaderPage()) return;
  UnlockOnExit unlockLater(*this);
  try {
    if (walkRunTo(oldKey, recNo) || locateRecord(recNo)) {
      deleteKey();
      insertKey(recNo, newKey);
    }
  } catch (const Abandon&) {
  }
  clearPath();
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

void NdxIndex::rekeyCurrentEntry(int32_t recNo, const std::string& key) {
  const uint8_t* entry = currentEntryOf();
  if (entry == nullptr || std::memcmp(entry + kEntryKeyOffset, key.data(), key.size()) == 0) return;
  deleteKey();
  insertKey(recNo, key);
}

void NdxIndex::insertKey(int32_t recNo, const std::string& key) {
  descendBehind(key);
  NdxNode& leaf = path_.top();
  insertEntry(leaf, leaf.currentSlot, recNo, 0, key);
  propagate(kNothing);
}

void NdxIndex::deleteKey() {
  NdxNode& leaf = path_.top();
  removeEntry(leaf, leaf.currentSlot);
  propagate(kNothing);
}

void NdxIndex::insertEntry(NdxNode& node, int slot, int32_t recNo, int32_t child, const std::string& key) {
  int count = node.entryCount;
  uint8_t* at = entryAt(node, slot);
  std::memmove(at + entrySize_, at, static_cast<size_t>(count - slot) * entrySize_);
  std::memset(at, 0, static_cast<size_t>(entrySize_));
  put32(at + kEntryChildOffset, child);
  put32(at + kEntryRecordOffset, recNo);
  std::memcpy(at + kEntryKeyOffset, key.data(), std::min(key.size(), static_cast<size_t>(keyLength_)));
  put16(node.page.data(), static_cast<int16_t>(node.keyCount() + 1));
  node.atEnd = count == slot;
  node.entryCount = static_cast<int16_t>(count + 1);
  node.dirty = true;
}

void NdxIndex::removeEntry(NdxNode& node, int slot) {
  int count = node.entryCount - 1;
  uint8_t* at = entryAt(node, slot);
  std::memmove(at, at + entrySize_, static_cast<size_t>(count - slot) * entrySize_);
  std::memset(entryAt(node, count), 0, static_cast<size_t>(entrySize_));  // no copy of a removed key stays
  put16(node.page.data(), static_cast<int16_t>(node.interior ? std::max(count - 1, 0) : count));
  node.entryCount = static_cast<int16_t>(count);
  node.atEnd = count == slot;
  if (node.atEnd) node.currentSlot = static_cast<int16_t>(slot - 1);
  node.dirty = true;
}

void NdxIndex::propagate(int result) {
  const size_t entryBytes = static_cast<size_t>(kEntryKeyOffset + keyLength_);
  while (!path_.empty()) {
    NdxNode& node = path_.top();
    int c = node.currentSlot;
    if (result == kSplit) {
      uint8_t* at = entryAt(node, c);
      put32(at + kEntryChildOffset, get32(splitHigh_.data() + kEntryChildOffset));
      put32(at + kEntryRecordOffset, 0);
      std::memmove(at + entrySize_, at, static_cast<size_t>(node.entryCount - c) * entrySize_);
      std::memcpy(at, splitLow_.data(), entryBytes);
      put16(node.page.data(), static_cast<int16_t>(node.keyCount() + 1));
      node.atEnd = false;
      ++node.entryCount;
      node.dirty = true;
    } else if (result == kNewHighKey) {
      std::memcpy(entryAt(node, c), splitLow_.data(), entryBytes);
      node.atEnd = c == node.entryCount - 1;
      node.dirty = true;
    } else if (result == kEmptied) {
      removeEntry(node, c);
    }

    if (node.entryCount == 0) {
      retireNode(node);
      path_.pop();
      if (path_.empty()) return;  // the root stays, as an empty leaf
      result = kEmptied;
      continue;
    }
    if (node.keyCount() > maxKeys_) {
      splitNode(node);
      result = kSplit;
    } else {
      if (node.dirty) writePage(node.pageNo, node.page.data());
      if (node.atEnd) {
        std::memcpy(splitLow_.data(), entryAt(node, node.currentSlot), entryBytes);
        put32(splitLow_.data() + kEntryChildOffset, node.pageNo);
        put32(splitLow_.data() + kEntryRecordOffset, 0);
        result = kNewHighKey;
      } else {
        result = kNothing;
      }
    }
    path_.pop();
    if (result == kNothing) {
      clearPath();
      return;
    }
  }
  if (result == kSplit) newRoot();
}

// An emptied node is written as an empty page: a zero key count and no entry bytes, which reads as an
// empty leaf. Not the root, it has left the tree; the root stays the root.
void NdxIndex::retireNode(NdxNode& node) {
  std::memset(node.page.data(), 0, kNodeBufferSize);
  writePage(node.pageNo, node.page.data());
}

void NdxIndex::splitNode(NdxNode& node) {
  const size_t entryBytes = static_cast<size_t>(kEntryKeyOffset + keyLength_);
  int m = node.entryCount;
  int32_t newPage = pageCount();
  int half = m / 2;
  int rest = m - half;
  uint8_t* page = node.page.data();

  put16(page, static_cast<int16_t>(node.interior ? half - 1 : half));
  writePage(node.pageNo, page);
  std::memcpy(splitLow_.data(), entryAt(node, half - 1), entryBytes);
  put32(splitLow_.data() + kEntryChildOffset, node.pageNo);
  put32(splitLow_.data() + kEntryRecordOffset, 0);

  std::memmove(entryAt(node, 0), entryAt(node, half), static_cast<size_t>(rest) * entrySize_);
  put16(page, static_cast<int16_t>(node.interior ? rest - 1 : rest));
  writePage(newPage, page);
  std::memcpy(splitHigh_.data(), entryAt(node, rest - 1), entryBytes);
  put32(splitHigh_.data() + kEntryChildOffset, newPage);
  put32(splitHigh_.data() + kEntryRecordOffset, 0);

  writeIndexHeader();
}

void NdxIndex::newRoot() {
  const size_t entryBytes = static_cast<size_t>(kEntryKeyOffset + keyLength_);
  int32_t rootNo = pageCount();
  std::array<uint8_t, kNodeBufferSize> image{};
  std::memcpy(image.data() + kEntriesOffset, splitLow_.data(), entryBytes);
  std::memcpy(image.data() + kEntriesOffset + entrySize_, splitHigh_.data(), entryBytes);
  put16(image.data(), 1);
  writePage(rootNo, image.data());
  put32(&header_[kRootOffset], rootNo);
  writeIndexHeader();
}

}  // namespace dbf
