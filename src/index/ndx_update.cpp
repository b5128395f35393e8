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
//   2  the node's highest key changed: the parent's entry for it takes the new entry (splitLow: the
//      child page and the new highest key);
//   3  the node lost its last entry: the parent drops its entry for it. An emptied root stays the root
//      as an empty leaf;
//   4  the node overflowed and was split into two halves of m div 2 and m - m div 2 entries: the lower
//      half stays on the node's page, the upper half goes to a page appended to the file, and the parent
//      gets an entry for the lower half in front of its entry, which now points to the upper half. A
//      split of the root adds a new root with one key and two children.
//
// An interior node never keeps a key count of 0: readers that follow keyed entries stop at a node with
// a trailing entry alone, and miss everything below it. A node left with one child (its other children
// emptied and left) is mended with a neighbour under the same parent, the left one when there is one:
// the lone child joins the neighbour when it has room, and the node leaves the tree (the parent loses an
// entry, and may need mending in turn); otherwise the node takes the neighbour's nearest child, and both
// keep at least one key. Either way every leaf stays at the same depth, and every key that is compared
// is a key read from a keyed entry: the key bytes of a trailing entry are not always stored (a full
// node's trailing entry ends at the page's end with its child pointer). A root left with one child hands
// the root over to it: the header names the child, and the tree is one level lower.
//
// Writing: an update first works out every page it changes, in memory (the pages it changed are read
// back from there, so a rewrite's removal and insertion are one update), and only then writes, each page
// once: first the room for the pages it appends is set aside on the disk (a full disk is found before any
// byte changes), then the appended pages (nothing points to them yet), then the pages changed in place
// from the leaf upwards, then the header (its next-free field holds the page count; it names a new
// root), and last the pages that left the tree, emptied, once no page and no header points to them any
// more, so a program reading between two writes never follows a path into an emptied page. Pages are
// never reused. Every write keeps the bytes it overwrites (the undo record of DataFile): when a write
// fails, or anything else ends the update early, the file is put back as it was before the update while
// the header page is still locked, and the failure is reported (writeFailed, or the error raised).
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

enum UpwardResult : int {
  kNothing = 1,
  kNewHighKey = 2,
  kEmptied = 3,
  kSplit = 4,
  kParentMended = 5,  // the parent was changed in place by the mending of a keyless child
};

}  // namespace

bool NdxIndex::lockHeaderPage() {
  if (!shared) return true;
  if (tryLockHeaderPage()) {
    clearPath();  // pages read before the lock may be stale
    return true;  // the page count is asked for where a page lies past the count known
  }
  error(platform::kDosAccessDenied, kInfoLockIndex);
  return false;
}

bool NdxIndex::runUpdateWith(void* change, void (*call)(void*)) {
  writeFailed = true;  // until the update is through
  if (!lockHeaderPage()) return false;
  UnlockOnExit unlockLater(*this);
  UndoScope undo(*this);
  struct Unstage {  // what was staged goes, and a failed update leaves the header image as it found it
    NdxIndex& index;
    std::array<uint8_t, kPageSize> header;
    bool done = false;
    ~Unstage() {
      index.dropStaged();
      if (done) return;
      index.header_ = header;
      index.clearPath();  // its nodes may hold pages changed in memory only
    }
  } unstage{*this, header_};
  try {
    beginStaging();
    call(change);
    writeStaged();
  } catch (const Abandon&) {
    clearPath();
    return false;  // reported; the scopes put the file back and release the lock
  }
  unstage.done = true;
  undo.commit();
  writeFailed = false;
  return true;
}

void NdxIndex::updateKey(int32_t recNo, const std::string& keyText, bool newRecord) {
  writeFailed = false;
  if (!usable_) return;
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  std::string key = fullKey(makeKey(keyText));
  ExactKeysScope exact;
  bool located = true;
  auto change = [&] {
    if (newRecord) {
      insertKey(recNo, key);
    } else {
      located = locateRecord(recNo);
      if (located) rekeyCurrentEntry(recNo, key);
    }
  };
  runUpdate(change);
  if (!located && !writeFailed) return;  // no entry: the position stays where the walk left it
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

void NdxIndex::replaceKey(int32_t recNo, const std::string& oldKeyText, const std::string& newKeyText) {
  writeFailed = false;
  if (!usable_) return;
  std::string oldKey = fullKey(storedKey(oldKeyText, true));
  std::string newKey = fullKey(storedKey(newKeyText, true));
  if (oldKey == newKey) return;
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  ExactKeysScope exact;
  auto change = [&] {
    if (walkRunTo(oldKey, recNo) || locateRecord(recNo)) {
      deleteKey();
      insertKey(recNo, newKey);
    }
  };
  runUpdate(change);
  clearPath();
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

void NdxIndex::removeKey(int32_t recNo, const std::string& keyText) {
  writeFailed = false;
  if (!usable_) return;
  std::string key = fullKey(storedKey(keyText, true));
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  ExactKeysScope exact;
  auto change = [&] {
    if (walkRunTo(key, recNo) || locateRecord(recNo)) deleteKey();
  };
  runUpdate(change);
  clearPath();
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

bool NdxIndex::reserveUpdateRoom() {
  if (!usable_ || readOnly) return true;
  // An insertion splits at most every level and adds a root. The page count last seen is good enough
  // here: the update itself sets room aside for exactly the pages it appends, before its first write.
  const int32_t pages = (deepestPath_ > 0 ? deepestPath_ : kAssumedDepth) + 1;
  return reserveNewPages(knownPages_, pages);
}

bool NdxIndex::reserveNewPages(int32_t firstPage, int32_t pages) {
  const int64_t from = static_cast<int64_t>(firstPage) * kPageSize;
  int64_t end = from + static_cast<int64_t>(pages) * kPageSize;
  if (pages <= 0 || end <= reservedEnd_) return true;  // set aside already (and still past the end)
  // Up to the next whole chunk: disks hand out room in blocks anyway, and the next updates find theirs.
  end = (end + kRoomChunk - 1) / kRoomChunk * kRoomChunk;
  if (!reserveRoom(from, end - from, kInfoWrite)) return false;
  reservedEnd_ = end;
  return true;
}

// --- Staged pages ---

void NdxIndex::beginStaging() {
  staged_.clear();
  originals_.clear();
  leavingPages_.clear();
  staging_ = true;
  headerStaged_ = false;
  pagesAtStart_ = -1;  // asked for at the first page appended
  nextNewPage_ = 0;
  if (!shared) keepOriginal(0, header_.data());  // the header in memory is the file's
}

void NdxIndex::dropStaged() {
  staging_ = false;
  headerStaged_ = false;
  staged_.clear();
  originals_.clear();
  leavingPages_.clear();
}

void NdxIndex::keepOriginal(int32_t pageNo, const uint8_t* bytes) {
  // An update reads a few pages per level; a walk over the whole index (an entry not under its old key)
  // reads them all, and the pages past the first few are read again if they are written.
  if (originals_.size() >= kMaxOriginals || holdsPagesReadUnderLock()) return;
  for (const StagedPage& page : originals_) {
    if (page.pageNo == pageNo) return;
  }
  originals_.emplace_back(pageNo, bytes);
}

int NdxIndex::readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) {
  if (count == kPageSize && byteOffset % kPageSize == 0) {
    for (const StagedPage& page : originals_) {
      if (static_cast<int64_t>(page.pageNo) * kPageSize == byteOffset) {
        std::memcpy(buffer, page.bytes.data(), kPageSize);
        return 0;
      }
    }
  }
  return DataFile::readBeforeImage(byteOffset, buffer, count);
}

const NdxIndex::StagedPage* NdxIndex::stagedPage(int32_t pageNo) const {
  for (const StagedPage& page : staged_) {
    if (page.pageNo == pageNo) return &page;
  }
  return nullptr;
}

void NdxIndex::stagePage(int32_t pageNo, const uint8_t* bytes) {
  if (!staging_) {
    writePage(pageNo, bytes);
    return;
  }
  if (auto* page = const_cast<StagedPage*>(stagedPage(pageNo))) std::memcpy(page->bytes.data(), bytes, kPageSize);
  else staged_.emplace_back(pageNo, bytes);
  if (pageNo >= knownPages_) knownPages_ = pageNo + 1;
}

void NdxIndex::stageHeader() {
  if (!staging_) {
    writeIndexHeader();
    return;
  }
  headerStaged_ = true;
}

int32_t NdxIndex::allocatePage() {
  if (!staging_) return pageCount();
  if (pagesAtStart_ < 0) {
    // The first page this update appends: the file's size now is where the appended pages start, and
    // the size the undo record cuts the file back to.
    const int64_t bytes = fileSize();
    pagesAtStart_ = static_cast<int32_t>(std::min<int64_t>(bytes / kPageSize, INT32_MAX));
    nextNewPage_ = pagesAtStart_;
    setUndoSize(bytes);
  }
  return nextNewPage_++;
}

void NdxIndex::writeStaged() {
  if (!staging_) return;
  auto leaves = [this](int32_t pageNo) {
    return std::find(leavingPages_.begin(), leavingPages_.end(), pageNo) != leavingPages_.end();
  };
  // Without a page appended, every page written was read from the file: nothing to cut back.
  if (pagesAtStart_ < 0) undoInsideFile();
  const int32_t firstNew = pagesAtStart_ < 0 ? INT32_MAX : pagesAtStart_;
  // Room for the appended pages first; then they go in ascending order, so the file never has a hole.
  if (pagesAtStart_ >= 0 && !reserveNewPages(pagesAtStart_, nextNewPage_ - pagesAtStart_)) throw Abandon{};
  for (int32_t pageNo = firstNew; pageNo < nextNewPage_; ++pageNo) {
    const StagedPage* page = stagedPage(pageNo);
    std::array<uint8_t, kPageSize> empty{};
    writePage(pageNo, page != nullptr && !leaves(pageNo) ? page->bytes.data() : empty.data());
  }
  for (const StagedPage& page : staged_) {
    if (page.pageNo < firstNew && !leaves(page.pageNo)) writePage(page.pageNo, page.bytes.data());
  }
  if (headerStaged_) {
    writeIndexHeader();
    if (lastError != 0) throw Abandon{};
  }
  // Nothing points to these pages any more: empty them (no copy of a deleted key stays in the file).
  std::array<uint8_t, kPageSize> empty{};
  for (int32_t pageNo : leavingPages_) {
    if (pageNo < firstNew) writePage(pageNo, empty.data());
  }
  dropStaged();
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
  result = climb(result);
  if (result == kSplit) newRoot();
  clearPath();
}

int NdxIndex::climb(int result) {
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
      // A leaf without entries, or an interior node (keyless, as another program left it) whose only
      // child left. The root stays, as an empty leaf.
      path_.pop();
      if (path_.empty()) {
        std::array<uint8_t, kNodeBufferSize> empty{};
        stagePage(node.pageNo, empty.data());
        return kNothing;
      }
      leavingPages_.push_back(node.pageNo);
      result = kEmptied;
      continue;
    }
    if (node.interior && node.entryCount == 1) {
      if (path_.depth() == 1) {  // a root with one child: the child becomes the root
        leavingPages_.push_back(node.pageNo);
        put32(&header_[kRootOffset], get32(entryAt(node, 0) + kEntryChildOffset));
        stageHeader();
        path_.pop();
        return kNothing;
      }
      if (mendKeylessNode(node)) {
        path_.pop();
        result = kParentMended;
        continue;
      }
    }
    if (node.keyCount() > maxKeys_) {
      splitNode(node);
      result = kSplit;
    } else {
      if (node.dirty) stagePage(node.pageNo, node.page.data());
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
    if (result == kNothing) return kNothing;
  }
  return result;
}

// `node` (not the root) holds its trailing entry alone. Its parent's entry for it, at the parent's
// current slot c, holds the highest key of its subtree; when the node's highest key changed in this
// pass (atEnd), the new one is the key of its entry. The neighbour is the parent's child at c - 1, or at
// c + 1 for the first child. Answers false, changing nothing, where no neighbour of the node's kind is
// there (a parent that is keyless itself, as another program left it, or a tree with uneven levels).
bool NdxIndex::mendKeylessNode(NdxNode& node) {
  NdxNode& parent = path_.at(path_.depth() - 2);
  const int c = parent.currentSlot;
  if (parent.entryCount < 2) return false;
  const bool left = c > 0;
  const int n = left ? c - 1 : c + 1;
  const int32_t neighbourPage = get32(entryAt(parent, n) + kEntryChildOffset);
  if (path_.holds(neighbourPage))
    refuse(kInfoRead, "page " + std::to_string(neighbourPage) + " is reached twice on one path from the root");
  NdxNode& other = neighbour_;
  other.loaded = false;
  other.pageNo = neighbourPage;
  loadNode(other);
  const bool room = other.entryCount < maxKeys_ + 1;
  if (!other.interior || (!room && other.entryCount < 3)) return false;

  const auto keyLength = static_cast<size_t>(keyLength_);
  auto key = [&](NdxNode& holder, int slot) { return entryAt(holder, slot) + kEntryKeyOffset; };
  auto setEntry = [&](NdxNode& holder, int slot, int32_t child, const uint8_t* keyBytes) {
    uint8_t* at = entryAt(holder, slot);
    std::memset(at, 0, static_cast<size_t>(entrySize_));
    put32(at + kEntryChildOffset, child);
    std::memcpy(at + kEntryKeyOffset, keyBytes, keyLength);
  };
  auto openSlot = [&](NdxNode& holder, int slot) {
    uint8_t* at = entryAt(holder, slot);
    std::memmove(at + entrySize_, at, static_cast<size_t>(holder.entryCount - slot) * entrySize_);
    ++holder.entryCount;
    put16(holder.page.data(), static_cast<int16_t>(holder.entryCount - 1));
  };
  auto closeSlot = [&](NdxNode& holder, int slot) {
    --holder.entryCount;
    uint8_t* at = entryAt(holder, slot);
    std::memmove(at, at + entrySize_, static_cast<size_t>(holder.entryCount - slot) * entrySize_);
    std::memset(entryAt(holder, holder.entryCount), 0, static_cast<size_t>(entrySize_));
    put16(holder.page.data(), static_cast<int16_t>(holder.entryCount - 1));
  };

  const int32_t lone = get32(entryAt(node, 0) + kEntryChildOffset);
  const bool newHigh = node.atEnd;
  std::array<uint8_t, kSplitEntrySize> high{};  // the highest key under the node
  std::memcpy(high.data(), newHigh ? key(node, 0) : key(parent, c), keyLength);

  if (room) {
    // The lone child joins the neighbour; the node leaves the tree.
    if (left) {
      // The neighbour's trailing entry becomes keyed with the parent's key for the neighbour, and the
      // lone child is its new trailing entry. The parent's entry for the node now names the neighbour.
      int last = other.entryCount - 1;
      std::memcpy(key(other, last), key(parent, n), keyLength);
      openSlot(other, last + 1);
      setEntry(other, last + 1, lone, high.data());
      stagePage(other.pageNo, other.page.data());
      closeSlot(parent, n);
      put32(entryAt(parent, n) + kEntryChildOffset, other.pageNo);
      if (newHigh) std::memcpy(key(parent, n), high.data(), keyLength);
      parent.currentSlot = static_cast<int16_t>(n);
      parent.atEnd = newHigh && n == parent.entryCount - 1;
    } else {
      // The lone child goes in front of the neighbour's entries; the parent drops the node's entry.
      openSlot(other, 0);
      setEntry(other, 0, lone, high.data());
      stagePage(other.pageNo, other.page.data());
      closeSlot(parent, c);
      parent.currentSlot = static_cast<int16_t>(c);
      parent.atEnd = false;
    }
    leavingPages_.push_back(node.pageNo);
  } else if (left) {
    // The node takes the neighbour's last child, whose highest key is the parent's key for the neighbour;
    // the neighbour's new highest key is that of its new trailing entry.
    int last = other.entryCount - 1;
    int32_t moved = get32(entryAt(other, last) + kEntryChildOffset);
    openSlot(node, 0);
    setEntry(node, 0, moved, key(parent, n));
    stagePage(node.pageNo, node.page.data());
    closeSlot(other, last);
    stagePage(other.pageNo, other.page.data());
    std::memcpy(key(parent, n), key(other, last - 1), keyLength);
    if (newHigh) std::memcpy(key(parent, c), high.data(), keyLength);
    parent.currentSlot = static_cast<int16_t>(c);
    parent.atEnd = newHigh && c == parent.entryCount - 1;
  } else {
    // The node (the parent's first child) takes the neighbour's first child: the lone child's entry
    // becomes keyed, and the node's highest key is now that of the moved child.
    int32_t moved = get32(entryAt(other, 0) + kEntryChildOffset);
    std::memcpy(key(node, 0), high.data(), keyLength);
    openSlot(node, 1);
    setEntry(node, 1, moved, key(other, 0));
    stagePage(node.pageNo, node.page.data());
    std::memcpy(key(parent, c), key(other, 0), keyLength);
    closeSlot(other, 0);
    stagePage(other.pageNo, other.page.data());
    parent.currentSlot = static_cast<int16_t>(c);
    parent.atEnd = false;
  }
  parent.dirty = true;
  return true;
}

void NdxIndex::splitNode(NdxNode& node) {
  const size_t entryBytes = static_cast<size_t>(kEntryKeyOffset + keyLength_);
  int m = node.entryCount;
  int32_t newPage = allocatePage();
  int half = m / 2;
  int rest = m - half;
  uint8_t* page = node.page.data();

  put16(page, static_cast<int16_t>(node.interior ? half - 1 : half));
  stagePage(node.pageNo, page);
  std::memcpy(splitLow_.data(), entryAt(node, half - 1), entryBytes);
  put32(splitLow_.data() + kEntryChildOffset, node.pageNo);
  put32(splitLow_.data() + kEntryRecordOffset, 0);

  std::memmove(entryAt(node, 0), entryAt(node, half), static_cast<size_t>(rest) * entrySize_);
  put16(page, static_cast<int16_t>(node.interior ? rest - 1 : rest));
  stagePage(newPage, page);
  std::memcpy(splitHigh_.data(), entryAt(node, rest - 1), entryBytes);
  put32(splitHigh_.data() + kEntryChildOffset, newPage);
  put32(splitHigh_.data() + kEntryRecordOffset, 0);

  stageHeader();  // its next-free field counts the new page
}

void NdxIndex::newRoot() {
  const size_t entryBytes = static_cast<size_t>(kEntryKeyOffset + keyLength_);
  int32_t rootNo = allocatePage();
  std::array<uint8_t, kNodeBufferSize> image{};
  std::memcpy(image.data() + kEntriesOffset, splitLow_.data(), entryBytes);
  std::memcpy(image.data() + kEntriesOffset + entrySize_, splitHigh_.data(), entryBytes);
  put16(image.data(), 1);
  stagePage(rootNo, image.data());
  put32(&header_[kRootOffset], rootNo);
  stageHeader();
}

}  // namespace dbf
