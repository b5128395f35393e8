// Collections: growable arrays of owned item pointers, the container behind every variable-length list
// of the engine (memo lines, browse rows, index node paths, paged-list pages and their entries).
//
// CollectionOf<T> holds `count` item pointers in an array of `limit` slots. The array grows by `delta`
// slots when an insertion finds it full (never by doubling) and never beyond 16380 slots. A collection
// built with a larger maximum (the lines of a memo, which may run to hundreds of thousands) may grow up
// to it, and grows by at least half its size at a time, so filling it costs a few copies of the array
// rather than one per `delta` items. A bad index is reported through the virtual error(213, 0); when a
// descendant's error returns, `at` answers null and every other operation leaves the collection
// unchanged.
//
// Ownership: the collection owns its items. Inserting a pointer hands the item over (when the insertion
// is refused the caller keeps it); `freeItem` releases an item through `Deleter`, and the destructor
// releases every item still held. `atDelete`, `remove` and `atPut` only drop or replace pointers: the
// item taken out goes back to the caller. C++ calls no override from a base destructor, so a descendant
// that replaces freeItem calls freeAll() in its own destructor.
//
// SortedCollectionOf keeps its items in key order with a binary search; StringItemCollection holds
// (tag byte, short text) items; BlockCollection holds raw byte blocks of one size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "base/base_object.h"

namespace dbf {

constexpr int kMaxCollectionSize = 16380;
constexpr int kInfoCollectionIndex = 0;

template <class T, class Deleter = std::default_delete<T>>
class CollectionOf : public BaseObject {
 public:
  CollectionOf(int limit, int delta, int maxSize = kMaxCollectionSize)
      : delta_(delta), maxSize_(maxSize > 0 ? maxSize : 0) {
    CollectionOf::setLimit(limit);
  }
  ~CollectionOf() override { freeAll(); }
  CollectionOf(const CollectionOf&) = delete;
  CollectionOf& operator=(const CollectionOf&) = delete;

  int count() const { return count_; }
  int limit() const { return limit_; }
  int delta() const { return delta_; }
  int maxSize() const { return maxSize_; }

  // The item at index; error(213, 0) and null when index is not in 0..count-1.
  T* at(int index) {
    if (index < 0 || index >= count_) {
      error(kErrCollectionIndex, kInfoCollectionIndex);
      return nullptr;
    }
    return items_[index];
  }

  // Removes the slot; later items move down one place. The item is not released.
  void atDelete(int index) {
    if (index < 0 || index >= count_) {
      error(kErrCollectionIndex, kInfoCollectionIndex);
      return;
    }
    std::memmove(&items_[index], &items_[index + 1], sizeof(T*) * static_cast<size_t>(count_ - index - 1));
    --count_;
  }

  // Inserts at index (0..count), growing the array by `delta` when it is full. True when stored; an index
  // out of range, or a full collection that cannot grow, reports error(213, 0) and stores nothing.
  bool atInsert(int index, T* item) {
    if (index < 0 || index > count_) {
      error(kErrCollectionIndex, kInfoCollectionIndex);
      return false;
    }
    if (count_ == limit_) setLimit(limit_ + growthStep());
    if (count_ == limit_) {
      error(kErrCollectionIndex, kInfoCollectionIndex);
      return false;
    }
    std::memmove(&items_[index + 1], &items_[index], sizeof(T*) * static_cast<size_t>(count_ - index));
    items_[index] = item;
    ++count_;
    return true;
  }

  // Replaces the pointer at index (0..count-1); the old item is not released.
  void atPut(int index, T* item) {
    if (index < 0 || index >= count_) {
      error(kErrCollectionIndex, kInfoCollectionIndex);
      return;
    }
    items_[index] = item;
  }

  // Takes the item out without releasing it (error 213 when it is not held).
  void remove(T* item) { atDelete(indexOf(item)); }

  // Takes the item out and releases it.
  void free(T* item) {
    remove(item);
    freeItem(item);
  }

  // Releases every item; the array stays allocated.
  void freeAll() {
    for (int i = 0; i < count_; ++i) freeItem(items_[i]);
    count_ = 0;
  }

  // Releases one item (null is passed over).
  virtual void freeItem(T* item) {
    if (item != nullptr) Deleter()(item);
  }

  // The first index holding this very pointer, or -1.
  virtual int indexOf(const T* item) {
    for (int i = 0; i < count_; ++i) {
      if (items_[i] == item) return i;
    }
    return -1;
  }

  // Appends at the end.
  virtual bool insert(T* item) { return atInsert(count_, item); }

  // Resizes the array to newLimit slots, at least `count` and at most the maximum (16380 unless the
  // collection was built with another); items are kept.
  virtual void setLimit(int newLimit) {
    if (newLimit < count_) newLimit = count_;
    if (newLimit > maxSize_) newLimit = maxSize_;
    if (newLimit < 0) newLimit = 0;
    if (newLimit == limit_) return;
    std::unique_ptr<T*[]> fresh;
    if (newLimit > 0) {
      fresh.reset(new T*[static_cast<size_t>(newLimit)]);
      if (count_ > 0 && items_) std::memcpy(fresh.get(), items_.get(), sizeof(T*) * static_cast<size_t>(count_));
    }
    items_ = std::move(fresh);
    limit_ = newLimit;
  }

  // Range-for over the item pointers.
  T* const* begin() const { return items_.get(); }
  T* const* end() const { return items_.get() + count_; }

 protected:
  // Direct slot access for descendants that have checked the index.
  T* itemAt(int index) const { return items_[index]; }

 private:
  int growthStep() const {
    if (maxSize_ <= kMaxCollectionSize) return delta_;
    return std::min(std::max(delta_, limit_ / 2), maxSize_ - limit_);
  }

  std::unique_ptr<T*[]> items_;  // null while limit is 0
  int count_ = 0;
  int limit_ = 0;
  int delta_ = 0;
  int maxSize_ = kMaxCollectionSize;
};

// A collection kept in key order. Descendants supply compare(); keyOf() answers the item itself unless
// replaced. There is no generic ordered insert: each sorted collection builds its own on search().
template <class T, class Key = T, class Deleter = std::default_delete<T>>
class SortedCollectionOf : public CollectionOf<T, Deleter> {
 public:
  using Base = CollectionOf<T, Deleter>;
  SortedCollectionOf(int limit, int delta) : Base(limit, delta) {}

  // Equal keys may coexist.
  bool duplicates = false;

  // Negative when key1 sorts before key2, 0 when equal, positive after.
  virtual int compare(const Key* key1, const Key* key2) = 0;

  virtual const Key* keyOf(const T* item) {
    if constexpr (std::is_convertible_v<const T*, const Key*>) {
      return item;
    } else {
      return nullptr;  // a collection whose keys are not its items replaces keyOf
    }
  }

  // Binary search. `index` receives the first position whose key is not below `key`; where equal keys
  // exist it is the first of them with `duplicates`, and the one the halving met without. True when an
  // equal key was found.
  virtual bool search(const Key* key, int& index) {
    int lo = 0;
    int hi = this->count() - 1;
    bool found = false;
    while (lo <= hi) {
      int mid = static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) / 2);
      int c = compare(keyOf(this->itemAt(mid)), key);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          if (!duplicates) lo = mid;
        }
      }
    }
    index = lo;
    return found;
  }

  // The index of an item found by its key; with `duplicates`, the equal key holding this very pointer.
  int indexOf(const T* item) override {
    int i = 0;
    if (!search(keyOf(item), i)) return -1;
    if (duplicates) {
      while (i < this->count() && this->itemAt(i) != item) ++i;
    }
    return i < this->count() ? i : -1;
  }
};

// Items are engine objects, released by deleting them.
using Collection = CollectionOf<BaseObject>;
using SortedCollection = SortedCollectionOf<BaseObject>;

// An item of a StringItemCollection: a tag byte for the owner's use and a text of at most 255 bytes.
struct StringItem {
  uint8_t tag = 0;
  std::string text;
};

class StringItemCollection : public CollectionOf<StringItem> {
 public:
  StringItemCollection(int limit, int delta, int maxSize = kMaxCollectionSize)
      : CollectionOf(limit, delta, maxSize) {}

  // Sum over all items of text length + 2: the bytes the items take as (tag, length, text) records.
  virtual int32_t totalSize();
  // New item (text cut to 255 bytes) appended through insert().
  virtual bool insertText(uint8_t tag, const std::string& text);
  // New item inserted at index.
  virtual bool atInsertText(uint8_t tag, const std::string& text, int index);
};

// Items are byte blocks of `blockSize` bytes, made by newBlock().
class BlockCollection : public CollectionOf<uint8_t, std::default_delete<uint8_t[]>> {
 public:
  BlockCollection(int limit, int delta, int blockSize = 0) : CollectionOf(limit, delta), blockSize(blockSize) {}

  // A zero-filled block of blockSize bytes, for the caller to fill and insert.
  uint8_t* newBlock() const;

  int blockSize;
};

}  // namespace dbf
