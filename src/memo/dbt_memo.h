// DbtMemo: the memo file (".DBT") beside a table with memo fields.
//
// The memo field of a record holds only the number of the block where its memo starts; the text lives
// here. DbtMemo loads one memo at a time into `lines` (its paragraphs word-wrapped at `lineWidth` by the
// rule of memo_wrap.h, in the screen columns of the text's characters), which the memo editor edits in place, and writes the list back as a memo,
// choosing where it goes in the file. In the list a line's tag says how it ends: kHardReturn ends a
// paragraph, kSoftReturn is a break made by wrapping; the file holds only the paragraphs, each ended by
// CR LF, so saving and loading again gives back the same lines.
// The two layouts share the text encoding and the whole load and save logic; they differ in how a
// memo's start and end are marked, how many blocks a memo occupies, where a new or grown memo goes and
// the block size (dBASE III: always 512 bytes; dBASE IV: what header bytes 20-21 give, 512 when they
// hold 0). Dbase3Memo (table version byte 0x83) and Dbase4Memo (0x8B) supply those operations;
// newDbtMemo() picks the right one.
//
// The file is the table's companion: the table's name with ".DBT" for its extension, spelled like the
// table's own extension first (people.dbf -> people.dbt), else found without regard to case.
//
// Large memos: the line list has no limit of its own beyond kMaxMemoLines; what bounds a load is the
// memory budget (platform/heap.h). A memo whose lines would take more than the free memory the heap
// figures give (counted as each line's text and two bytes) is loaded up to there and `truncated` is set;
// such a list is never saved (saveMemo refuses), so no memo is ever cut by a save.
//
// Files that cannot be written (permissions, a read-only file system) are opened for reading and
// `readOnly` is set: loads work, a save is refused with (5, 1102). A table whose memo file is missing
// may be opened with MissingMemoFile::kReadAsEmpty: every memo then loads as an empty list, the object
// counts as read-only, and a save is refused with (2, 6101).
//
// Ownership: the indexed table owns its memo object; the object owns `lines`. The loaded lines live until
// the next loadMemo or close. Loading and saving are not re-entrant (one object works at a time, and
// several objects never interleave an operation).
//
// Failed saves: a save keeps an undo record (DataFile) while it holds the memo file's lock, and sets
// room aside for the blocks it appends before it writes; a write that fails puts back what the save had
// written (the free chain included) before the lock is released, and leaves `lines` as they were. A save
// that is part of a record's update (placeMemo, memo_placement.cpp) never frees or writes over what the
// record still names where the layout lets the memo move: the old memo is freed (completePlacement) or
// the new one taken back (takeBackPlacement) once the record's write has succeeded or failed.
//
// Failures go through the virtual error() of DataFile: (2, 6101) the file is missing at construction,
// (5, 6102) the save lock was not had, (1005, 6199) a dBASE IV memo without its FF FF mark, and
// (1011, 6199) a damaged file (a free chain that loops or leaves the file, a header naming block 0 or a
// block size too small for a memo), with a second line saying what is wrong; (203, 1102) a save of a
// truncated load. Every walk over the file is bounded by the file's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collection.h"
#include "base/data_file.h"

namespace dbf {

class CodePage;

enum MemoInfo : int {
  kInfoMemoMissing = 6101,
  kInfoMemoLock = 6102,
  kInfoMemoBlock = 6199,
};

enum MemoState : uint8_t {
  kMemoFileMissing = 0,
  kMemoClosed = 1,
  kMemoOpen = 2,
};

// What constructing the memo object does when its file is missing: report (2, 6101), as the program
// does, or carry on with every memo reading as empty (for tools that read what is left of a table).
enum class MissingMemoFile : uint8_t { kReport, kReadAsEmpty };

// Line tags: how a line of the list ends. In the file a paragraph ends with CR LF (0x0D 0x0A); other
// programs' files may also hold soft returns, 0x8D 0x0A.
constexpr uint8_t kHardReturn = 0x0D;
constexpr uint8_t kSoftReturn = 0x8D;

class DbtMemo : public DataFile {
 public:
  static constexpr int kBlockSize = 512;     // dBASE III, and dBASE IV when its header gives none
  static constexpr int kMinBlockSize = 64;   // smaller sizes in a dBASE IV header are refused as damage
  static constexpr int kDefaultLineWidth = 70;
  static constexpr int kSaveLockAttempts = 10;
  static constexpr int kMaxMemoLines = 1 << 24;

  // Binds the companion ".DBT" of `tableFile` (the table's file name; a name without extension gets
  // ".DBT" added) with deny-none sharing; the file is opened by openMemo. A missing file is reported as
  // (2, 6101), or, with kReadAsEmpty, leaves the object reading every memo as empty.
  DbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing = MissingMemoFile::kReport);
  // The same for a memo file with another extension (".FPT").
  DbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing, const char* extension);
  ~DbtMemo() override;

  void close() override;  // releases every line, closes the file; the state becomes closed

  // Places a memo of n text bytes: sets firstBlock, blockCount, and the start of the first block.
  virtual void reserveBlocks(int64_t n) = 0;
  // Gives the blocks of the memo at `block` back for reuse (dBASE IV only).
  virtual void releaseBlocks(int64_t block) = 0;
  // Blocks the memo at `block` occupies, never counting past the end of the file (0 when none).
  virtual int64_t blocksOf(int64_t block) = 0;

  void clearLines();
  // Replaces the lines with the memo starting at `block`; 0 (or a block outside the file in the
  // dBASE III layout) leaves the list empty. A memo larger than the memory budget loads in part and sets
  // `truncated`.
  void loadMemo(int32_t block);
  // Line n (from 0) and lastTag = its tag; n out of range is reported by the list as (213, 0).
  std::string getLine(int n);
  // n < 0 appends a hard line; 0 <= n < lineCount inserts one before line n; a larger n does nothing.
  void putLine(int n, const std::string& text);
  int lineCount() const;
  // Writes the lines as the memo of a field that now holds `block` (0: none): each paragraph's lines
  // joined, then CR LF (the last line ends a paragraph whatever its tag). Answers the memo's first
  // block: 0 for an empty list, `block` when rewritten in place, else where the memo went. Refused
  // (answering `block`, nothing written) for a truncated load, a read-only file or a missing one.
  int32_t saveMemo(int32_t block);

  virtual void writeEndMark() = 0;
  // Starts a load with the memo's first block in the buffer; false when the block is refused.
  virtual bool beginRead() = 0;

  void setLineWidth(int width);  // kept between 1 and 254, so a wrapped line stays a ShortString
  void openMemo();

  // --- Saving as part of a record's update (memo_placement.cpp) ---
  // Where such a save put the memo, and what it takes to finish or take back the save.
  struct Placement {
    int32_t oldBlock = 0;  // the memo the record's field names before the update
    int32_t newBlock = 0;  // the memo it names after (0: the list was empty and nothing was written)
    int64_t blocks = 0;    // blocks of the new memo
    bool moved = false;    // the new memo lies apart from the old one
    UndoImage image;       // what the save overwrote (dBASE III), to put back if the record is not written
  };
  // saveMemo for a field that names `block`, leaving the old memo where a record may still read it: the
  // dBASE IV layout puts the text in free or new blocks and frees nothing; the dBASE III layout (no free
  // list) writes over the old memo when it fits, as saveMemo does, keeping the bytes it overwrote.
  // writeFailed (and newBlock == oldBlock) when the save failed and error() returned.
  Placement placeMemo(int32_t block);
  // The record now names newBlock: frees the old memo when it moved (dBASE IV). A failure here leaves the
  // old blocks unused and is not reported (the update went through).
  void completePlacement(const Placement& placement);
  // The record still names oldBlock: frees the new memo (dBASE IV), or puts the overwritten bytes back
  // (dBASE III in place); a dBASE III memo appended is cut off again while the file still ends with it
  // (else its blocks stay unused). Reports nothing: it runs while a failure unwinds.
  void takeBackPlacement(const Placement& placement);

  // A save ends the memo's last paragraph with a line end (dBASE); FoxPro's memos end with their text.
  bool endsWithLineEnd() const { return finalLineEnd_; }
  // The file was missing and the object reads every memo as empty.
  bool fileMissing() const { return memoState == kMemoFileMissing && missingReadsEmpty_; }

  // Fields, named as the rest of the engine reads them.
  uint8_t memoVersion = 0;
  uint8_t memoState = kMemoFileMissing;
  std::unique_ptr<StringItemCollection> lines;
  uint8_t lastTag = 0;
  int64_t firstBlock = 0;  // first block of the memo last loaded or saved
  int64_t blockCount = 0;  // blocks of that memo
  int lineWidth = kDefaultLineWidth;
  int blockSize = kBlockSize;  // bytes per block, known once the file is open
  bool truncated = false;      // the lines in memory are not the whole memo last loaded
  // 8D 0A marks a soft return (dBASE's wrapping mark). False for text whose characters take several
  // bytes (UTF-8, double-byte pages), where 8D is part of a character: soft lines are then saved unmarked.
  bool softReturns = true;
  // The code page of the text (not owned; pages live as long as the process): loading wraps by its
  // characters' screen columns. Null: a byte is a character and a column.
  const CodePage* codePage = nullptr;

 protected:
  // The block size the file's header gives; called by openMemo with the file open.
  virtual int headerBlockSize() { return kBlockSize; }
  // The next free block as header bytes 0-3 hold it.
  virtual uint32_t storedNextFree(const uint8_t* header) const { return get32(header); }
  // A save ends the memo's last paragraph with CR LF (false: the text ends where the last line does).
  bool finalLineEnd_ = true;
  void setBlockSize(int size);

  // The working buffer: the first blockSize bytes hold the block being read or written, the rest is
  // spill room.
  std::vector<uint8_t> buffer_;
  int64_t bufferPos_ = 0;
  int64_t bytesRead_ = 0;
  int64_t memoLength_ = 0;
  bool readDone_ = false;
  int64_t writeBlockNo_ = 0;
  int bufferValid_ = 0;  // bytes of the block in the buffer that the file holds

  // Thrown inside a save when a write failed and error() returned: the save stops and is taken back.
  struct WriteStopped {};
  // The old memo stays where it is while the new one is placed (placeMemo, dBASE IV).
  bool keepOldMemo_ = false;
  // Sets disk room aside for blocks [first, first + count) where they reach past the end of the file;
  // a full disk is reported as (101, 1102) and stops the save.
  void reserveBlockRoom(int64_t first, int64_t count);

  // Size of the file in bytes, and in blocks counting a partial last block as one.
  int64_t fileBytes();
  int64_t endBlock();
  // Reads `block` into `image` (blockSize bytes, zero-filled past what the file holds); answers the bytes
  // the file holds there (0..blockSize). Blocks outside the file are not read.
  int readBlockImage(int64_t block, uint8_t* image);
  void writeBlockImage(int64_t block, const uint8_t* image);

  // Reads consecutive blocks through a window of several blocks, so a long memo costs a few large
  // transfers instead of one per block. Answers what readBlockImage answers. Used within one load or
  // one count; it never sees the file change under it because each use starts with a fresh window.
  class SequentialReader {
   public:
    explicit SequentialReader(DbtMemo& memo) : memo_(memo) {}
    int read(int64_t block, uint8_t* image);

   private:
    DbtMemo& memo_;
    int64_t first_ = -1;  // first block in the window; -1 before the first read
    int64_t bytes_ = 0;   // bytes of the file in the window
  };

  static constexpr int kWindowBlocks = 16;

  static uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  static uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
  static void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  }
  static void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }

 private:
  // Appends a loaded line; false (and the load ends, `truncated` set) when the budget or the list's
  // maximum is reached.
  bool appendLine(uint8_t tag, const std::string& text);
  // Line n ends a paragraph in the file: a hard line, or the last line whatever its tag.
  bool endsParagraph(int n);
  void emitBytes(const uint8_t* bytes, size_t count);
  int32_t writeLines(int32_t block);  // saveMemo without the lock
  // saveMemo and placeMemo: the lock, the undo record and the checks around writeLines; `image`, when
  // given, receives what the save overwrote.
  int32_t saveLines(int32_t block, bool keepOld, UndoImage* image);
  // Frees the memo at `block` as one update of its own (lock, undo record): completePlacement and
  // takeBackPlacement of the dBASE IV layout.
  void freeMemo(int64_t block);
  bool lockForSave();
  // Memo blocks being saved are gathered and written several at a time.
  void writeMemoBlock(int64_t block, const uint8_t* image);
  void flushMemoBlocks();

  bool missingReadsEmpty_ = false;
  int64_t loadBudget_ = 0;  // bytes the lines of the current load may take
  int64_t loadedBytes_ = 0;
  std::vector<uint8_t> window_;   // read-ahead of SequentialReader
  std::vector<uint8_t> pending_;  // memo blocks not yet written
  int64_t pendingFirst_ = 0;
  int pendingCount_ = 0;
};

// The memo object for a table's memo layout (DbfTable::memoLayout): 0x83 gives the dBASE III layout,
// 0x8B the dBASE IV one, 0xF5 FoxPro's .FPT file; any other byte names no memo layout and answers null. `tableFile` as for the constructor.
std::unique_ptr<DbtMemo> newDbtMemo(const std::string& tableFile, uint8_t version,
                                    MissingMemoFile ifMissing = MissingMemoFile::kReport);

}  // namespace dbf
