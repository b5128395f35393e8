// NdxIndex: opening, the header, and reading and checking node pages.
//
// The header page is kept as a whole 512-byte image and always written back whole, so bytes this index
// does not interpret (a writer's key count at offset 8, a unique flag at 23, the tail) survive.
//
// Every page that enters the descent path is checked before any of its bytes is used: its key count must
// fit a node, and an interior node's child pages must lie inside the file and not already be on the path
// (a loop). The header is checked once at open: key length 1..100, entry size at least key length + 8,
// the maximum keys of a node fitting both a 512-byte page (with the trailing child pointer) and the node
// buffer that holds an overfilled node during a split, and the root inside the file. The page count used
// for these checks is cached and refreshed from the file size before anything is refused, so pages
// another program appended are never mistaken for damage. Pages are read through a shared mapping of the
// file (coherent with other programs' writes), which spares a system call per page.
#include "index/ndx_index.h"

#include <algorithm>
#include <cstring>

#include "base/runtime_error.h"
#include "index/numeric_key.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbf {

using namespace ndx;

bool NdxIndex::exactKeys = false;

bool NodePath::holds(int32_t pageNo) const {
  for (int i = 0; i < depth_; ++i) {
    if (at(i).pageNo == pageNo) return true;
  }
  return false;
}

NdxNode& NodePath::push(int32_t pageNo) {
  if (static_cast<size_t>(depth_) == nodes_.size()) nodes_.push_back(std::make_unique<NdxNode>());
  NdxNode& node = *nodes_[static_cast<size_t>(depth_++)];
  node.loaded = false;
  node.pageNo = pageNo;
  node.currentSlot = -1;
  node.entryCount = 0;
  node.interior = true;
  node.dirty = false;
  node.atEnd = false;
  return node;
}

NdxIndex::NdxIndex(const std::string& name, const std::string& spellingModel)
    : DataFile(platform::resolveFileName(name, ".NDX", spellingModel), platform::kOpenReadWriteDenyNone) {
  flushMode = kFlushAfterEveryWrite;
  if (!exists) {
    error(platform::kDosFileNotFound, kInfoOpenIndex);
    return;
  }
  openFile(1);
  if (!isOpen()) return;  // the open failure was reported
  // A search reads the header and one page per level: copies from a mapping instead of a system call each.
  file_.setMappedReads(true);
  try {
    // The header first, then the size: another program writes a new root page before the header that
    // names it, so the size taken afterwards always covers the root the header gives.
    readBlock(0, header_.data(), kPageSize);
    if (lastError != 0) throw Abandon{};
    int64_t headerBytes = transferred;
    int64_t fileBytes = fileSize();
    if (headerBytes < kPageSize) fileBytes = headerBytes;
    knownPages_ = static_cast<int32_t>(std::min<int64_t>(fileBytes / kPageSize, INT32_MAX));
    std::string why = headerDamage(fileBytes);
    if (!why.empty()) refuse(kInfoOpenIndex, why);
  } catch (const Abandon&) {
    DataFile::close();
    return;
  }
  keyLength_ = get16(&header_[kKeyLengthOffset]);
  maxKeys_ = get16(&header_[kMaxKeysOffset]);
  entrySize_ = get16(&header_[kEntrySizeOffset]);
  keyType_ = header_[kKeyTypeOffset] == kNumericKeyType ? 'N' : 'C';
  numericKeys_ = keyType_ == 'N';
  keyExpression_ = trimLeft(trimRight(fixedToText(&header_[kExpressionOffset], kExpressionBytes)));
  currentKey.clear();
  currentRecNo = 0;
  atBof = atEof = false;
  usable_ = true;
}

NdxIndex::~NdxIndex() {
  try {
    if (usable_ && isOpen()) flush();
  } catch (...) {
  }
  path_.clear();
  currentKey.clear();
  currentRecNo = 0;
  try {
    close();
  } catch (...) {
  }
}

void NdxIndex::refuse(int info, const std::string& detail) {
  reportDamage(kErrDamagedNdx, info, detail);
  throw Abandon{};
}

std::string NdxIndex::headerDamage(int64_t fileBytes) const { return ndxHeaderProblem(header_, fileBytes); }

std::string ndxHeaderProblem(const std::array<uint8_t, kPageSize>& header, int64_t fileBytes) {
  if (fileBytes < kPageSize)
    return "the file holds " + std::to_string(fileBytes) + " bytes, too few for an index header";
  int keyLength = get16(&header[kKeyLengthOffset]);
  int maxKeys = get16(&header[kMaxKeysOffset]);
  int entrySize = get16(&header[kEntrySizeOffset]);
  if (keyLength < 1 || keyLength > kMaxKeyLength)
    return "the header gives a key length of " + std::to_string(keyLength) + " (1 to 100 allowed)";
  if (entrySize < keyLength + 8)
    return "the header gives an entry size of " + std::to_string(entrySize) + ", less than the key length " +
           std::to_string(keyLength) + " plus 8";
  // A full interior node holds maxKeys entries and the trailing child pointer in one page; during an
  // insertion an interior node holds two entries more than that in the node buffer.
  if (maxKeys < 1 || maxKeys * entrySize + 8 > kPageSize ||
      kEntriesOffset + (maxKeys + 2) * entrySize > kNodeBufferSize)
    return "the header gives " + std::to_string(maxKeys) + " keys per node, which do not fit a node of " +
           std::to_string(entrySize) + "-byte entries";
  if (header[kKeyTypeOffset] == kNumericKeyType && keyLength != kNumericKeyBytes)
    return "the header marks the keys numeric but gives a key length of " + std::to_string(keyLength) + " instead of 8";
  int64_t pages = fileBytes / kPageSize;
  int32_t root = get32(&header[kRootOffset]);
  if (root < 1 || root >= pages)
    return "the root page " + std::to_string(root) + " lies outside the file of " + std::to_string(pages) + " pages";
  return {};
}

void NdxIndex::setKeyType(char type) {
  if (!usable_) return;
  bool numeric = type == 'N' || (type == 'D' && keyTypeByte() == kNumericKeyType);
  if (numeric && keyLength_ != kNumericKeyBytes) {
    reportDamage(kErrDamagedNdx, kInfoOpenIndex,
                 std::string("a ") + (type == 'N' ? "numeric" : "date") +
                     " key needs a key length of 8, the header gives " + std::to_string(keyLength_));
    return;
  }
  keyType_ = type;
  numericKeys_ = numeric;
}

int32_t NdxIndex::pageCount() {
  int64_t pages = fileSize() / kPageSize;
  if (staging_) pages = std::max<int64_t>(pages, nextNewPage_);  // pages allocated but not written yet
  knownPages_ = static_cast<int32_t>(std::min<int64_t>(pages, INT32_MAX));
  return knownPages_;
}

void NdxIndex::readIndexHeader() { readBlock(0, header_.data(), kPageSize); }

void NdxIndex::writeIndexHeader() {
  put32(&header_[kNextFreeOffset], pageCount());
  writeBlock(0, header_.data(), kPageSize);
}

int32_t NdxIndex::rootPage() {
  try {
    return readRoot();
  } catch (const Abandon&) {
    return 0;
  }
}

int32_t NdxIndex::readRoot() {
  if (shared && !headerStaged_) {  // a header changed by this update is the one in memory
    readIndexHeader();
    if (lastError != 0) throw Abandon{};
    if (transferred < kPageSize) refuse(kInfoRead, "the file no longer holds a whole index header");
    if (staging_) keepOriginal(0, header_.data());
  }
  int32_t root = get32(&header_[kRootOffset]);
  if (root < 1 || root >= knownPages_) {
    pageCount();
    if (root < 1 || root >= knownPages_)
      refuse(kInfoRead, "the root page " + std::to_string(root) + " lies outside the file of " +
                            std::to_string(knownPages_) + " pages");
  }
  return root;
}

void NdxIndex::readPage(int32_t pageNo, uint8_t* buffer) {
  if (staging_) {
    if (const StagedPage* page = stagedPage(pageNo)) {  // changed by this update, not written yet
      std::memcpy(buffer, page->bytes.data(), kPageSize);
      return;
    }
  }
  readBlock(static_cast<int64_t>(pageNo) * kPageSize, buffer, kPageSize);
  if (lastError != 0) throw Abandon{};  // reported by the read
  if (transferred < kPageSize) refuse(kInfoRead, "page " + std::to_string(pageNo) + " lies beyond the end of the file");
  if (staging_) keepOriginal(pageNo, buffer);
}

void NdxIndex::writePage(int32_t pageNo, const uint8_t* buffer) {
  writeBlock(static_cast<int64_t>(pageNo) * kPageSize, buffer, kPageSize);
  if (lastError != 0) throw Abandon{};  // reported by the write; the update is taken back
  if (pageNo >= knownPages_) knownPages_ = pageNo + 1;
}

// The file was put back as it was before an update: the header image and the page count follow it.
void NdxIndex::afterUndo() {
  clearPath();
  reservedEnd_ = 0;  // cutting the file gave the room set aside past its end back
  std::array<uint8_t, kPageSize> bytes{};
  size_t got = 0;
  if (file_.readAt(0, bytes.data(), kPageSize, got) == 0 && got == kPageSize) header_ = bytes;
  uint64_t size = 0;
  if (file_.size(size) == 0) knownPages_ = static_cast<int32_t>(std::min<uint64_t>(size / kPageSize, INT32_MAX));
}

NdxNode& NdxIndex::pushNode(int32_t pageNo) {
  if (path_.holds(pageNo))
    refuse(kInfoRead, "page " + std::to_string(pageNo) + " is reached twice on one path from the root");
  if (path_.depth() >= kMaxIndexDepth)
    refuse(kInfoRead, "the tree is deeper than " + std::to_string(kMaxIndexDepth) + " levels");
  NdxNode& node = path_.push(pageNo);
  loadNode(node);
  deepestPath_ = std::max(deepestPath_, path_.depth());
  return node;
}

std::string NdxIndex::nodeDamage(NdxNode& node) {
  const std::string page = "page " + std::to_string(node.pageNo);
  int keys = node.keyCount();
  if (keys < 0 || keys > maxKeys_)
    return page + " holds " + std::to_string(keys) + " keys; a node holds 0 to " + std::to_string(maxKeys_);
  node.interior = get32(entryAt(node, 0) + kEntryChildOffset) != 0;
  node.entryCount = static_cast<int16_t>(node.interior ? keys + 1 : keys);
  for (int i = 0; i < node.entryCount; ++i) {
    if (node.interior) {
      int32_t child = get32(entryAt(node, i) + kEntryChildOffset);
      if (child >= 1 && child < knownPages_) continue;
      pageCount();
      if (child < 1 || child >= knownPages_)
        return page + " points to page " + std::to_string(child) + ", outside the file of " +
               std::to_string(knownPages_) + " pages";
    } else if (int32_t recNo = get32(entryAt(node, i) + kEntryRecordOffset); recNo < 1) {
      return page + " holds record number " + std::to_string(recNo) + " in a leaf";
    }
  }
  return {};
}

void NdxIndex::loadNode(NdxNode& node) {
  if (node.loaded) return;
  uint8_t* page = node.page.data();
  auto readAndCheck = [&] {
    readPage(node.pageNo, page);
    std::memset(page + kPageSize, 0, kNodeBufferSize - kPageSize);
    return nodeDamage(node);
  };
  std::string damage = readAndCheck();
  // Another program may be rewriting this very page: a read that overlaps its write sees the page part
  // old, part new, which can look damaged. Such a page is read again, and at last under the header-page
  // lock, which every update holds from its first read to its last write: what is still wrong then is
  // wrong in the file. (Under our own update the lock is held already and every read is whole.)
  for (int again = 0; !damage.empty() && shared && !locked && again < kRereadsOfAChangingPage; ++again)
    damage = readAndCheck();
  if (!damage.empty() && shared && !locked && tryLockHeaderPage()) {
    try {
      damage = readAndCheck();
    } catch (...) {
      unlock();
      throw;
    }
    unlock();
  }
  if (!damage.empty()) refuse(kInfoRead, damage);
  node.loaded = true;
}

bool NdxIndex::tryLockHeaderPage() {
  for (int attempt = 0; attempt <= kIndexLockRetries; ++attempt)
    if (lock(0, kPageSize) == 0) return true;
  return false;
}

bool NdxIndex::readNodePage(int32_t pageNo, std::array<uint8_t, kNodeBufferSize>& buffer) {
  if (!usable_) return false;
  try {
    if (pageNo < 1 || pageNo >= knownPages_) {
      pageCount();
      if (pageNo < 1 || pageNo >= knownPages_)
        refuse(kInfoRead, "page " + std::to_string(pageNo) + " lies outside the file of " +
                              std::to_string(knownPages_) + " pages");
    }
    NdxNode node;
    node.pageNo = pageNo;
    loadNode(node);
    buffer = node.page;
    return true;
  } catch (const Abandon&) {
    return false;
  }
}

void NdxIndex::buildProgress(int32_t /*count*/) {}

}  // namespace dbf
