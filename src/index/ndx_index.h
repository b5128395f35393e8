// NdxIndex: one open NDX index file (layout in ndx_layout.h) with its search position.
//
// The index searches (find), walks in key order (skipKey), re-finds the entry of a record (locateRecord,
// locateEntry), keeps the tree current when a record is appended or rewritten (updateKey, replaceKey),
// empties and bulk-builds the file (resetIndex, createSortList, buildIndex) and writes a text listing of
// its pages (writeListing). It never creates a new index file: key length, keys per node and entry size
// always come from an existing header.
//
// Position: the path of nodes from the root to the current leaf, each with its current slot, plus
// currentKey/currentRecNo, from which the position is found again after an update discarded the path.
// Every operation re-reads the pages it descends through (one read per level); pages are never cached
// between searches, so a shared file changed by another program is seen at the next search.
//
// Sharing: a shared file re-reads its header before every descent, and an update holds a lock on the
// header page (bytes 0..511) from before its search to after its last write, working only on pages read
// under that lock.
//
// Failed writes: an update works out its pages in memory and then writes them (ndx_update.cpp), having
// set aside room for the pages it appends; when a write fails, the pages it overwrote are put back and
// the file is cut to its old size before the header page is unlocked, so the file is the tree it was.
// The failure is reported through error(); when error() returns, writeFailed tells the caller. A table
// that has to take back an update that went through uses the inverse update (removeKey, or updateKey
// with the keys swapped).
//
// Damaged files: a header or node whose values would make the index read or write outside its buffers,
// leave the file, or loop is refused with run-time error 1010 and a second line saying what is wrong. If
// a descendant's error() returns, a refused header leaves the object unusable (every operation does
// nothing), and a refused node abandons the operation: searches and moves answer 0 with atBof and atEof
// set, updates change nothing further.
//
// Ownership and lifetime: the creator owns the object; the destructor flushes and closes the file. The
// sort list of a build is owned by the index from createSortList until buildIndex disposes of it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "index/ndx_layout.h"

namespace dbf {

class PagedList;

// Disposes of a build's sort list (defined with the build, where the list type is complete).
struct SortListDeleter {
  void operator()(PagedList* list) const;
};

// Operation numbers of the index layer's errors.
enum IndexInfo : int {
  kInfoOpenIndex = 5101,   // index file missing (code 2) or its header damaged (1010)
  kInfoConvertKey = 5102,  // numeric or date key that cannot be converted (207)
  kInfoLockIndex = 5103,   // header page not locked after all attempts (5)
};

// Move codes of skipKey; compared as whole 32-bit values.
enum SkipCode : int32_t {
  kSkipNext = -1,
  kSkipPrevious = -2,
  kSkipFirst = -3,
  kSkipLast = -4,
  kSkipStay = -5,  // the entry at the current slot (position recovery)
};

constexpr int kNodeBufferSize = 772;  // a page plus room for the entries of an overfilled node
constexpr int kSplitEntrySize = 264;  // one entry: 8 bytes and up to 256 key bytes
constexpr int kIndexLockRetries = 1000;
constexpr int kRereadsOfAChangingPage = 2;  // unlocked reads again of a page that looked damaged
constexpr int kMaxIndexDepth = 64;  // deeper than any tree 2^31 records can build
constexpr int kBuildBufferSize = 16384;

// One node on the descent path: a private copy of its page and where the path goes through it.
struct NdxNode {
  std::array<uint8_t, kNodeBufferSize> page{};
  bool loaded = false;  // the page has been read since the node was pushed
  int32_t pageNo = 0;
  int16_t currentSlot = -1;
  int16_t entryCount = 0;  // key count, plus 1 for the trailing entry of an interior node
  bool interior = true;
  bool dirty = false;  // changed and to be written by the upward pass
  bool atEnd = false;  // the last change touched the node's last entry

  int16_t keyCount() const { return ndx::get16(page.data()); }
};

// The descent path, root first. Node objects are kept for reuse when popped, so a search allocates
// nothing once the path has reached its depth.
class NodePath {
 public:
  int depth() const { return depth_; }
  bool empty() const { return depth_ == 0; }
  NdxNode& at(int level) { return *nodes_[static_cast<size_t>(level)]; }
  const NdxNode& at(int level) const { return *nodes_[static_cast<size_t>(level)]; }
  NdxNode& top() { return at(depth_ - 1); }
  const NdxNode& top() const { return at(depth_ - 1); }
  bool holds(int32_t pageNo) const;
  // A fresh node for the page on top of the path (not yet loaded).
  NdxNode& push(int32_t pageNo);
  void pop() { --depth_; }
  void clear() { depth_ = 0; }

 private:
  std::vector<std::unique_ptr<NdxNode>> nodes_;
  int depth_ = 0;
};

// Where an index stands: the page and slot at every level from the root to an entry, with that entry's
// whole stored key and its record number. Taking one reads nothing; putting the index back on it costs
// one page read per level while the tree still leads there (restorePosition). A value type.
struct IndexPosition {
  struct Step {
    int32_t page = 0;
    int16_t slot = 0;
  };
  std::vector<Step> steps;  // root first; empty when only the key and record are known
  std::string key;
  int32_t recNo = 0;  // 0: no entry
};

class NdxIndex : public DataFile {
 public:
  // Opens the index `name` (read/write, deny none; a file that may not be written is opened for reading)
  // and reads its header. The name is resolved by platform/file_names.h: without extension it gets
  // ".NDX", spelled like `spellingModel`'s extension (the table's file) when one is given. A missing file
  // is error(2, 5101).
  explicit NdxIndex(const std::string& name, const std::string& spellingModel = {});
  ~NdxIndex() override;

  // --- The index's virtual operations ---

  // Empties the file to a header and one empty root leaf (page 1); refused (5, 1109) on a shared file.
  virtual void resetIndex();
  // Bulk-loads the tree bottom-up from a sorted list of (record number, key text) items; called as
  // buildIndex(sortList.get(), true) after createSortList and filling the list, on an emptied index.
  virtual void buildIndex(PagedList* source, bool leafLevel);
  // Record number of the first entry whose key equals the search key (a shorter character key matches
  // the keys it begins), or 0; positions the index at the first entry not less than the key.
  virtual int32_t find(const std::string& keyText);
  // Writes the header values and every node page as text to `listingName`.
  virtual void writeListing(const std::string& listingName);
  // Positions the index on the entry of record `recNo` by walking from the first entry; false (atEof)
  // when it has none.
  virtual bool locateRecord(int32_t recNo);
  // Moves by a SkipCode; the record number of the entry landed on, or 0.
  virtual int32_t skipKey(int32_t code);
  // Creates the sort list of a build: items of `textLength` characters, sort mode `mode` (0 ascending).
  virtual void createSortList(int textLength, uint8_t mode);
  // Shows record `recNo` under the key `keyText`: a new record's entry is inserted after all equal keys;
  // a rewritten record's entry is found by walking the index and moved when its key changed.
  virtual void updateKey(int32_t recNo, const std::string& keyText, bool newRecord);
  // Called with 1, 2, 3 ... for every entry a build places; does nothing here.
  virtual void buildProgress(int32_t count);
  // Takes the entry of record `recNo` filed under `keyText` out of the index (the inverse of
  // updateKey(recNo, keyText, true)): found in its key's run, else by the walk. Nothing when it has none.
  virtual void removeKey(int32_t recNo, const std::string& keyText);
  // Sets aside disk room for the pages an insertion may append (a split at every level of the deepest
  // path seen, and a new root), before a table's update changes any file; false after reporting a full
  // disk as (101, 1102).
  bool reserveUpdateRoom();

  // Positions the index on the entry of record `recNo` under the key `keyText` without a scan: finds the
  // key, then walks only the run of equal keys. False when that run holds no entry of the record.
  virtual bool locateEntry(const std::string& keyText, int32_t recNo);
  // updateKey for a rewritten record whose previous key is known: nothing is read or written when the
  // key is unchanged; otherwise the old entry is found with locateEntry (falling back to the walk of
  // locateRecord when it is not under the old key) and moved. The position is kept.
  virtual void replaceKey(int32_t recNo, const std::string& oldKeyText, const std::string& newKeyText);

  // --- Remembered positions (ndx_position.cpp) ---

  // The position of the current entry; recNo 0 when the index is not on an entry.
  IndexPosition entryPosition();
  // A position known only by its record and key text (no path): restoring it searches the key.
  IndexPosition positionFor(const std::string& keyText, int32_t recNo);
  // Puts the index back on the position's entry, cheapest way first: at once when the path is still on it;
  // through the remembered pages, each checked against the tree as it now stands (one read per level);
  // as the last entry of its key's run, where updates file an entry (one descent); only then by walking
  // the run of equal keys. False (the index unpositioned) when the run holds no entry of the record.
  bool restorePosition(const IndexPosition& position);
  // find, except that when no entry matches, the index stays where it was (its path, position and flags):
  // a search that found nothing costs no second search to go back.
  int32_t findOrStay(const std::string& keyText);
  // Finds the entry of record `recNo` under `keyText` when it is the last entry of its key's run (where
  // updates file entries): one descent, which reads the pages afresh as a search does; false otherwise.
  bool locateEntryQuickly(const std::string& keyText, int32_t recNo);

  // --- Keys ---

  // The stored form of a key text: a character key as it is (padded with blanks to the key length while
  // exactKeys is set), cut to the key length; a numeric key as its 8-byte double; a date key as the double
  // of its day number, or as its 8-character stored text when the file keeps dates as character keys.
  // A number that cannot be converted is error(207, 5102).
  std::string makeKey(const std::string& keyText);

  // The key type, 'C', 'N' or 'D'. Opening takes 'N' from a numeric type byte and 'C' otherwise; the
  // owning table sets the type of its key expression. A numeric type on a key length other than 8 is
  // refused as damage.
  char keyType() const { return keyType_; }
  void setKeyType(char type);
  // Keys compare as doubles ('N', or 'D' in a file whose type byte is numeric).
  bool numericKeys() const { return numericKeys_; }

  int keyLength() const { return keyLength_; }
  int maxKeys() const { return maxKeys_; }
  int entrySize() const { return entrySize_; }
  uint8_t keyTypeByte() const { return header_[ndx::kKeyTypeOffset]; }
  const std::string& keyExpression() const { return keyExpression_; }
  const std::array<uint8_t, ndx::kPageSize>& header() const { return header_; }
  // False when the header was refused: the object then does nothing.
  bool usable() const { return usable_; }

  // --- Pages ---

  int32_t pageCount();  // file size div 512
  // The root page, re-reading the header first when the file is shared; 0 when it was refused as damage
  // and a descendant's error() returned.
  int32_t rootPage();
  void readIndexHeader();
  void writeIndexHeader();  // with the next-free field set to the page count
  // Reads page `pageNo` (1 .. page count - 1) and checks it as a node; refused as damage otherwise.
  // For checkers and listings; answers false only when a descendant's error() returned.
  bool readNodePage(int32_t pageNo, std::array<uint8_t, kNodeBufferSize>& buffer);

  const NodePath& path() const { return path_; }

  // --- Position (read by callers) ---
  std::unique_ptr<PagedList, SortListDeleter> sortList;
  std::string currentKey;
  int32_t currentRecNo = 0;
  bool atBof = false;
  bool atEof = false;

  // While true, a character search key is padded (or cut) to the key length, so only whole keys match.
  // Updates set it for their own duration.
  static bool exactKeys;

 protected:
  // Sets exactKeys for the lifetime of the scope and restores the caller's value after.
  class ExactKeysScope {
   public:
    ExactKeysScope() : saved_(exactKeys) { exactKeys = true; }
    ~ExactKeysScope() { exactKeys = saved_; }
    ExactKeysScope(const ExactKeysScope&) = delete;
    ExactKeysScope& operator=(const ExactKeysScope&) = delete;

   private:
    bool saved_;
  };

  struct Abandon {};  // thrown after a damage report returned: the operation stops

  [[noreturn]] void refuse(int info, const std::string& detail);
  std::string headerDamage(int64_t fileBytes) const;

  // Path and nodes.
  int32_t readRoot();
  NdxNode& pushNode(int32_t pageNo);
  void loadNode(NdxNode& node);
  void clearPath() { path_.clear(); }
  void readPage(int32_t pageNo, uint8_t* buffer);
  void writePage(int32_t pageNo, const uint8_t* buffer);
  // What is wrong with the node just read into `node` (a key count, child page or record number the file
  // cannot hold), or empty when nothing is; sets its interior flag and entry count.
  std::string nodeDamage(NdxNode& node);
  // The header-page lock, tried as often as an update tries it; false (nothing reported) when never had.
  bool tryLockHeaderPage();
  uint8_t* entryAt(NdxNode& node, int slot) { return node.page.data() + ndx::kEntriesOffset + slot * entrySize_; }
  std::string keyOf(const uint8_t* entry, size_t length) const {
    return std::string(reinterpret_cast<const char*>(entry + ndx::kEntryKeyOffset), length);
  }

  // Search.
  std::string storedKey(const std::string& keyText, bool exact);
  std::string fullKey(const std::string& stored) const;
  int compareKey(const uint8_t* entry, const std::string& key) const;
  int searchNode(NdxNode& node, const std::string& key, bool& exact);
  int upperBound(NdxNode& node, const std::string& key);
  void descend(const std::string& key);
  // Down to the slot behind every entry not above `key` (where an insertion files an equal key).
  void descendBehind(const std::string& key);
  const uint8_t* firstEntry();
  const uint8_t* lastEntry();
  const uint8_t* nextEntry();
  const uint8_t* previousEntry();
  const uint8_t* currentEntryOf();
  void descendFirst();
  void descendLast();
  void countLeaf(int direction);
  void recoverPosition(int32_t& code);
  bool positionedOn(int32_t recNo);
  bool walkRunTo(const std::string& key, int32_t recNo);
  bool followSteps(const IndexPosition& position);
  bool lastOfRunIs(const std::string& key, int32_t recNo);
  void settleOn(const uint8_t* entry);
  void abandonPosition();

  // Updates.
  bool lockHeaderPage();
  // Runs `change` as one update: under the header-page lock, its page writes staged and then written in
  // a safe order, and everything taken back when anything fails. False (writeFailed set) when it failed
  // and error() returned, or the lock was not had. (The change is called through a plain function
  // pointer: an update allocates nothing for it.)
  template <typename Change>
  bool runUpdate(Change& change) {
    return runUpdateWith(&change, [](void* f) { (*static_cast<Change*>(f))(); });
  }
  bool runUpdateWith(void* change, void (*call)(void*));
  // Staged pages: changed in memory during an update (and read back from there), written by writeStaged.
  struct StagedPage {
    StagedPage(int32_t page, const uint8_t* image) : pageNo(page) { std::memcpy(bytes.data(), image, ndx::kPageSize); }
    int32_t pageNo;
    std::array<uint8_t, ndx::kPageSize> bytes;  // filled by the constructor, never zeroed first
  };
  void beginStaging();
  void dropStaged();
  const StagedPage* stagedPage(int32_t pageNo) const;
  void stagePage(int32_t pageNo, const uint8_t* bytes);
  void stageHeader();
  int32_t allocatePage();  // the number of the next page appended
  // Sets room aside, then writes the appended pages, the pages changed in place, the header, and last
  // the pages that left the tree, emptied. A failed write (reported) throws Abandon.
  void writeStaged();
  bool reserveNewPages(int32_t firstPage, int32_t pages);
  void afterUndo() override;
  // The pages as read during an update, before it changed them: the undo record's copies (unless a
  // descendant holds the pages read under the lock anyway).
  void keepOriginal(int32_t pageNo, const uint8_t* bytes);
  virtual bool holdsPagesReadUnderLock() const { return false; }
  int readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count) override;
  void insertKey(int32_t recNo, const std::string& key);
  // Files the current entry (that of record recNo) under `key`; nothing when it already holds that key.
  void rekeyCurrentEntry(int32_t recNo, const std::string& key);
  void deleteKey();
  void insertEntry(NdxNode& node, int slot, int32_t recNo, int32_t child, const std::string& key);
  void removeEntry(NdxNode& node, int slot);
  // The upward pass from the deepest node of the path; empties the pages that left the tree last.
  void propagate(int result);
  int climb(int result);
  bool mendKeylessNode(NdxNode& node);
  void splitNode(NdxNode& node);
  void newRoot();

  // Build.
  void finishBuildNode(std::vector<uint8_t>& image, bool leaf, int& entries, int32_t& pageNo, PagedList& nextLevel,
                       const std::string& text);
  void flushBuildBuffer();

  std::array<uint8_t, ndx::kPageSize> header_{};
  std::string keyExpression_;
  int keyLength_ = 0;
  int maxKeys_ = 0;
  int entrySize_ = 0;
  char keyType_ = 'C';
  bool numericKeys_ = false;
  bool usable_ = false;
  NodePath path_;
  int32_t knownPages_ = 0;  // page count as last seen; refreshed before anything is refused
  std::string searchKey_;
  std::array<uint8_t, kSplitEntrySize> splitLow_{};
  std::array<uint8_t, kSplitEntrySize> splitHigh_{};
  std::vector<int32_t> leavingPages_;  // pages an update took out of the tree, emptied at its end
  std::vector<StagedPage> staged_;
  std::vector<StagedPage> originals_;
  bool staging_ = false;
  bool headerStaged_ = false;  // header_ holds a change to be written at the end of the update
  int32_t pagesAtStart_ = -1;  // page count where the update's first appended page went; -1 none yet
  int32_t nextNewPage_ = 0;
  int deepestPath_ = 0;        // levels of the deepest path this object has descended
  int64_t reservedEnd_ = 0;    // end (in bytes) of the room this object last set aside
  static constexpr int kAssumedDepth = 4;  // before any descent
  static constexpr int64_t kRoomChunk = 4096;  // room is set aside up to a multiple of this
  static constexpr size_t kMaxOriginals = 64;
  NdxNode neighbour_;                  // the neighbour of a node being mended
  int walkDirection_ = 0;   // +1 forward, -1 backward, 0 after a search
  int64_t walkLeaves_ = 0;  // leaves entered since the walk began in that direction
  std::vector<uint8_t> buildBuffer_;
  int buildFill_ = 0;
};

// What is wrong with an index header image in a file of `fileBytes` bytes: values that would make the index
// read or write outside its buffers or the file; empty when nothing is.
std::string ndxHeaderProblem(const std::array<uint8_t, ndx::kPageSize>& header, int64_t fileBytes);

}  // namespace dbf
