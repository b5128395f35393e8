// NdxIndex: the read side. Stored keys, search, the walk in key order, and re-finding a record's entry.
//
// A search clears the path, reads the root (re-reading the header first when the file is shared) and
// descends one page per level, binary-searching each node for the first entry not less than the key;
// an interior node's trailing entry is never compared. A character key compares as unsigned bytes over
// the search key's length only, so a shorter key finds the first key it begins; numeric keys compare by
// value.
//
// Moves work on the path: next and previous step inside the leaf and climb only when a leaf is used up,
// reading pages only when they cross into another subtree. A walk passes over leaves without entries
// (other programs may leave them), and it counts the leaves it enters in one direction: more than the
// file has pages means branches share pages, which no tree does, and the walk is refused as damage
// rather than run on for ever.
//
// After an update the path is empty but currentKey/currentRecNo remember the position; the next step
// forward or backward first searches that key again and walks its run of equal keys to the record. When
// the record is no longer in the run, the step starts from the entry that now stands where it stood.
#include <cstring>

#include "base/runtime_error.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

std::string NdxIndex::makeKey(const std::string& keyText) { return storedKey(keyText, exactKeys); }

std::string NdxIndex::storedKey(const std::string& keyText, bool exact) {
  if (numericKeys_) {
    std::string text = keyType_ == 'D' ? std::to_string(textToDay(keyText)) : keyText;
    uint8_t bytes[kNumericKeyBytes];
    if (encodeNumber(text, bytes) != 0) error(kErrBadNumericKey, kInfoConvertKey);
    return std::string(reinterpret_cast<const char*>(bytes), kNumericKeyBytes);
  }
  std::string key = keyText.size() > static_cast<size_t>(keyLength_) ? keyText.substr(0, keyLength_) : keyText;
  if (exact) key.resize(static_cast<size_t>(keyLength_), ' ');
  return key;
}

std::string NdxIndex::fullKey(const std::string& stored) const {
  std::string key = stored;
  key.resize(numericKeys_ ? kNumericKeyBytes : static_cast<size_t>(keyLength_), numericKeys_ ? '\0' : ' ');
  return key;
}

int NdxIndex::compareKey(const uint8_t* entry, const std::string& key) const {
  const uint8_t* bytes = entry + kEntryKeyOffset;
  const auto* wanted = reinterpret_cast<const uint8_t*>(key.data());
  if (numericKeys_) return compareNumbers(bytes, wanted);
  int c = std::memcmp(bytes, wanted, key.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int NdxIndex::searchNode(NdxNode& node, const std::string& key, bool& exact) {
  int lo = 0;
  int hi = node.entryCount - 1 - (node.interior ? 1 : 0);
  exact = false;
  while (lo <= hi) {
    int mid = static_cast<int>(static_cast<unsigned>(lo + hi) / 2);
    int c = compareKey(entryAt(node, mid), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) exact = true;
    }
  }
  return lo;
}

int NdxIndex::upperBound(NdxNode& node, const std::string& key) {
  int lo = 0;
  int hi = node.entryCount - 1 - (node.interior ? 1 : 0);
  while (lo <= hi) {
    int mid = static_cast<int>(static_cast<unsigned>(lo + hi) / 2);
    if (compareKey(entryAt(node, mid), key) <= 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return lo;
}

void NdxIndex::descend(const std::string& key) {
  walkDirection_ = 0;
  walkLeaves_ = 0;
  int32_t page = readRoot();
  atEof = true;
  while (true) {
    NdxNode& node = pushNode(page);
    bool exact = false;
    int lo = searchNode(node, key, exact);
    node.currentSlot = static_cast<int16_t>(lo);
    atEof = atEof && lo >= node.keyCount();
    if (!node.interior) {
      const uint8_t* entry = entryAt(node, lo);
      currentRecNo = exact ? get32(entry + kEntryRecordOffset) : 0;
      if (lo < node.keyCount()) currentKey = keyOf(entry, key.size());
      return;
    }
    page = get32(entryAt(node, lo) + kEntryChildOffset);
  }
}

void NdxIndex::descendBehind(const std::string& key) {
  clearPath();
  walkDirection_ = 0;
  walkLeaves_ = 0;
  int32_t page = readRoot();
  while (true) {
    NdxNode& node = pushNode(page);
    int slot = upperBound(node, key);
    node.currentSlot = static_cast<int16_t>(slot);
    if (!node.interior) return;
    page = get32(entryAt(node, slot) + kEntryChildOffset);
  }
}

int32_t NdxIndex::find(const std::string& keyText) {
  if (!usable_) return 0;
  try {
    clearPath();
    currentRecNo = 0;
    currentKey.clear();
    searchKey_ = makeKey(keyText);
    descend(searchKey_);
    return currentRecNo;
  } catch (const Abandon&) {
    abandonPosition();
    return 0;
  }
}

void NdxIndex::abandonPosition() {
  clearPath();
  currentRecNo = 0;
  currentKey.clear();
  atBof = atEof = true;
}

void NdxIndex::countLeaf(int direction) {
  if (direction != walkDirection_) {
    walkDirection_ = direction;
    walkLeaves_ = 0;
  }
  if (++walkLeaves_ <= 2 * static_cast<int64_t>(knownPages_) + 2) return;
  pageCount();
  if (walkLeaves_ > 2 * static_cast<int64_t>(knownPages_) + 2)
    refuse(kInfoRead, "a walk met more leaves than the file has pages: branches of the tree share pages");
}

// Down the rightmost way from the top's current slot, resting on the last entry.
void NdxIndex::descendLast() {
  while (path_.top().interior) {
    NdxNode& parent = path_.top();
    NdxNode& node = pushNode(get32(entryAt(parent, parent.currentSlot) + kEntryChildOffset));
    node.currentSlot = static_cast<int16_t>(node.entryCount - 1);
  }
}

// Down the leftmost way from the top's current slot, resting on the first entry.
void NdxIndex::descendFirst() {
  while (path_.top().interior) {
    NdxNode& parent = path_.top();
    NdxNode& node = pushNode(get32(entryAt(parent, parent.currentSlot) + kEntryChildOffset));
    node.currentSlot = 0;
  }
}

const uint8_t* NdxIndex::nextEntry() {
  if (path_.empty()) return nullptr;
  NdxNode* top = &path_.top();
  if (top->currentSlot < -1) top->currentSlot = -1;
  ++top->currentSlot;
  if (!top->interior && top->currentSlot < top->entryCount) return entryAt(*top, top->currentSlot);
  while (true) {
    while (top->currentSlot >= top->entryCount && path_.depth() > 1) {
      path_.pop();
      top = &path_.top();
      ++top->currentSlot;
    }
    if (top->currentSlot >= top->entryCount) {  // the whole index is behind us: rest on the last entry
      --top->currentSlot;
      descendLast();
      return nullptr;
    }
    while (top->interior) {
      NdxNode& node = pushNode(get32(entryAt(*top, top->currentSlot) + kEntryChildOffset));
      node.currentSlot = 0;
      top = &node;
    }
    countLeaf(1);
    if (top->entryCount > 0) return entryAt(*top, 0);
    // An empty leaf: climb on past it.
  }
}

const uint8_t* NdxIndex::previousEntry() {
  if (path_.empty()) return nullptr;
  NdxNode* top = &path_.top();
  if (top->currentSlot > top->entryCount) top->currentSlot = top->entryCount;
  --top->currentSlot;
  if (!top->interior && top->currentSlot >= 0) return entryAt(*top, top->currentSlot);
  while (true) {
    while (top->currentSlot < 0 && path_.depth() > 1) {
      path_.pop();
      top = &path_.top();
      --top->currentSlot;
    }
    if (top->currentSlot < 0) {  // the whole index is ahead of us: rest on the first entry
      ++top->currentSlot;
      descendFirst();
      return nullptr;
    }
    while (top->interior) {
      NdxNode& node = pushNode(get32(entryAt(*top, top->currentSlot) + kEntryChildOffset));
      node.currentSlot = static_cast<int16_t>(node.entryCount - 1);
      top = &node;
    }
    countLeaf(-1);
    if (top->entryCount > 0) return entryAt(*top, top->currentSlot);
  }
}

const uint8_t* NdxIndex::firstEntry() {
  clearPath();
  walkDirection_ = 1;
  walkLeaves_ = 0;
  NdxNode& root = pushNode(readRoot());
  root.currentSlot = 0;
  descendFirst();
  NdxNode& leaf = path_.top();
  countLeaf(1);
  if (leaf.entryCount > 0) return entryAt(leaf, 0);
  if (path_.depth() == 1) return nullptr;
  return nextEntry();  // slot 0 of an empty leaf is past its end: the climb goes on from there
}

const uint8_t* NdxIndex::lastEntry() {
  clearPath();
  walkDirection_ = -1;
  walkLeaves_ = 0;
  NdxNode& root = pushNode(readRoot());
  root.currentSlot = static_cast<int16_t>(root.entryCount - 1);
  descendLast();
  NdxNode& leaf = path_.top();
  countLeaf(-1);
  if (leaf.entryCount > 0) return entryAt(leaf, leaf.currentSlot);
  if (path_.depth() == 1) {
    leaf.currentSlot = 0;
    return nullptr;
  }
  leaf.currentSlot = 0;
  return previousEntry();
}

const uint8_t* NdxIndex::currentEntryOf() {
  if (path_.empty()) return nullptr;
  NdxNode& top = path_.top();
  if (top.interior || top.currentSlot < 0 || top.currentSlot >= top.entryCount) return nullptr;
  return entryAt(top, top.currentSlot);
}

void NdxIndex::recoverPosition(int32_t& code) {
  std::string key = currentKey;
  int32_t recNo = currentRecNo;
  if (numericKeys_)
    key.resize(kNumericKeyBytes, '\0');
  else if (key.size() > static_cast<size_t>(keyLength_))
    key.resize(static_cast<size_t>(keyLength_));
  auto search = [&] {
    clearPath();
    currentRecNo = 0;
    currentKey.clear();
    searchKey_ = key;
    descend(searchKey_);
  };
  auto step = [&] {
    const uint8_t* entry = nextEntry();
    if (entry == nullptr) return false;
    currentKey = keyOf(entry, static_cast<size_t>(keyLength_));
    currentRecNo = get32(entry + kEntryRecordOffset);
    return true;
  };
  search();
  if (currentRecNo != 0) {
    // The record's own entry, wherever it stands in the run of its key: a run is in record order only
    // as long as its records were appended, a rewritten record goes behind all of it.
    while (currentRecNo != recNo && currentKey == key && step()) {
    }
    if (currentRecNo != recNo || currentKey != key) {
      // The record has left the run: the first entry of the run whose record number is not below it.
      search();
      while (currentRecNo < recNo && currentKey == key && step()) {
      }
    }
  } else if (atEof) {
    if (const uint8_t* entry = previousEntry()) {
      currentKey = keyOf(entry, static_cast<size_t>(keyLength_));
      currentRecNo = get32(entry + kEntryRecordOffset);
    }
    atEof = false;
  }
  if (currentRecNo != recNo) code = kSkipStay;
}

int32_t NdxIndex::skipKey(int32_t code) {
  if (!usable_) return 0;
  try {
    bool step = code == kSkipNext || code == kSkipPrevious;
    if (step && currentRecNo == 0)
      code = kSkipFirst;
    else if (step && path_.empty())
      recoverPosition(code);
    atBof = false;
    atEof = false;
    const uint8_t* entry = nullptr;
    switch (code) {
      case kSkipNext:
        entry = nextEntry();
        if (entry == nullptr) atEof = true;
        break;
      case kSkipPrevious:
        entry = previousEntry();
        if (entry == nullptr) atBof = true;
        break;
      case kSkipFirst:
        entry = firstEntry();
        if (entry == nullptr) atEof = true;
        break;
      case kSkipLast:
        entry = lastEntry();
        if (entry == nullptr) atBof = true;
        break;
      case kSkipStay:
        entry = currentEntryOf();
        break;
      default:
        break;
    }
    if (entry == nullptr) return 0;
    currentRecNo = get32(entry + kEntryRecordOffset);
    currentKey = keyOf(entry, static_cast<size_t>(keyLength_));
    return currentRecNo;
  } catch (const Abandon&) {
    abandonPosition();
    return 0;
  }
}

bool NdxIndex::positionedOn(int32_t recNo) {
  const uint8_t* entry = currentRecNo == recNo ? currentEntryOf() : nullptr;
  return entry != nullptr && get32(entry + kEntryRecordOffset) == recNo;
}

bool NdxIndex::locateRecord(int32_t recNo) {
  if (!usable_) return false;
  if (positionedOn(recNo)) return true;
  int32_t r = skipKey(kSkipFirst);
  while (!atEof && r != recNo) r = skipKey(kSkipNext);
  return !atEof;
}

bool NdxIndex::walkRunTo(const std::string& key, int32_t recNo) {
  try {
    clearPath();
    currentRecNo = 0;
    currentKey.clear();
    searchKey_ = key;
    descend(searchKey_);
    if (currentRecNo == 0) return false;
    while (currentRecNo != recNo) {
      const uint8_t* entry = nextEntry();
      if (entry == nullptr || std::memcmp(entry + kEntryKeyOffset, key.data(), key.size()) != 0) return false;
      currentRecNo = get32(entry + kEntryRecordOffset);
    }
    currentKey = key;
    atBof = atEof = false;
    return true;
  } catch (const Abandon&) {
    abandonPosition();
    return false;
  }
}

bool NdxIndex::locateEntry(const std::string& keyText, int32_t recNo) {
  if (!usable_) return false;
  ExactKeysScope exact;
  return walkRunTo(fullKey(storedKey(keyText, true)), recNo);
}

}  // namespace dbf
