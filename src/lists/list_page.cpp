// One page of a paged list: sorted insertion, spilling to and loading from the spill file, and the
// page's side of the merge (its candidate entry and a small read buffer over its spilled entries).
//
// A spilled page keeps `storedCount` and its offset; during a merge it reads its entries through
// `readBuffer` a few at a time, from the entry at `cursor` on, and `headEntry` holds the next one.
#include <algorithm>
#include <cstring>

#include "lists/list_entry.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"

namespace dbf {

ListPage::ListPage(PagedList* owner)
    : SortedCollectionOf(owner->lastSlot() + 1, 64), owner(owner) {}

ListPage::~ListPage() {
  try {
    // A page of a spill file already released (at exit) has nothing to give back.
    if (spillFile() != nullptr && spillOffset != -1 && spillGeneration == dbf::spillGeneration()) {
      spillFile()->freePage(spillOffset);
    }
  } catch (...) {
  }
}

int ListPage::compare(const uint8_t* a, const uint8_t* b) {
  if (a == nullptr || b == nullptr) {
    if (a == b) return 0;
    return a == nullptr ? -1 : 1;
  }
  // A length byte is never trusted beyond the entry's room.
  int width = owner->itemWidth();
  int la = std::min<int>(a[4], width);
  int lb = std::min<int>(b[4], width);
  int c = std::memcmp(a + kEntryHeader, b + kEntryHeader, static_cast<size_t>(std::min(la, lb)));
  if (c != 0) {
    c = c < 0 ? -1 : 1;
  } else if (la != lb) {
    c = la < lb ? -1 : 1;
  } else {
    int32_t tb = entry::tagOf(b);
    if (tb == kAnyTag) return 0;
    int32_t ta = entry::tagOf(a);
    c = ta < tb ? -1 : (ta > tb ? 1 : 0);
  }
  return owner->sortMode == kSortDescending ? -c : c;
}

bool ListPage::insert(uint8_t* newEntry) {
  int index = 0;
  search(newEntry, index);
  appendEntry(index, newEntry);
  return true;
}

void ListPage::appendEntry(int index, uint8_t* newEntry) {
  if (!atInsert(index, newEntry)) {
    delete[] newEntry;
    return;
  }
  storedCount = count();
  checkFull();
}

void ListPage::checkFull() {
  if (count() <= owner->lastSlot()) return;
  ListPage* fresh = owner->newPage();
  if (!owner->atInsert(owner->currentPage_ + 1, fresh)) {
    delete fresh;
    return;
  }
  owner->currentPage_ += 1;
  spillPage();
}

void ListPage::freeEntries() { freeAll(); }

void ListPage::spillPage() {
  SortSpill& spill = ensureSpillFile();
  const int entrySize = owner->entrySize();
  if (spillOffset == -1 || spillGeneration != dbf::spillGeneration()) {
    spillOffset = spill.allocPage();
    spillGeneration = dbf::spillGeneration();
  }
  inMemory = false;
  // A page never holds more than fits in its 16384 bytes; a page kept over-full because the list could
  // not take another page writes what fits.
  storedCount = std::min(count(), owner->lastSlot() + 1);
  if (!headEntry) headEntry = std::make_unique<uint8_t[]>(static_cast<size_t>(entrySize));
  if (count() > 0) std::memcpy(headEntry.get(), itemAt(0), static_cast<size_t>(entrySize));
  uint8_t* buffer = spill.spillBuffer();
  size_t used = static_cast<size_t>(storedCount) * static_cast<size_t>(entrySize);
  for (int i = 0; i < storedCount; ++i) {
    std::memcpy(buffer + static_cast<size_t>(i) * entrySize, itemAt(i), static_cast<size_t>(entrySize));
  }
  std::memset(buffer + used, 0, kSpillPageSize - used);
  spill.writeBlock(spillOffset, buffer, kSpillPageSize);
  freeEntries();
  setLimit(0);
}

void ListPage::loadPage() {
  inMemory = true;
  if (spillOffset == -1) return;
  SortSpill& spill = ensureSpillFile();
  const int entrySize = owner->entrySize();
  uint8_t* buffer = spill.spillBuffer();
  spill.readBlock(spillOffset, buffer, kSpillPageSize);
  int stored = std::clamp(storedCount, 0, owner->lastSlot() + 1);
  for (int i = 0; i < stored; ++i) {
    auto e = std::make_unique<uint8_t[]>(static_cast<size_t>(entrySize));
    std::memcpy(e.get(), buffer + static_cast<size_t>(i) * entrySize, static_cast<size_t>(entrySize));
    if (!atInsert(count(), e.get())) break;
    e.release();
  }
}

const uint8_t* ListPage::candidate() {
  if (cursor >= storedCount) return nullptr;
  if (inMemory) return cursor < count() ? itemAt(cursor) : nullptr;
  return headEntry.get();
}

void ListPage::openReader(int size, int items, int entrySize) {
  bufEntrySize = entrySize;
  bufItems = std::max(items, 1);  // a buffer holds at least one entry, however short memory is
  bufSize = std::max(size, entrySize);
  bufIndex = 0;
  readBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(bufSize));
  if (!headEntry) headEntry = std::make_unique<uint8_t[]>(static_cast<size_t>(entrySize));
  int k = std::min(storedCount - cursor, bufItems);
  if (k <= 0) return;
  ensureSpillFile().readBlock(spillOffset + static_cast<int64_t>(cursor) * entrySize, readBuffer.get(),
                              static_cast<int64_t>(k) * entrySize);
  std::memcpy(headEntry.get(), readBuffer.get(), static_cast<size_t>(entrySize));
}

void ListPage::advance() {
  cursor += 1;
  if (inMemory) return;
  if (!readBuffer) {
    // Spilled after the merge buffers were opened: read on from the cursor.
    openReader(owner->mergeBufSize(), owner->mergeBufItems(), owner->entrySize());
    return;
  }
  bufIndex += 1;
  if (bufIndex >= bufItems) {
    bufIndex = 0;
    int k = std::min(storedCount - cursor, bufItems);
    if (k > 0) {
      ensureSpillFile().readBlock(spillOffset + static_cast<int64_t>(cursor) * bufEntrySize, readBuffer.get(),
                                  static_cast<int64_t>(k) * bufEntrySize);
    }
  }
  if (cursor < storedCount) {
    std::memcpy(headEntry.get(), readBuffer.get() + static_cast<size_t>(bufIndex) * bufEntrySize,
                static_cast<size_t>(bufEntrySize));
  }
}

}  // namespace dbf
