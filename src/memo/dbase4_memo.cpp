// dBASE IV memo layout: memos with a block header, and a chain of free runs reused first fit.
//
// Block 0 (the header): bytes 0-3 the first free run (the head of the chain), bytes 4-7 written as 0 whenever a memo is
// freed, bytes 20-21 the block size (0 is taken for 512; a fresh header gets 512). Memo: FF FF, 08 00, the 32-bit
// length (text + 8), the text from byte 8. Free run: the first block of a run holds the next run at bytes 0-3, the
// run's length in blocks at bytes 4-7 and a copy of header bytes 8 to the end of the block. The chain ends at the block
// number equal to the end of the file (a partial last block counts as a block), where new blocks are appended.
//
// A damaged chain is never followed blindly: a run outside the file, a run reaching past its end, or
// more runs than the file has blocks (a loop) is reported as a damaged memo file (1011). When the report
// returns, the walk stops there and the memo goes to the end of the file, which also cuts the bad link.
#include "memo/dbase4_memo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dbf {

int Dbase4Memo::headerBlockSize() {
  // A file shorter than the 512-byte header has none yet: the first save gives it one.
  if (fileBytes() < kBlockSize) return kBlockSize;
  uint8_t bytes[2];
  size_t got = 0;
  if (file_.readAt(20, bytes, 2, got) != 0 || got < 2) return kBlockSize;
  int size = get16(bytes);
  if (size == 0) return kBlockSize;
  if (size < kMinBlockSize) {
    reportDamage(kErrDamagedDbt, kInfoMemoBlock,
                 "the header gives a block size of " + std::to_string(size) + " bytes, too small for a memo block");
    return kBlockSize;
  }
  return size;
}

bool Dbase4Memo::beginRead() {
  const uint8_t* b = buffer_.data();
  if (get16(b) != 0xFFFF) {
    reportDamage(kErrBadMemoBlock, kInfoMemoBlock,
                 bufferValid_ == 0
                     ? "memo block " + std::to_string(firstBlock) + " lies beyond the end of the file"
                     : "memo block " + std::to_string(firstBlock) + " does not start with FF FF");
    return false;
  }
  memoLength_ = get32(b + 4);
  bufferPos_ = get16(b + 2);
  bytesRead_ = bufferPos_;
  readDone_ = bytesRead_ == memoLength_;
  return true;
}

int64_t Dbase4Memo::blocksOf(int64_t block) {
  if (block <= 0) return 0;
  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  if (readBlockImage(block, image.data()) < 8 || get16(image.data()) != 0xFFFF) return 0;
  // The blocks the memo's bytes take. Other programs give a memo that fills its last block exactly no
  // further block, so counting one more here would free the first block of the next memo.
  int64_t length = get32(image.data() + 4);
  int64_t blocks = std::max<int64_t>(1, (length + blockSize - 1) / blockSize);
  return std::min(blocks, endBlock() - block);
}

int64_t Dbase4Memo::readHeader(uint8_t* image) {
  if (fileBytes() < blockSize) {
    // No whole block: a fresh header whose chain is empty (it names block 1, the end of the file).
    std::memset(image, 0, static_cast<size_t>(blockSize));
    put32(image, 1);
    put16(image + 20, static_cast<uint16_t>(blockSize));
    writeBlockImage(0, image);
    return 1;
  }
  readBlockImage(0, image);
  return endBlock();
}

void Dbase4Memo::releaseBlocks(int64_t block) {
  int64_t count = blocksOf(block);
  if (count == 0) return;  // no memo there: nothing to free
  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  readHeader(image.data());
  // The freed run points to the old head and records its length; the header then points to it.
  put32(image.data() + 4, static_cast<uint32_t>(count));
  writeBlockImage(block, image.data());
  put32(image.data(), static_cast<uint32_t>(block));
  put32(image.data() + 4, 0);
  writeBlockImage(0, image.data());
}

void Dbase4Memo::reserveBlocks(int64_t n) {
  int64_t needed = (n + 8) / blockSize + 1;
  // A plain save frees the old memo first, so its blocks can be taken again at once; a save that is part
  // of a record's update leaves it for the record to name until the record is written.
  if (firstBlock > 0 && !keepOldMemo_) releaseBlocks(firstBlock);

  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  if (fileBytes() < blockSize) reserveBlockRoom(0, 1 + needed);  // a fresh header, and the memo after it
  int64_t end = readHeader(image.data());
  int64_t cur = get32(image.data());
  int64_t prev = 0;
  int64_t next = 0;
  bool found = false;
  for (int64_t runs = 0; !found && cur != end; ++runs) {
    std::string damage;
    if (cur < 1 || cur > end) {
      damage = "the free chain names block " + std::to_string(cur) + ", outside the file's " +
               std::to_string(end) + " blocks";
    } else if (runs >= end - 1) {
      damage = "the free chain loops (it comes back to block " + std::to_string(cur) + ")";
    }
    uint32_t runNext = 0;
    int64_t runLength = 0;
    if (damage.empty()) {
      readBlockImage(cur, image.data());
      runNext = get32(image.data());
      runLength = get32(image.data() + 4);
      if (cur + runLength > end)
        damage = "the free run at block " + std::to_string(cur) + " (" + std::to_string(runLength) +
                 " blocks) reaches past the end of the file";
    }
    if (!damage.empty()) {
      reportDamage(kErrDamagedDbt, kInfoMemoBlock, damage);
      cur = end;  // the memo goes to the end; the link to the damage is replaced below
      break;
    }
    if (needed <= runLength) {
      found = true;
      next = runNext;
      if (needed < runLength) {
        // The rest of the run stays free, as a run of its own that keeps the old link.
        next = cur + needed;
        put32(image.data() + 4, static_cast<uint32_t>(runLength - needed));
        writeBlockImage(next, image.data());
      }
    } else {
      prev = cur;
      cur = runNext;
    }
  }
  if (!found) {
    next = end + needed;
    reserveBlockRoom(end, needed);  // the memo goes to the end: room first, before the chain names it
  }

  readBlockImage(prev, image.data());
  put32(image.data(), static_cast<uint32_t>(next));
  writeBlockImage(prev, image.data());

  firstBlock = cur;
  blockCount = needed;
  put16(buffer_.data(), 0xFFFF);
  put16(buffer_.data() + 2, 8);
  put32(buffer_.data() + 4, static_cast<uint32_t>(n + 8));
  bufferPos_ = 8;
}

}  // namespace dbf
