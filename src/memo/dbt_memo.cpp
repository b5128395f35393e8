// The memo file: loading a memo into wrapped lines and saving lines back, common to both layouts.
//
// On disk the file is an array of 512-byte blocks (block n at byte 512 * n, numbers little-endian).
// Block 0 is the header; bytes 0-3 name the next free block. A memo starts at the beginning of a block
// and occupies consecutive blocks. Its text is a sequence of lines, each ended by 0D 0A (hard return,
// the end of a paragraph) or 8D 0A (soft return, a break made by wrapping). How the text's start and end
// are marked depends on the layout (dbase3_memo.cpp, dbase4_memo.cpp).
//
// Loading turns the bytes into lines of at most `lineWidth` characters (+1 when the break falls on the
// character just added): a soft return becomes a space unless the line already ends in a space or "-",
// so soft-wrapped text is re-flowed at the current width on every load. Loading stops at a 0x1A byte, at
// the length a dBASE IV memo gives, or at the end of the file, whichever comes first; what was read up
// to there is the memo.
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

#include "memo/dbase3_memo.h"
#include "memo/dbase4_memo.h"

namespace dbf {

DbtMemo::DbtMemo(const std::string& tableName, uint8_t version)
    : DataFile(tableName + ".DBT", platform::kOpenReadWriteDenyNone) {
  memoVersion = version;
  lineWidth = kDefaultLineWidth;
  if (exists) {
    memoState = kMemoClosed;
    lines = std::make_unique<StringItemCollection>(50, 10);
  } else {
    memoState = kMemoFileMissing;
    error(2, kInfoMemoMissing);
  }
}

DbtMemo::~DbtMemo() {
  try {
    DbtMemo::close();
  } catch (...) {
  }
}

void DbtMemo::openMemo() {
  if (memoState == kMemoOpen) return;
  openFile(kBlockSize);
  memoState = kMemoOpen;
}

void DbtMemo::close() {
  if (lines) lines->freeAll();
  DataFile::close();
  memoState = kMemoClosed;
}

void DbtMemo::setLineWidth(int width) { lineWidth = std::clamp(width, 1, 254); }

// ---- Lines -------------------------------------------------------------------------------------------

void DbtMemo::clearLines() {
  if (lines && lines->count() > 0) lines->freeAll();
}

int DbtMemo::lineCount() const { return lines ? lines->count() : 0; }

void DbtMemo::appendLine(uint8_t tag, const std::string& text) {
  if (lines) lines->insertText(tag, text);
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

int64_t DbtMemo::endBlock() { return (fileBytes() + kBlockSize - 1) / kBlockSize; }

int DbtMemo::readBlockImage(int64_t block, uint8_t* image) {
  std::memset(image, 0, kBlockSize);
  if (block < 0) return 0;
  readBlock(block, image, 1);
  if (transferred == 1) return kBlockSize;
  // Short of a whole block: the file ends here, perhaps inside the block.
  int64_t held = fileBytes() - block * kBlockSize;
  return static_cast<int>(std::clamp<int64_t>(held, 0, kBlockSize));
}

void DbtMemo::writeBlockImage(int64_t block, const uint8_t* image) { writeBlock(block, image, 1); }

int DbtMemo::SequentialReader::read(int64_t block, uint8_t* image) {
  std::memset(image, 0, kBlockSize);
  if (block < 0) return 0;
  uint8_t* window = memo_.window_.data();
  if (first_ < 0 || block < first_ || block >= first_ + kWindowBlocks) {
    first_ = block;
    std::memset(window, 0, memo_.window_.size());
    memo_.readBlock(block, window, kWindowBlocks);
    bytes_ = memo_.transferred * kBlockSize;
    if (memo_.transferred < kWindowBlocks) {
      // The file ends inside the window, perhaps inside a block.
      bytes_ = std::clamp<int64_t>(memo_.fileBytes() - block * kBlockSize, 0, kWindowBlocks * kBlockSize);
    }
  }
  int64_t at = (block - first_) * kBlockSize;
  int64_t held = std::clamp<int64_t>(bytes_ - at, 0, kBlockSize);
  std::memcpy(image, window + at, static_cast<size_t>(held));
  return static_cast<int>(held);
}

void DbtMemo::writeMemoBlock(int64_t block, const uint8_t* image) {
  if (pendingCount_ > 0 && (block != pendingFirst_ + pendingCount_ || pendingCount_ == kWindowBlocks))
    flushMemoBlocks();
  if (pendingCount_ == 0) pendingFirst_ = block;
  std::memcpy(pending_.data() + pendingCount_ * kBlockSize, image, kBlockSize);
  ++pendingCount_;
}

void DbtMemo::flushMemoBlocks() {
  if (pendingCount_ == 0) return;
  int count = pendingCount_;
  pendingCount_ = 0;
  writeBlock(pendingFirst_, pending_.data(), count);
}

// ---- Loading -----------------------------------------------------------------------------------------

namespace {
// Bytes that are text: everything but the line ends, the soft return and the end mark.
inline bool isOrdinary(uint8_t c) { return c != 0x1A && c != kSoftReturn && c != 0x0A && c != kHardReturn; }
}  // namespace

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
  if (block == 0) return;
  SequentialReader reader(*this);
  bufferValid_ = reader.read(block, buffer_.data());
  if (!beginRead()) return;

  std::string line;
  line.reserve(256);
  auto endParagraph = [&] {
    if (!line.empty()) appendLine(kHardReturn, line);
    line.clear();
  };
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
          break;
        case kHardReturn:
          appendLine(kHardReturn, line);
          line.clear();
          break;
        default:
          line.push_back(static_cast<char>(c));
      }
      if (static_cast<int>(line.size()) > lineWidth) wrapLine(line);
      ++bufferPos_;
      ++bytesRead_;
      if (!readDone_ && bytesRead_ == memoLength_) {
        readDone_ = true;
        endParagraph();
      }
    }
    if (readDone_) break;
    if (bufferValid_ < kBlockSize) {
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
    if (bufferPos_ == kBlockSize) {
      writeMemoBlock(writeBlockNo_++, buffer_.data());
      bufferPos_ = 0;
    }
    size_t room = static_cast<size_t>(kBlockSize - bufferPos_);
    size_t take = std::min(room, count);
    std::memcpy(buffer_.data() + bufferPos_, bytes, take);
    bufferPos_ += static_cast<int64_t>(take);
    bytes += take;
    count -= take;
  }
}

int32_t DbtMemo::saveMemo(int32_t block) {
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
  if (bufferPos_ == kBlockSize) {
    writeMemoBlock(writeBlockNo_++, buffer_.data());
    bufferPos_ = 0;
  }
  writeEndMark();
  if (bufferPos_ < kBlockSize)
    std::memset(buffer_.data() + bufferPos_, 0, static_cast<size_t>(kBlockSize - bufferPos_));
  writeMemoBlock(writeBlockNo_, buffer_.data());
  flushMemoBlocks();
  return static_cast<int32_t>(firstBlock);
}

// ---- Factory -----------------------------------------------------------------------------------------

std::unique_ptr<DbtMemo> newDbtMemo(const std::string& tableName, uint8_t version) {
  if (version == 0x83) return std::make_unique<Dbase3Memo>(tableName);
  if (version == 0x8B) return std::make_unique<Dbase4Memo>(tableName);
  return nullptr;
}

}  // namespace dbf
