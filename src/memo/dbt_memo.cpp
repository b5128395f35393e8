// The memo file: loading a memo into wrapped lines and saving lines back, common to both layouts.
//
// On disk the file is an array of blocks (512 bytes, or in dBASE IV the size header bytes 20-21 give;
// block n at byte n * size, numbers little-endian). Block 0 is the header; bytes 0-3 name the next free
// block. A memo starts at the beginning of a block and occupies consecutive blocks. How the text's start
// and end are marked depends on the layout (dbase3_memo.cpp, dbase4_memo.cpp).
//
// The text is a sequence of paragraphs, each ended by CR LF. That is all a save writes: the lines of a
// paragraph joined as they are (a soft line keeps its closing space or hyphen, a word cut at the width
// joins up again without anything between), so the file holds the text the user saw, and every reader
// wraps it as it likes. Other programs write more, and loading takes it as they meant it: a line feed
// alone (a Unix program) ends a paragraph as CR LF does; the pair 8D 0A is a soft return, a line break
// made by wrapping, which stands for the space it replaced (nothing when the paragraph so far is empty or
// ends in a space or hyphen, so it never adds a second one); a 0x8D not followed by a line feed is a
// character (code page 437 "ì"), also at the end of a block or of the memo. In text whose characters
// take several bytes (UTF-8, the double-byte pages; softReturns false) 8D is a byte of a character and
// never a line end.
//
// Loading cuts each paragraph into lines by the wrap rule of memo_wrap.h, at `lineWidth` and in the
// text's `codePage` (its characters' screen columns), the rule the memo editor keeps, so a saved text
// loads as the lines the editor showed. A paragraph may be any length:
// it is cut into lines as it is read, holding no more of it than the next line needs. Loading stops at a
// 0x1A byte, at the length a dBASE IV memo gives, or at the end of the file, whichever comes first; what
// was read up to there is the memo. It also stops when the lines would take more than the memory budget;
// the load is then marked truncated and will not be saved.
//
// Saving streams the paragraphs into the working buffer block by block (full blocks are gathered and
// written several at a time), then the layout's end mark, then zeros to the end of the last block. Long
// memos are read through a window of several blocks the same way. The whole save holds a lock on the
// first byte of the file, so saves of several programs never interleave; loads take no lock (a memo is
// placed before its block number is stored in a record, so a reader never sees it half written in place
// unless it is rewritten where it stands).
#include "memo/dbt_memo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/runtime_error.h"
#include "memo/dbase3_memo.h"
#include "memo/dbase4_memo.h"
#include "memo/fpt_memo.h"
#include "memo/memo_wrap.h"
#include "platform/file_names.h"
#include "platform/heap.h"

namespace dbf {

namespace {
constexpr size_t kMaxLineBytes = 255;  // a line is a ShortString

// Bytes that are text: everything but the line ends, the soft return (where there are any) and the end mark.
inline bool isOrdinary(uint8_t c, bool softReturns) {
  return c != 0x1A && (c != kSoftReturn || !softReturns) && c != 0x0A && c != kHardReturn;
}
}  // namespace

DbtMemo::DbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing)
    : DbtMemo(tableFile, version, ifMissing, ".DBT") {}

DbtMemo::DbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing, const char* extension)
    : DataFile(platform::companionFileName(tableFile, extension), platform::kOpenReadWriteDenyNone) {
  memoVersion = version;
  lineWidth = kDefaultLineWidth;
  setBlockSize(kBlockSize);
  if (exists) {
    memoState = kMemoClosed;
    lines = std::make_unique<StringItemCollection>(50, 10, kMaxMemoLines);
  } else if (ifMissing == MissingMemoFile::kReadAsEmpty) {
    memoState = kMemoFileMissing;
    missingReadsEmpty_ = true;
    readOnly = true;
    lines = std::make_unique<StringItemCollection>(50, 10, kMaxMemoLines);
  } else {
    memoState = kMemoFileMissing;
    error(platform::kDosFileNotFound, kInfoMemoMissing);
  }
}

DbtMemo::~DbtMemo() {
  try {
    DbtMemo::close();
  } catch (...) {
  }
}

void DbtMemo::openMemo() {
  if (memoState == kMemoOpen || fileMissing()) return;
  openFile(kBlockSize);
  memoState = kMemoOpen;
  if (isOpen()) setBlockSize(headerBlockSize());
}

void DbtMemo::close() {
  if (lines) lines->freeAll();
  truncated = false;
  DataFile::close();
  memoState = fileMissing() ? kMemoFileMissing : kMemoClosed;
}

void DbtMemo::setBlockSize(int size) {
  blockSize = size;
  if (isOpen()) unitSize = size;
  buffer_.assign(2 * static_cast<size_t>(size), 0);
  window_.assign(static_cast<size_t>(kWindowBlocks) * static_cast<size_t>(size), 0);
  pending_.assign(window_.size(), 0);
  pendingCount_ = 0;
}

void DbtMemo::setLineWidth(int width) { lineWidth = std::clamp(width, 1, 254); }

// ---- Lines -------------------------------------------------------------------------------------------

void DbtMemo::clearLines() {
  if (lines && lines->count() > 0) lines->freeAll();
}

int DbtMemo::lineCount() const { return lines ? lines->count() : 0; }

bool DbtMemo::appendLine(uint8_t tag, const std::string& text) {
  if (!lines || truncated) return false;
  int64_t bytes = static_cast<int64_t>(std::min<size_t>(text.size(), kMaxLineBytes)) + 2;
  if (loadedBytes_ + bytes > loadBudget_ || lines->count() >= lines->maxSize()) {
    truncated = true;
    readDone_ = true;
    return false;
  }
  lines->insertText(tag, text);
  loadedBytes_ += bytes;
  return true;
}

std::string DbtMemo::getLine(int n) {
  if (!lines) return {};
  const StringItem* item = lines->at(n);
  if (!item) return {};
  lastTag = item->tag;
  return item->text;
}

void DbtMemo::putLine(int n, const std::string& text) {
  if (!lines) return;
  std::string shortText = text.substr(0, 255);
  if (n < 0) {
    lines->insertText(kHardReturn, shortText);
  } else if (n < lines->count()) {
    lines->atInsertText(kHardReturn, shortText, n);
  }
}

// ---- Block transfers ---------------------------------------------------------------------------------

int64_t DbtMemo::fileBytes() {
  uint64_t bytes = 0;
  lastError = file_.size(bytes);
  if (lastError != 0) {
    error(lastError, kInfoFileSize);
    return 0;
  }
  return static_cast<int64_t>(bytes);
}

int64_t DbtMemo::endBlock() { return (fileBytes() + blockSize - 1) / blockSize; }

int DbtMemo::readBlockImage(int64_t block, uint8_t* image) {
  std::memset(image, 0, static_cast<size_t>(blockSize));
  if (block < 0) return 0;
  readBlock(block, image, 1);
  if (transferred == 1) return blockSize;
  // Short of a whole block: the file ends here, perhaps inside the block.
  int64_t held = fileBytes() - block * blockSize;
  return static_cast<int>(std::clamp<int64_t>(held, 0, blockSize));
}

void DbtMemo::writeBlockImage(int64_t block, const uint8_t* image) {
  writeBlock(block, image, 1);
  if (lastError != 0) throw WriteStopped{};  // reported by the write
}

void DbtMemo::reserveBlockRoom(int64_t first, int64_t count) {
  const int64_t end = (first + count) * blockSize;
  const int64_t bytes = fileBytes();
  if (end <= bytes) return;  // inside the file: the blocks are there
  if (!reserveRoom(std::max(bytes, first * blockSize), end - std::max(bytes, first * blockSize), kInfoWrite))
    throw WriteStopped{};
}

int DbtMemo::SequentialReader::read(int64_t block, uint8_t* image) {
  const int64_t size = memo_.blockSize;
  std::memset(image, 0, static_cast<size_t>(size));
  if (block < 0) return 0;
  uint8_t* window = memo_.window_.data();
  if (first_ < 0 || block < first_ || block >= first_ + kWindowBlocks) {
    first_ = block;
    std::memset(window, 0, memo_.window_.size());
    memo_.readBlock(block, window, kWindowBlocks);
    bytes_ = memo_.transferred * size;
    if (memo_.transferred < kWindowBlocks) {
      // The file ends inside the window, perhaps inside a block.
      bytes_ = std::clamp<int64_t>(memo_.fileBytes() - block * size, 0, kWindowBlocks * size);
    }
  }
  int64_t at = (block - first_) * size;
  int64_t held = std::clamp<int64_t>(bytes_ - at, 0, size);
  std::memcpy(image, window + at, static_cast<size_t>(held));
  return static_cast<int>(held);
}

void DbtMemo::writeMemoBlock(int64_t block, const uint8_t* image) {
  if (pendingCount_ > 0 && (block != pendingFirst_ + pendingCount_ || pendingCount_ == kWindowBlocks))
    flushMemoBlocks();
  if (pendingCount_ == 0) pendingFirst_ = block;
  std::memcpy(pending_.data() + static_cast<size_t>(pendingCount_) * static_cast<size_t>(blockSize), image,
              static_cast<size_t>(blockSize));
  ++pendingCount_;
}

void DbtMemo::flushMemoBlocks() {
  if (pendingCount_ == 0) return;
  int count = pendingCount_;
  pendingCount_ = 0;
  writeBlock(pendingFirst_, pending_.data(), count);
  if (lastError != 0) throw WriteStopped{};  // reported by the write
}

// ---- Loading -----------------------------------------------------------------------------------------

namespace {

// Cuts the paragraphs of a memo being read into lines as their text comes in, by the wrap rule of
// memo_wrap.h. It holds only the part of a paragraph not yet cut into lines: a line is cut as soon as
// the wrap's reach (w + 2 characters) follows its start, which settles where it ends whatever comes after.
// `sink(tag, text)` takes each line and answers false to end the load.
template <class Sink>
class ParagraphCutter {
 public:
  ParagraphCutter(int width, const CodePage* page, Sink sink)
      : width_(width), page_(page), reach_(wrapReach(width, page)), sink_(sink) {
    tail_.reserve(2 * reach_ + 8);
  }

  // Bytes that may be added before the next line is due to be cut (at least 1).
  size_t room() const { return reach_ - tail_.size(); }

  void add(const char* text, size_t count) {
    if (count == 0) return;
    tail_.append(text, count);
    last_ = static_cast<uint8_t>(text[count - 1]);
    while (tail_.size() >= reach_ && !stopped_) cutLine(false);
  }
  void add(uint8_t c) {
    const char ch = static_cast<char>(c);
    add(&ch, 1);
  }

  // Another program's soft return: a space where it parted two words, nothing after a space or hyphen
  // or at the start of a paragraph. Decided on the paragraph's text, so no load adds a second one.
  void softReturn() {
    if (last_ >= 0 && !isWrapBreak(static_cast<char>(last_))) add(' ');
  }

  // A hard line end: the rest of the paragraph becomes its last lines (an empty paragraph one empty line).
  void endParagraph() {
    while (!stopped_ && !cutLine(true)) {
    }
    tail_.clear();
    last_ = -1;
  }

  // The end of the memo ends a paragraph that has begun.
  void endMemo() {
    if (last_ >= 0) endParagraph();
  }

 private:
  // Cuts off the next line; answers whether it was the paragraph's last (only once the paragraph ended).
  bool cutLine(bool paragraphEnded) {
    const size_t end = wrapLineEnd(tail_, 0, width_, page_);
    const bool last = paragraphEnded && end >= tail_.size();
    stopped_ = !sink_(last ? kHardReturn : kSoftReturn, tail_.substr(0, end));
    tail_.erase(0, end);
    return last;
  }

  int width_;
  const CodePage* page_;
  size_t reach_;
  Sink sink_;
  std::string tail_;  // the paragraph's text from the start of its next line
  int last_ = -1;     // the paragraph's last character so far; -1 while it is empty
  bool stopped_ = false;
};

}  // namespace

void DbtMemo::loadMemo(int32_t block) {
  firstBlock = block;
  blockCount = 0;
  clearLines();
  truncated = false;
  loadedBytes_ = 0;
  loadBudget_ = platform::freeMemory();
  if (block == 0 || fileMissing()) return;
  SequentialReader reader(*this);
  bufferValid_ = reader.read(block, buffer_.data());
  if (!beginRead()) return;

  ParagraphCutter cutter(lineWidth, codePage, [this](uint8_t tag, const std::string& text) { return appendLine(tag, text); });
  bool afterCarriageReturn = false;  // the byte before was a CR, whose line feed may follow
  bool softReturnMark = false;       // the byte before was 0x8D: a soft return when a line feed follows
  // A 0x8D that turned out to be no soft return is the character (code page 437 "ì").
  auto settleMark = [&] {
    if (softReturnMark) cutter.add(kSoftReturn);
    softReturnMark = false;
  };
  auto endMemo = [&] {
    settleMark();
    readDone_ = true;
    cutter.endMemo();
  };
  while (!readDone_) {
    if (bufferValid_ > 0) ++blockCount;
    while (bufferPos_ < bufferValid_ && !readDone_) {
      // A run of ordinary bytes goes in at once, up to where the next line is due to be cut.
      int64_t stop = std::min<int64_t>(bufferValid_, bufferPos_ + static_cast<int64_t>(cutter.room()));
      if (memoLength_ > bytesRead_) stop = std::min(stop, bufferPos_ + (memoLength_ - bytesRead_));
      int64_t run = bufferPos_;
      while (run < stop && isOrdinary(buffer_[static_cast<size_t>(run)], softReturns)) ++run;
      if (run > bufferPos_) {
        settleMark();
        cutter.add(reinterpret_cast<const char*>(buffer_.data()) + bufferPos_, static_cast<size_t>(run - bufferPos_));
        bytesRead_ += run - bufferPos_;
        bufferPos_ = run;
        afterCarriageReturn = false;
        if (bytesRead_ == memoLength_) endMemo();
        continue;
      }
      // One byte at a time: line ends, the soft return's mark and the end mark.
      const uint8_t c = buffer_[static_cast<size_t>(bufferPos_)];
      switch (c) {
        case 0x1A:
          endMemo();
          break;
        case kSoftReturn:
          settleMark();
          if (softReturns) softReturnMark = true;
          else cutter.add(c);  // a byte of a character that takes several
          break;
        case 0x0A:
          if (softReturnMark) {
            softReturnMark = false;
            cutter.softReturn();
          } else if (!afterCarriageReturn) {
            cutter.endParagraph();  // a line feed alone (a Unix program's memo) ends a line as CR LF does
          }
          break;
        case kHardReturn:
          settleMark();
          cutter.endParagraph();
          break;
        default:
          settleMark();
          cutter.add(c);
      }
      afterCarriageReturn = c == kHardReturn;
      ++bufferPos_;
      ++bytesRead_;
      if (!readDone_ && bytesRead_ == memoLength_) endMemo();
    }
    if (readDone_) break;
    if (bufferValid_ < blockSize) {
      endMemo();  // the file ends inside the memo: what was read so far is the memo
      break;
    }
    bufferValid_ = reader.read(firstBlock + blockCount, buffer_.data());
    bufferPos_ = 0;
  }
}

// ---- Saving ------------------------------------------------------------------------------------------

bool DbtMemo::lockForSave() {
  if (!shared) return false;
  for (int attempt = 0; attempt < kSaveLockAttempts; ++attempt) {
    if (lock(0, 1) == 0) return true;
    // Under DOS every lock call waited through the sharing retries before it failed; here a refusal
    // is immediate, so the attempts are spread over about half a second.
    if (attempt + 1 < kSaveLockAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
  }
  error(5, kInfoMemoLock);
  return false;
}

void DbtMemo::emitBytes(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (bufferPos_ == blockSize) {
      writeMemoBlock(writeBlockNo_++, buffer_.data());
      bufferPos_ = 0;
    }
    size_t room = static_cast<size_t>(blockSize - bufferPos_);
    size_t take = std::min(room, count);
    std::memcpy(buffer_.data() + bufferPos_, bytes, take);
    bufferPos_ += static_cast<int64_t>(take);
    bytes += take;
    count -= take;
  }
}

int32_t DbtMemo::saveMemo(int32_t block) { return saveLines(block, false, nullptr); }

int32_t DbtMemo::saveLines(int32_t block, bool keepOld, UndoImage* image) {
  writeFailed = true;  // until the save is through
  if (fileMissing()) {
    error(platform::kDosFileNotFound, kInfoMemoMissing);
    return block;
  }
  if (readOnly) {
    error(platform::kDosAccessDenied, kInfoWrite);
    return block;
  }
  if (truncated) {
    // Only the start of the memo is in memory: writing the lines would cut the rest off.
    reportDamage(kErrNotEnoughMemory, kInfoWrite,
                 "the memo at block " + std::to_string(firstBlock) +
                     " is larger than the memory allows and was loaded only in part; saving it would cut it");
    return block;
  }
  lockForSave();
  struct Release {  // the lock never outlives the save; a failed save leaves the object as it found it
    DbtMemo& memo;
    int64_t firstBlock, blockCount;
    bool done = false;
    ~Release() {
      memo.keepOldMemo_ = false;
      memo.pendingCount_ = 0;
      if (!done) {
        memo.firstBlock = firstBlock;
        memo.blockCount = blockCount;
      }
      try {
        memo.unlock();
      } catch (...) {
      }
    }
  } release{*this, firstBlock, blockCount};
  UndoScope undo(*this);  // a failed write puts back what the save wrote, before the lock goes
  keepOldMemo_ = keepOld;
  int32_t answer = block;
  try {
    answer = writeLines(block);
  } catch (const WriteStopped&) {
    return block;  // reported; taken back by the scope
  }
  if (image != nullptr) *image = takeUndoImage();
  undo.commit();
  release.done = true;
  writeFailed = false;
  return answer;
}

bool DbtMemo::endsParagraph(int n) {
  return n + 1 >= lineCount() || lines->at(n)->tag != kSoftReturn;
}

int32_t DbtMemo::writeLines(int32_t block) {
  firstBlock = block;
  int64_t n = 0;  // the bytes written: every line's text, and CR LF after each paragraph
  for (int i = 0; i < lineCount(); ++i) {
    n += static_cast<int64_t>(lines->at(i)->text.size());
    if (endsParagraph(i) && (finalLineEnd_ || i + 1 < lineCount())) n += 2;
  }
  if (lineCount() == 0) return 0;

  reserveBlocks(n);
  writeBlockNo_ = firstBlock;
  pendingCount_ = 0;
  static constexpr uint8_t kLineEnd[2] = {kHardReturn, 0x0A};
  for (int i = 0; i < lineCount(); ++i) {
    const StringItem* item = lines->at(i);
    emitBytes(reinterpret_cast<const uint8_t*>(item->text.data()), item->text.size());
    // The last line ends the memo's last paragraph (where the layout ends a memo with a line end).
    if (endsParagraph(i) && (finalLineEnd_ || i + 1 < lineCount())) emitBytes(kLineEnd, 2);
  }
  if (bufferPos_ == blockSize) {
    writeMemoBlock(writeBlockNo_++, buffer_.data());
    bufferPos_ = 0;
  }
  writeEndMark();
  if (bufferPos_ < blockSize)
    std::memset(buffer_.data() + bufferPos_, 0, static_cast<size_t>(blockSize - bufferPos_));
  writeMemoBlock(writeBlockNo_, buffer_.data());
  flushMemoBlocks();
  return static_cast<int32_t>(firstBlock);
}

// ---- Factory -----------------------------------------------------------------------------------------

std::unique_ptr<DbtMemo> newDbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing) {
  if (version == 0x83) return std::make_unique<Dbase3Memo>(tableFile, ifMissing);
  if (version == 0x8B) return std::make_unique<Dbase4Memo>(tableFile, ifMissing);
  if (version == 0xF5) return std::make_unique<FptMemo>(tableFile, ifMissing);
  return nullptr;
}

}  // namespace dbf
