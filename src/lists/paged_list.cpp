// The paged list: adding into the current page, reading by position, and the sorted merge.
//
// The merge keeps the pages that still have entries in a binary heap ordered by their candidate
// entries, ties going to the earlier page, so each delivered entry costs O(log pages) comparisons and
// the order is exactly that of scanning the pages in list order and keeping the first of the smallest.
// Entries tagged kAnyTag make the comparison no consistent order (such a tag equals every tag on one
// side only); a list holding one is merged by that scan itself.
#include "lists/paged_list.h"

#include <algorithm>
#include <cstring>

#include "base/exit_hooks.h"
#include "lists/list_entry.h"
#include "lists/sort_spill.h"
#include "platform/heap.h"

namespace dbf {

namespace {

ListEntry gItemCopy;  // the entry every read answers

constexpr int64_t kMergeReserve = 32768;
constexpr int kLargestMergeBuffer = 2048;
constexpr int kTooSmallMergeBuffer = 128;

}  // namespace

int32_t ListEntry::tag() const { return entry::tagOf(bytes_); }

std::string ListEntry::text() const {
  return std::string(reinterpret_cast<const char*>(bytes_ + kEntryHeader), bytes_[4]);
}

PagedList::PagedList(int itemWidth, uint8_t mode) : CollectionOf(64, 32), sortMode(mode) {
  ensureSpillFile();
  itemWidth_ = std::clamp(itemWidth, 0, kMaxItemWidth);
  entrySize_ = itemWidth_ + kEntryHeader;
  lastSlot_ = kSpillPageSize / entrySize_ - 1;
  insert(newPage());
}

std::unique_ptr<PagedList> PagedList::initLike(const PagedList& other) {
  return std::make_unique<PagedList>(other.itemWidth(), other.sortMode);
}

void PagedList::initLayer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  installExitHook([] { releaseSpillFile(); });
}

ListPage* PagedList::newPage() { return new ListPage(this); }

void PagedList::add(int32_t tag, const std::string& text) {
  auto e = std::make_unique<uint8_t[]>(static_cast<size_t>(entrySize_));
  entry::setTag(e.get(), tag);
  size_t length = std::min(text.size(), static_cast<size_t>(itemWidth_));
  e[4] = static_cast<uint8_t>(length);
  std::memcpy(e.get() + kEntryHeader, text.data(), length);
  if (tag == kAnyTag) anyTagAdded_ = true;
  ListPage* page = at(currentPage_);
  if (page == nullptr) return;
  if (sortMode == kInsertionOrder) {
    page->appendEntry(page->count(), e.release());
  } else {
    page->insert(e.release());
  }
  itemCount_ += 1;
}

const ListEntry* PagedList::getItem(int32_t n) {
  atStart_ = false;
  atEnd_ = false;
  if (itemCount_ == 0) return nullptr;
  if (readPosition_ == 0) {
    if (n == kListNext) n = kListFirst;
    if (n == kListPrevious) n = kListLast;
  }
  switch (n) {
    case kListFirst: readPosition_ = 1; break;
    case kListLast: readPosition_ = itemCount_; break;
    case kListNext: readPosition_ += 1; break;
    case kListPrevious: readPosition_ -= 1; break;
    default: readPosition_ = n; break;
  }
  if (readPosition_ < 1) {
    atStart_ = true;
    return nullptr;
  }
  if (readPosition_ > itemCount_) {
    atEnd_ = true;
    return nullptr;
  }
  const int perPage = lastSlot_ + 1;
  int p = (readPosition_ - 1) / perPage;
  int s = (readPosition_ - 1) % perPage;
  if (p != currentPage_) {
    ListPage* from = at(currentPage_);
    ListPage* to = at(p);
    if (from == nullptr || to == nullptr) return nullptr;
    from->spillPage();
    to->loadPage();
    currentPage_ = p;
  }
  ListPage* page = at(p);
  if (page == nullptr || s >= page->count()) return nullptr;
  std::memcpy(gItemCopy.bytes(), page->begin()[s], static_cast<size_t>(entrySize_));
  return &gItemCopy;
}

bool PagedList::headBefore(int pageA, int pageB) {
  ListPage* a = itemAt(pageA);
  int c = a->compare(a->candidate(), itemAt(pageB)->candidate());
  return c < 0 || (c == 0 && pageA < pageB);
}

const ListEntry* PagedList::deliver(int page) {
  ListPage* p = itemAt(page);
  std::memcpy(gItemCopy.bytes(), p->candidate(), static_cast<size_t>(entrySize_));
  p->advance();
  return &gItemCopy;
}

int PagedList::scanForBest() {
  int best = -1;
  for (int i = 0; i < count(); ++i) {
    const uint8_t* c = itemAt(i)->candidate();
    if (c == nullptr) continue;
    if (best < 0 || itemAt(i)->compare(itemAt(best)->candidate(), c) > 0) best = i;
  }
  return best;
}

const ListEntry* PagedList::nextSorted() {
  if (itemCount_ == 0) return nullptr;
  if (mergeBufSize_ == 0) {
    int64_t share = (platform::freeMemory() - kMergeReserve) / std::max(count(), 1);
    int size = kLargestMergeBuffer;
    while (size > share && size > kTooSmallMergeBuffer) size /= 2;
    if (size == kTooSmallMergeBuffer) error(kErrNotEnoughMemory, kInfoMergeBuffers);
    mergeBufSize_ = size;
    mergeBufItems_ = size / entrySize_;
    if (count() > 1) {
      for (ListPage* page : *this) {
        if (!page->inMemory) page->openReader(size, mergeBufItems_, entrySize_);
      }
    }
    heapReady_ = false;
  }
  if (anyTagAdded_) {
    int best = scanForBest();
    return best < 0 ? nullptr : deliver(best);
  }
  auto after = [this](int a, int b) { return headBefore(b, a); };
  if (!heapReady_) {
    heap_.clear();
    for (int i = 0; i < count(); ++i) {
      if (itemAt(i)->candidate() != nullptr) heap_.push_back(i);
    }
    std::make_heap(heap_.begin(), heap_.end(), after);
    heapReady_ = true;
  }
  if (heap_.empty()) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), after);
  int page = heap_.back();
  const ListEntry* answer = deliver(page);
  if (itemAt(page)->candidate() != nullptr) {
    std::push_heap(heap_.begin(), heap_.end(), after);
  } else {
    heap_.pop_back();
  }
  return answer;
}

void PagedList::releaseMergeBuffers() {
  if (mergeBufSize_ == 0) return;
  for (ListPage* page : *this) page->readBuffer.reset();
  mergeBufSize_ = 0;
  heapReady_ = false;
}

}  // namespace dbf
