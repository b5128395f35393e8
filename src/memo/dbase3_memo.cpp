// dBASE III memo layout: text ended by 0x1A 0x1A, memos appended at the header's next free block.
//
// Block 0 (the header): bytes 0-3 the next free block, byte 16 the version 0x03 (not read), the rest
// unused. Memo blocks: the text from byte 0, then 1A 1A, then zeros to the end of the block. A memo's
// length is not stored: it runs to the first 0x1A, so blocksOf counts blocks up to the first block that
// holds one (or to the end of the file, when a damaged memo has none). A header whose next free block
// is 0 or lies past the end of the file gets its memo at the end of the file.
#include "memo/dbase3_memo.h"

#include <cstring>
#include <vector>

namespace dbf {

bool Dbase3Memo::beginRead() {
  memoLength_ = 0;  // no stored length: only a 0x1A (or the end of the file) ends the memo
  bufferPos_ = 0;
  bytesRead_ = 0;
  readDone_ = false;
  return true;
}

void Dbase3Memo::writeEndMark() {
  // Both bytes go into the buffer; when only one byte of the block was left, the second lies in the
  // spill room and is never written.
  buffer_[static_cast<size_t>(bufferPos_)] = 0x1A;
  buffer_[static_cast<size_t>(bufferPos_) + 1] = 0x1A;
  bufferPos_ += 2;
}

int64_t Dbase3Memo::blocksOf(int64_t block) {
  if (block <= 0) return 0;
  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  SequentialReader reader(*this);
  int64_t count = 0;
  for (int64_t b = block;; ++b) {
    int held = reader.read(b, image.data());
    if (held == 0) break;  // the end of the file
    ++count;
    if (std::memchr(image.data(), 0x1A, static_cast<size_t>(held)) != nullptr) break;
    if (held < blockSize) break;
  }
  return count;
}

void Dbase3Memo::reserveBlocks(int64_t n) {
  int64_t needed = n / blockSize + 1;
  if (firstBlock > 0) {
    blockCount = blocksOf(firstBlock);
    if (blockCount >= needed) {
      // Rewritten in place (the layout keeps no free list: a memo moved away would leave its blocks
      // unused for ever). Only a last block the file holds in part can grow it.
      reserveBlockRoom(firstBlock, needed);
      blockCount = needed;
      bufferPos_ = 0;
      return;
    }
  }
  // Append at the header's next free block, and move that number past the new memo.
  std::vector<uint8_t> header(static_cast<size_t>(blockSize), 0);
  if (fileBytes() < blockSize) {
    // A file without its header block: give it one, with the first memo block next.
    reserveBlockRoom(0, 1 + needed);
    put32(header.data(), 1);
    header[16] = 0x03;
    writeBlockImage(0, header.data());
  }
  int64_t end = endBlock();
  readBlockImage(0, header.data());
  int64_t next = get32(header.data());
  // A next free block of 0 (the header itself) or past the end of the file names no free place: the
  // end of the file is the one place sure to hold nothing, and appending there leaves no hole.
  if (next < 1 || next > end) next = end;
  reserveBlockRoom(next, needed);  // before the header names the new blocks
  put32(header.data(), static_cast<uint32_t>(next + needed));
  writeBlockImage(0, header.data());
  firstBlock = next;
  blockCount = needed;
  bufferPos_ = 0;
}

}  // namespace dbf
