// Paged lists: any number of small fixed-width items (a 32-bit tag and a text of at most `itemWidth`
// bytes) held in pages of 16384 bytes, of which only one per list is in memory; a page that fills up
// goes to the shared spill file (lists/sort_spill.h) and a new one is started. Items are kept in
// insertion order or sorted within each page; getItem reads by position (page order), and nextSorted
// merges the sorted pages into one ordered stream, so a list is also an external sort.
//
// Entry layout, the same in memory, in the spill file and in every answer:
//   offset 0, 4 bytes: tag, signed, little-endian
//   offset 4, 1 byte:  text length
//   offset 5, itemWidth bytes: text (bytes beyond the length are zero here, undefined in general)
// A page holds lastSlot + 1 = 16384 / entrySize entries (1260 for width 8, 963 for width 12) and is
// always written as a whole page, its entries packed from byte 0.
//
// Ownership: a PagedList owns its pages (ListPage), a page owns its entries and merge buffers; pages of
// a disposed list go back to the spill file's free chain. The entry answered by getItem or nextSorted
// lives in one process-wide buffer and stays valid until the next getItem or nextSorted on any list.
// A list is filled first and read afterwards; a merge runs once (nextSorted until it answers null, then
// releaseMergeBuffers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collection.h"

namespace dbf {

class PagedList;

constexpr int kMaxItemWidth = 255;
constexpr int kEntryHeader = 5;
constexpr int kMaxEntrySize = kMaxItemWidth + kEntryHeader;
constexpr int kInfoMergeBuffers = 5211;

enum SortMode : uint8_t {
  kSortAscending = 0,
  kSortDescending = 1,
  kInsertionOrder = 2,
};

// Move codes accepted by getItem.
enum ListMove : int32_t {
  kListNext = -1,
  kListPrevious = -2,
  kListFirst = -3,
  kListLast = -4,
};

// A tag that matches every tag when it is the second operand of a comparison.
constexpr int32_t kAnyTag = -2;

// An entry as reads answer it.
class ListEntry {
 public:
  int32_t tag() const;
  int length() const { return bytes_[4]; }
  std::string text() const;
  const uint8_t* bytes() const { return bytes_; }
  uint8_t* bytes() { return bytes_; }

 private:
  uint8_t bytes_[kMaxEntrySize] = {};
};

// One page of a list: a sorted collection of entry pointers (each entrySize bytes), in memory or
// spilled. While spilled, `headEntry` holds its next undelivered entry for the merge.
class ListPage : public SortedCollectionOf<uint8_t, uint8_t, std::default_delete<uint8_t[]>> {
 public:
  explicit ListPage(PagedList* owner);
  // Gives the page's spill slot back to the free chain.
  ~ListPage() override;

  // Entries compare by text (bytes unsigned, a prefix first), then by tag (signed); a second operand
  // tagged kAnyTag matches any tag. Descending lists swap the answer.
  int compare(const uint8_t* a, const uint8_t* b) override;
  // Sorted insert; equal entries are all kept.
  bool insert(uint8_t* entry) override;

  virtual void appendEntry(int index, uint8_t* entry);
  virtual void checkFull();
  virtual void freeEntries();
  virtual void loadPage();
  virtual void spillPage();
  virtual void advance();
  virtual void openReader(int size, int items, int entrySize);

  // The entry the merge would deliver next from this page, or null when it has none left.
  const uint8_t* candidate();

  PagedList* owner;
  int storedCount = -1;  // entries of the page, kept while it is spilled
  int cursor = 0;        // entries already delivered by the merge
  bool inMemory = true;
  std::unique_ptr<uint8_t[]> headEntry;
  int64_t spillOffset = -1;
  uint32_t spillGeneration = 0;  // the spill file the offset belongs to
  std::unique_ptr<uint8_t[]> readBuffer;
  int bufItems = 0;
  int bufIndex = 0;
  int bufSize = 0;
  int bufEntrySize = 0;
};

class PagedList : public CollectionOf<ListPage> {
 public:
  // itemWidth 0..255 (a wider value counts as 255). Creates the spill file when there is none yet.
  PagedList(int itemWidth, uint8_t sortMode);
  // A list of the same width and sort mode as `other`.
  static std::unique_ptr<PagedList> initLike(const PagedList& other);

  // Start-up routine of the paged-list layer: installs the exit hook that closes and erases the spill
  // file. Runs once; later calls do nothing.
  static void initLayer();

  virtual void releaseMergeBuffers();
  // Adds an item; a text longer than itemWidth keeps its first itemWidth bytes.
  virtual void add(int32_t tag, const std::string& text);
  virtual ListPage* newPage();
  // Item n (1..itemCount) or a move code (ListMove); null outside the list, with atStart or atEnd set.
  virtual const ListEntry* getItem(int32_t n);
  // The next entry of the merged order of all pages (equal entries: the earlier page first), or null.
  virtual const ListEntry* nextSorted();

  uint8_t sortMode;  // callers may change it between adds
  int entrySize() const { return entrySize_; }
  int itemWidth() const { return itemWidth_; }
  int lastSlot() const { return lastSlot_; }
  int mergeBufSize() const { return mergeBufSize_; }
  int mergeBufItems() const { return mergeBufItems_; }
  int currentPage() const { return currentPage_; }
  int32_t readPosition() const { return readPosition_; }
  int32_t itemCount() const { return itemCount_; }
  bool atStart() const { return atStart_; }
  bool atEnd() const { return atEnd_; }

 private:
  friend class ListPage;

  bool headBefore(int pageA, int pageB);
  const ListEntry* deliver(int page);
  int scanForBest();

  int entrySize_;
  int itemWidth_;
  int lastSlot_;
  int mergeBufSize_ = 0;
  int mergeBufItems_ = 0;
  int currentPage_ = 0;
  int32_t readPosition_ = 0;
  int32_t itemCount_ = 0;
  bool atStart_ = false;
  bool atEnd_ = false;

  // Merge state: a heap of the pages that still have entries, ordered by their candidates.
  std::vector<int> heap_;
  bool heapReady_ = false;
  bool anyTagAdded_ = false;  // entries tagged kAnyTag make the comparison no order: merge by scanning
};

}  // namespace dbf
