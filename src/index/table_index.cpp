// TableIndex: opening against a table (key compilation and the header check), the upkeep of a rewritten
// record through its old key, and the keys and sort texts of a rebuild.
//
// Sort texts of numeric keys: the build's sort list orders its items by their text bytes, and the build
// reads each numeric item's text as a decimal number. A numeric key is therefore filed under 16 letters
// that spell the order of its value (the 8-byte double turned into an unsigned number that ascends with
// the value, one letter per 4 bits, from an alphabet without "E", which the number reader would take for
// an exponent), followed by the shortest decimal text of the value. The number reader passes over the
// letters, so the build encodes exactly the value the record's key has, and equal values file under
// equal texts, in record order. Date keys kept as doubles are filed as their
// 8-digit stored date (8 blanks for no date), which sorts like the day number.
#include "index/table_index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/runtime_error.h"
#include "index/indexed_table.h"
#include "index/lock_pause.h"
#include "index/numeric_key.h"
#include "platform/file_names.h"
#include "util/dates.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

namespace {

constexpr char kOrderLetters[] = "ABCDFGHIJKLMNOPQ";  // ascending, without E
constexpr int kOrderPrefix = 16;
constexpr int kCanonicalNumberWidth = 24;  // "-1.2345678901234567e-308"

// The double's bytes as an unsigned number that orders like the value (-0 just below +0).
uint64_t valueOrder(const uint8_t bytes[kNumericKeyBytes]) {
  uint64_t bits = 0;
  for (int i = kNumericKeyBytes - 1; i >= 0; --i) bits = (bits << 8) | bytes[i];
  return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// A decimal text of the double in `bytes` that the number reader turns back into the same value: the
// shortest that does, so equal values get equal texts (and the list keeps them in record order) and the
// reader has few digits to scale.
std::string canonicalNumber(const uint8_t bytes[kNumericKeyBytes]) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  if (std::isinf(value)) return value < 0 ? "-1E999" : "1E999";
  char text[kCanonicalNumberWidth + 8];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string indexNameOf(const std::string& fileName) {
  std::string name = upperCase(trimRight(fileName));
  size_t cut = name.find_last_of(":\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.substr(0, kMaxIndexNameLength);
}

TableIndex::TableIndex(IndexedTable& owner, const std::string& name)
    : NdxIndex(name, owner.fileName), table(owner) {
  keyDescriptor.indexName = indexNameOf(name);
  // Key upkeep writes pages: into the table's own file or its memo file that would destroy them.
  if (isOpen() && table.ownsFile(fileName)) {
    usable_ = false;
    reportDamage(kErrDamagedNdx, kInfoOpenIndex, "this is the table's own file, not an index");
    return;
  }
  if (!usable()) return;
  table.compileKey(keyExpression(), keyDescriptor);
  char type = indexKeyType(keyDescriptor);
  bool numericFile = keyTypeByte() == kNumericKeyType;
  std::string why;
  if (type == 'C' && numericFile) {
    why = "the header marks the keys numeric, but the key expression " + keyExpression() + " gives character keys";
  } else if (type == 'N' && !numericFile) {
    why = "the key expression " + keyExpression() + " gives numeric keys, but the header marks the keys as characters";
  } else if (type != 'C' && keyLength() != kNumericKeyBytes) {
    why = std::string("a ") + (type == 'N' ? "numeric" : "date") + " key needs a key length of 8, the header gives " +
          std::to_string(keyLength());
  }
  if (!why.empty()) {
    reportDamage(kErrDamagedNdx, kInfoOpenIndex, why);
    usable_ = false;  // the error was answered: an index that does not fit its key is never touched
    return;
  }
  setKeyType(type);
  buildPass = 0;
}

void TableIndex::updateIndexKey(int32_t recNo, const KeyDescriptor& descriptor, bool newRecord) {
  updateKey(recNo, table.keyTextFor(descriptor), newRecord);
}

void TableIndex::rewriteKey(int32_t recNo, const std::string& oldKeyText, const std::string& newKeyText) {
  writeFailed = false;
  if (!usable()) return;
  std::string savedKey = currentKey;
  int32_t savedRecNo = currentRecNo;
  std::string newKey = fullKey(makeKey(newKeyText));
  // The old key only guides the search; a text that does not convert leaves the walk to find the entry.
  bool oldKnown = true;
  if (numericKeys() && keyType() == 'N') {
    uint8_t bytes[kNumericKeyBytes];
    oldKnown = encodeNumber(oldKeyText, bytes) == 0;
  }
  std::string oldKey = oldKnown ? builtKey(oldKeyText) : std::string();
  // The entry already stands under the key the record now has: nothing to read, lock or move, and the
  // position stays where it is (a run of many equal keys is not walked for nothing).
  if (oldKnown && oldKey == newKey) return;
  // When the index stands on the record's entry (the record was reached through it), the path to it is
  // read again under the lock, one page per level, instead of searching the old key's run for it.
  IndexPosition known = currentRecNo == recNo ? entryPosition() : IndexPosition();
  ExactKeysScope exact;
  bool found = true;
  auto change = [&] {
    found = followSteps(known) || (oldKnown && (lastOfRunIs(oldKey, recNo) || walkRunTo(oldKey, recNo))) ||
            locateRecord(recNo);
    if (found) rekeyCurrentEntry(recNo, newKey);
  };
  runUpdate(change);
  if (!found && !writeFailed) return;  // no entry: the position stays where the search left it
  currentKey = savedKey;
  currentRecNo = savedRecNo;
}

void TableIndex::afterUndo() {
  heldPages_.clear();  // they hold what the update wrote
  NdxIndex::afterUndo();
}

int TableIndex::readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) {
  // Pages read or written under the header-page lock are what the file holds: no read needed.
  if (count == kPageSize && byteOffset % kPageSize == 0 && updateLockHeld()) {
    if (const HeldPage* page = heldPage(byteOffset)) {
      std::memcpy(buffer, page->bytes.data(), kPageSize);
      return 0;
    }
  }
  return NdxIndex::readBeforeImage(byteOffset, buffer, count);
}

void TableIndex::buildProgress(int32_t count) {
  if (count == 1) ++buildPass;
  table.reportProgress(2, count, buildPass);
}

int TableIndex::lock(int64_t offset, int64_t length) {
  bool heldBefore = locked;
  int result = NdxIndex::lock(offset, length);
  if (result == platform::kDosLockViolation && !heldBefore) pauseAfterRefusedLock();
  if (result == 0 && !heldBefore) heldPages_.clear();  // pages read before the lock may be stale
  return result;
}

int TableIndex::unlock() {
  heldPages_.clear();
  return NdxIndex::unlock();
}

TableIndex::HeldPage* TableIndex::heldPage(int64_t offset) {
  for (HeldPage& page : heldPages_) {
    if (page.offset == offset) return &page;
  }
  return nullptr;
}

void TableIndex::holdPage(int64_t offset, const void* bytes) {
  HeldPage* page = heldPage(offset);
  if (page == nullptr) {
    if (heldPages_.size() >= kMaxHeldPages) return;
    page = &heldPages_.emplace_back();
    page->offset = offset;
  }
  std::memcpy(page->bytes.data(), bytes, kPageSize);
}

void TableIndex::readBlock(int64_t offset, void* buffer, int64_t count) {
  bool wholePage = count == kPageSize && offset >= 0 && offset % kPageSize == 0;
  if (!wholePage || !updateLockHeld()) {
    NdxIndex::readBlock(offset, buffer, count);
    return;
  }
  if (const HeldPage* page = heldPage(offset)) {
    std::memcpy(buffer, page->bytes.data(), kPageSize);
    lastError = 0;
    transferred = kPageSize;
    position = offset + kPageSize;
    ++pagesReadAgain;
    return;
  }
  NdxIndex::readBlock(offset, buffer, count);
  if (lastError == 0 && transferred == kPageSize) holdPage(offset, buffer);
}

void TableIndex::writeBlock(int64_t offset, const void* buffer, int64_t count) {
  int64_t at = offset == -1 ? position : offset;
  NdxIndex::writeBlock(offset, buffer, count);
  if (heldPages_.empty() && !updateLockHeld()) return;
  if (count == kPageSize && at % kPageSize == 0 && lastError == 0 && updateLockHeld()) {
    holdPage(at, buffer);
  } else {
    heldPages_.clear();  // a write of several pages (a build): nothing is kept
  }
}

void TableIndex::truncate(int64_t offset) {
  heldPages_.clear();
  reservedEnd_ = 0;  // cutting the file gives the room set aside past its end back
  if (!(rebuilding_ && shared && locked)) {
    NdxIndex::truncate(offset);
    return;
  }
  if (offset == -1) offset = position;
  lastError = file_.truncate(static_cast<uint64_t>(offset));
  if (lastError != 0) error(lastError, kInfoTruncate);
}

bool TableIndex::beginRebuild() {
  if (!usable()) return false;
  if (!lockHeaderPage()) return false;
  rebuilding_ = true;
  return true;
}

void TableIndex::endRebuild() {
  rebuilding_ = false;
  if (locked) unlock();
}

std::string TableIndex::builtKey(const std::string& keyText) const {
  if (!numericKeys()) {
    std::string key = keyText.substr(0, static_cast<size_t>(keyLength()));
    key.resize(static_cast<size_t>(keyLength()), ' ');
    return key;
  }
  std::string text = keyType() == 'D' ? std::to_string(textToDay(keyText)) : keyText;
  uint8_t bytes[kNumericKeyBytes];
  encodeNumber(text, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kNumericKeyBytes);
}

int TableIndex::sortTextWidth() const {
  if (!numericKeys()) return keyLength();
  if (keyType() == 'D') return 8;
  return kOrderPrefix + kCanonicalNumberWidth;
}

std::string TableIndex::sortText(const std::string& keyText) const {
  if (!numericKeys()) return builtKey(keyText);
  if (keyType() == 'D') {
    DayNumber day = textToDay(keyText);
    return day < 0 ? std::string(8, ' ') : dayToStored(day);
  }
  uint8_t bytes[kNumericKeyBytes];
  encodeNumber(keyText, bytes);
  uint64_t order = valueOrder(bytes);
  std::string text(kOrderPrefix, ' ');
  for (int i = kOrderPrefix - 1; i >= 0; --i, order >>= 4) text[static_cast<size_t>(i)] = kOrderLetters[order & 15];
  return text + canonicalNumber(bytes);
}

}  // namespace dbf
