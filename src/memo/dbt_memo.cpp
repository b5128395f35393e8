// The memo file: loading a memo into wrapped lines and saving lines back, common to both layouts.
//
// On disk the file is an array of blocks (512 bytes, or in dBASE IV the size header bytes 20-21 give;
// block n at byte n * size, numbers little-endian). Block 0 is the header; bytes 0-3 name the next free
// block. A memo starts at the beginning of a block and occupies consecutive blocks. Its text is a
// sequence of lines, each ended by 0D 0A (hard return, the end of a paragraph) or 8D 0A (soft return, a
// break made by wrapping). How the text's start and end are marked depends on the layout
// (dbase3_memo.cpp, dbase4_memo.cpp).
//
// Loading turns the bytes into lines of at most `lineWidth` characters (+1 when the break falls on the
// character just added): a soft return becomes a space unless the line already ends in a space or "-",
// so soft-wrapped text is re-flowed at the current width on every load. A line feed completes the line
// end of the CR or soft return before it; a line feed alone (a memo written by a Unix program) ends a
// hard line as CR LF does, so no two lines are ever glued together (a save writes CR LF). Loading stops
// at a 0x1A byte, at the length a dBASE IV memo gives, or at the end of the file, whichever comes first;
// what was read up to there is the memo. It also stops when the lines would take more than the memory
// budget; the load is then marked truncated and will not be saved.
//
// Saving streams the lines (text, tag byte, 0x0A) into the working buffer block by block (full blocks
// are gathered and written several at a time), then the layout's end mark, then zeros to the end of
// the last block. Long memos are read through a window of several blocks the same way. The whole save holds a
// lock on the first byte of the file, so saves of several programs never interleave; loads take no lock
// (a memo is placed before its block number is stored in a record, so a reader never sees it half
// written in place unless it is rewritten where it stands).
#include "memo/dbt_memo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/runtime_error.h"
#include "memo/dbase3_memo.h"
#include "memo/dbase4_memo.h"
#include "platform/file_names.h"
#include "platform/heap.h"

namespace dbf {

namespace {
constexpr size_t kMaxLineBytes = 255;  // a line is a ShortString

// Bytes that are text: everything but the line ends, the soft return and the end mark.
inline bool isOrdinary(uint8_t c) { return c != 0x1A && c != kSoftReturn && c != 0x0A && c != kHardReturn; }
}  // namespace

DbtMemo::DbtMemo(const std::string& tableFile, uint8_t version, MissingMemoFile ifMissing)
    : DataFile(platform::companionFileName(tableFile, ".DBT"), platform::kOpenReadWriteDenyNone) {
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

void DbtMemo::writeBlockImage(int64_t block, const uint8_t* image) { writeBlock(block, image, 1); }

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
}

// ---- Loading -----------------------------------------------------------------------------------------


// Cuts a line that grew one past the width after its last space or hyphen (at the width when it has
// none); the cut-off start becomes a soft line.
void DbtMemo::wrapLine(std::string& line) {
  size_t k = line.size();
  while (k > 0 && line[k - 1] != ' ' && line[k - 1] != '-') --k;
  if (k == 0) k = static_cast<size_t>(lineWidth);
  appendLine(kSoftReturn, line.substr(0, k));
  line.erase(0, k);
}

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

  std::string line;
  line.reserve(256);
  auto endParagraph = [&] {
    if (!line.empty()) appendLine(kHardReturn, line);
    line.clear();
  };
  uint8_t previous = 0;  // the byte read before the one at hand
  while (!readDone_) {
    if (bufferValid_ > 0) ++blockCount;
    while (bufferPos_ < bufferValid_ && !readDone_) {
      // A run of ordinary bytes that still fits the line goes in at once.
      int64_t stop = std::min<int64_t>(bufferValid_, bufferPos_ + (lineWidth - static_cast<int64_t>(line.size())));
      if (memoLength_ > bytesRead_) stop = std::min(stop, bufferPos_ + (memoLength_ - bytesRead_));
      int64_t run = bufferPos_;
      while (run < stop && isOrdinary(buffer_[static_cast<size_t>(run)])) ++run;
      if (run > bufferPos_) {
        line.append(reinterpret_cast<const char*>(buffer_.data()) + bufferPos_, static_cast<size_t>(run - bufferPos_));
        bytesRead_ += run - bufferPos_;
        bufferPos_ = run;
        previous = buffer_[static_cast<size_t>(run - 1)];
        if (bytesRead_ == memoLength_) {
          readDone_ = true;
          endParagraph();
        }
        continue;
      }
      // One byte at a time: line ends, the end mark, and the byte that wraps the line.
      uint8_t c = buffer_[static_cast<size_t>(bufferPos_)];
      switch (c) {
        case 0x1A:
          readDone_ = true;
          endParagraph();
          break;
        case kSoftReturn:
          if (!line.empty() && line.back() != ' ' && line.back() != '-') line.push_back(' ');
          break;
        case 0x0A:
          // The second byte of a CR LF or soft return; alone, a line end as CR LF.
          if (previous != kHardReturn && previous != kSoftReturn) {
            appendLine(kHardReturn, line);
            line.clear();
          }
          break;
        case kHardReturn:
          appendLine(kHardReturn, line);
          line.clear();
          break;
        default:
          line.push_back(static_cast<char>(c));
      }
      previous = c;
      if (static_cast<int>(line.size()) > lineWidth) wrapLine(line);
      ++bufferPos_;
      ++bytesRead_;
      if (!readDone_ && bytesRead_ == memoLength_) {
        readDone_ = true;
        endParagraph();
      }
    }
    if (readDone_) break;
    if (bufferValid_ < blockSize) {
      // The file ends inside the memo: what was read so far is the memo.
      readDone_ = true;
      endParagraph();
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

int32_t DbtMemo::saveMemo(int32_t block) {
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
  int32_t answer = 0;
  try {
    answer = writeLines(block);
  } catch (...) {
    // The lock never outlives a failed save.
    try {
      unlock();
    } catch (...) {
    }
    throw;
  }
  unlock();
  return answer;
}

int32_t DbtMemo::writeLines(int32_t block) {
  firstBlock = block;
  int64_t n = 0;
  for (int i = 0; i < lineCount(); ++i) {
    const StringItem* item = lines->at(i);
    if (item) n += static_cast<int64_t>(item->text.size()) + 2;
  }
  if (n == 0) return 0;

  reserveBlocks(n);
  writeBlockNo_ = firstBlock;
  pendingCount_ = 0;
  for (int i = 0; i < lineCount(); ++i) {
    const StringItem* item = lines->at(i);
    if (!item) continue;
    emitBytes(reinterpret_cast<const uint8_t*>(item->text.data()), item->text.size());
    const uint8_t lineEnd[2] = {item->tag, 0x0A};
    emitBytes(lineEnd, 2);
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
  return nullptr;
}

}  // namespace dbf
