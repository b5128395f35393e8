// NdxIndex: emptying the file and building the tree bottom-up from a sorted list.
//
// resetIndex leaves two pages: the header (root 1, next free 2) and page 1, an empty root leaf.
//
// buildIndex reads (record number, key text) items in key order from the merge of a paged list and fills
// leaves to the maximum, one after the other from page 1; each finished node hands the text of its last
// (highest) item and its page number to a list for the level above, which is built the same way with
// (child page, key) entries, maximum keys + 1 to a node (the last one the trailing entry). A level that
// fits into one node is the root.
//
// Every interior node holds at least one key: a node with a trailing entry alone is a dead end for
// readers that walk keyed entries only. Filling interior nodes to the maximum would leave the last node
// of a level with a single entry whenever the level's item count is one more than a multiple of the
// node size; the last two nodes of such a level share their entries instead (the first of the two takes
// the larger half). Leaves are filled to the maximum; the last leaf holds at least one key anyway.
//
// Pages are written strictly in ascending order, 16384 bytes at a time, and every page exactly once; no
// search or split happens.
//
// Character items are taken as their key-length bytes (a shorter text is blank-padded); numeric items are
// decimal texts encoded as doubles (a date item is turned into its day number first when the file keeps
// dates as doubles). A text that does not convert gives the value of the characters understood; a build
// reports no conversion error. The list orders items by their text, so numeric texts must sort like their
// values (right-aligned, not negative).
#include <algorithm>
#include <cstring>

#include "base/runtime_error.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "lists/paged_list.h"
#include "util/dates.h"

namespace dbf {

using namespace ndx;

void SortListDeleter::operator()(PagedList* list) const { delete list; }

void NdxIndex::resetIndex() {
  if (!usable_) return;
  flush();
  clearPath();
  currentKey.clear();
  currentRecNo = 0;
  readIndexHeader();
  put32(&header_[kRootOffset], 1);
  put32(&header_[kNextFreeOffset], 2);
  writeBlock(0, header_.data(), kPageSize);
  atBof = atEof = false;
  std::array<uint8_t, kPageSize> emptyLeaf{};
  writeBlock(-1, emptyLeaf.data(), kPageSize);
  truncate(-1);
  knownPages_ = 2;
  reservedEnd_ = 0;  // cutting the file gave the room set aside past its end back
}

void NdxIndex::createSortList(int textLength, uint8_t mode) { sortList.reset(new PagedList(textLength, mode)); }

void NdxIndex::flushBuildBuffer() {
  if (buildFill_ > 0) writeBlock(-1, buildBuffer_.data(), buildFill_);
  buildFill_ = 0;
}

void NdxIndex::finishBuildNode(std::vector<uint8_t>& image, bool leaf, int& entries, int32_t& pageNo,
                               PagedList& nextLevel, const std::string& text) {
  put16(image.data(), static_cast<int16_t>(leaf ? entries : entries - 1));
  std::memcpy(buildBuffer_.data() + buildFill_, image.data(), kPageSize);
  buildFill_ += kPageSize;
  if (buildFill_ == kBuildBufferSize) flushBuildBuffer();
  std::fill(image.begin(), image.end(), 0);
  nextLevel.add(pageNo, text);
  entries = 0;
  ++pageNo;
}

void NdxIndex::buildIndex(PagedList* source, bool leafLevel) {
  if (!usable_ || source == nullptr) return;
  int perNode = maxKeys_;
  int32_t pageNo = 1;
  if (leafLevel) {
    buildBuffer_.assign(kBuildBufferSize, 0);
    readBlock(0, buildBuffer_.data(), kPageSize);  // leaves the file position at page 1
    position = kPageSize;
  } else {
    ++perNode;
    pageNo = pageCount();
  }
  buildFill_ = 0;
  std::unique_ptr<PagedList> nextLevel = PagedList::initLike(*source);
  std::vector<uint8_t> image(kNodeBufferSize, 0);
  int entries = 0;
  int32_t count = 0;
  // Above the leaves, a level whose last node would hold only its trailing entry ends with two nodes
  // that share the last perNode + 1 items: the node starting at item shareFrom is cut short.
  const int32_t items = source->itemCount();
  int32_t shareFrom = -1;
  if (!leafLevel && items > perNode && items % perNode == 1) shareFrom = items - perNode - 1;
  int nodeSize = perNode;
  std::string lastText;
  for (const ListEntry* item = source->nextSorted(); item != nullptr; item = source->nextSorted()) {
    if (entries == 0) nodeSize = count == shareFrom ? perNode + 1 - (perNode + 1) / 2 : perNode;
    lastText = item->text();
    uint8_t* entry = image.data() + kEntriesOffset + entries * entrySize_;
    if (numericKeys_) {
      std::string text = lastText.substr(0, kMaxKeyLength);
      if (keyType_ == 'D') text = std::to_string(textToDay(text));
      encodeNumber(text, entry + kEntryKeyOffset);
    } else {
      std::string key = lastText.substr(0, static_cast<size_t>(keyLength_));
      key.resize(static_cast<size_t>(keyLength_), ' ');
      std::memcpy(entry + kEntryKeyOffset, key.data(), key.size());
    }
    put32(entry + kEntryChildOffset, leafLevel ? 0 : item->tag());
    put32(entry + kEntryRecordOffset, leafLevel ? item->tag() : 0);
    ++entries;
    ++count;
    buildProgress(count);
    if (entries == nodeSize) finishBuildNode(image, leafLevel, entries, pageNo, *nextLevel, lastText);
  }
  if (entries > 0) finishBuildNode(image, leafLevel, entries, pageNo, *nextLevel, lastText);
  source->releaseMergeBuffers();
  flushBuildBuffer();
  if (count > perNode) buildIndex(nextLevel.get(), false);
  nextLevel.reset();
  if (leafLevel) {
    buildBuffer_.clear();
    buildBuffer_.shrink_to_fit();
    sortList.reset();
    put32(&header_[kRootOffset], pageCount() - 1);
    writeIndexHeader();
    flush();
    clearPath();
    currentKey.clear();
    currentRecNo = 0;
  }
}

}  // namespace dbf
