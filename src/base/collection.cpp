// String-item and block collections: only how their items are made and measured differs from the base.
#include "base/collection.h"

namespace dbf {

namespace {

// The cut keeps every length within one byte, as the (tag, length, text) record needs: a 300-byte
// text keeps its first 255.
std::unique_ptr<StringItem> makeStringItem(uint8_t tag, const std::string& text) {
  return std::make_unique<StringItem>(StringItem{tag, text.size() > 255 ? text.substr(0, 255) : text});
}

}  // namespace

int32_t StringItemCollection::totalSize() {
  int32_t total = 0;
  for (StringItem* item : *this) {
    // Null slots add nothing; items "abc" and "" give 5 + 2 = 7.
    if (item != nullptr) total += static_cast<int32_t>(item->text.size()) + 2;
  }
  return total;
}

bool StringItemCollection::insertText(uint8_t tag, const std::string& text) {
  std::unique_ptr<StringItem> item = makeStringItem(tag, text);
  if (!insert(item.get())) return false;
  // Released only once stored: a refused or throwing insert leaves the item to the unique_ptr,
  // which deletes it.
  item.release();
  return true;
}

bool StringItemCollection::atInsertText(uint8_t tag, const std::string& text, int index) {
  std::unique_ptr<StringItem> item = makeStringItem(tag, text);
  if (!atInsert(index, item.get())) return false;
  item.release();
  return true;
}

uint8_t* BlockCollection::newBlock() const {
  // A negative blockSize counts as 0; even then the result is non-null and needs delete[].
  return new uint8_t[static_cast<size_t>(blockSize > 0 ? blockSize : 0)]();
}

}  // namespace dbf
