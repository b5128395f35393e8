// FoxPro memo layout: a big-endian header and block headers, memos rewritten in place or appended at
// the header's next free block.
//
// A header with a damaged block size is reported when the file is opened, and every later load or save
// is refused again with the same words, so nothing is read or written through a wrong block size. A
// header whose next free block lies inside the header or past the end of the file gets its memo at the
// end of the file (the one place sure to hold nothing), and the header then names the block after it.
// A file shorter than its header (new, or cut) gets a fresh header with the default block size.
#include "memo/fpt_memo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime_error.h"

namespace dbf {

int FptMemo::headerBlockSize() {
  damage_.clear();
  if (fileBytes() < kHeaderBytes) return kDefaultBlockSize;
  uint8_t bytes[2];
  size_t got = 0;
  if (file_.readAt(6, bytes, 2, got) != 0 || got < 2) return kDefaultBlockSize;
  const int size = bytes[0] << 8 | bytes[1];
  if (size < kMinFptBlockSize) {
    damage_ = "the header gives a block size of " + std::to_string(size) + " bytes, too small for a memo block";
    reportDamage(kErrDamagedDbt, kInfoMemoBlock, damage_);
    return kDefaultBlockSize;
  }
  return size;
}

std::string FptMemo::damageAt(int64_t block, int held, const uint8_t* image) {
  if (!damage_.empty()) return damage_;
  if (block < headerBlocks()) return "memo block " + std::to_string(block) + " lies inside the file's header";
  if (held == 0) return "memo block " + std::to_string(block) + " lies beyond the end of the file";
  if (held < 8) return "memo block " + std::to_string(block) + " is cut off by the end of the file";
  const int64_t end = block * blockSize + 8 + getBe32(image + 4);
  const int64_t bytes = fileBytes();
  if (end > bytes)
    return "the memo at block " + std::to_string(block) + " is " + std::to_string(getBe32(image + 4)) +
           " bytes long, past the end of the file (" + std::to_string(bytes) + " bytes)";
  return {};
}

bool FptMemo::beginRead() {
  const uint8_t* b = buffer_.data();
  if (std::string damage = damageAt(firstBlock, bufferValid_, b); !damage.empty()) {
    reportDamage(kErrDamagedDbt, kInfoMemoBlock, damage);
    return false;
  }
  memoLength_ = static_cast<int64_t>(getBe32(b + 4)) + 8;
  bufferPos_ = 8;
  bytesRead_ = 8;
  readDone_ = memoLength_ == 8;
  return true;
}

bool FptMemo::memoHeader(int64_t block, uint32_t& type, uint32_t& length) {
  if (block <= 0 || !isOpen()) return false;
  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  const int held = readBlockImage(block, image.data());
  if (!damageAt(block, held, image.data()).empty()) return false;
  type = getBe32(image.data());
  length = getBe32(image.data() + 4);
  return true;
}

std::string FptMemo::memoDamage(int64_t block) {
  if (!isOpen()) return "the memo file is not open";
  std::vector<uint8_t> image(static_cast<size_t>(blockSize));
  const int held = readBlockImage(block, image.data());
  return damageAt(block, held, image.data());
}

int64_t FptMemo::blocksOf(int64_t block) {
  uint32_t type = 0, length = 0;
  if (!memoHeader(block, type, length)) return 0;
  const int64_t blocks = std::max<int64_t>(1, (static_cast<int64_t>(length) + 8 + blockSize - 1) / blockSize);
  return std::min(blocks, endBlock() - block);
}

void FptMemo::reserveBlocks(int64_t n) {
  if (!damage_.empty()) {
    reportDamage(kErrDamagedDbt, kInfoMemoBlock, damage_);
    throw WriteStopped{};
  }
  const int64_t needed = std::max<int64_t>(1, (n + 8 + blockSize - 1) / blockSize);
  auto startMemo = [&] {
    putBe32(buffer_.data(), kTextMemo);
    putBe32(buffer_.data() + 4, static_cast<uint32_t>(n));
    bufferPos_ = 8;
    blockCount = needed;
  };
  if (firstBlock > 0 && blocksOf(firstBlock) >= needed) {
    startMemo();  // written over in place: its blocks hold it
    return;
  }
  std::vector<uint8_t> header(static_cast<size_t>(blockSize), 0);
  const int64_t headerEnd = headerBlocks();
  if (fileBytes() < kHeaderBytes) {
    // A fresh header, its next free block the first past it.
    reserveBlockRoom(0, headerEnd + needed);
    for (int64_t b = headerEnd - 1; b >= 0; --b) {
      if (b == 0) {
        putBe32(header.data(), static_cast<uint32_t>(headerEnd));
        header[6] = static_cast<uint8_t>(blockSize >> 8);
        header[7] = static_cast<uint8_t>(blockSize);
      }
      writeBlockImage(b, header.data());
    }
  }
  const int64_t end = std::max(endBlock(), headerEnd);
  readBlockImage(0, header.data());
  int64_t next = getBe32(header.data());
  if (next < headerEnd || next > end) next = end;
  reserveBlockRoom(next, needed);  // before the header names the new blocks
  putBe32(header.data(), static_cast<uint32_t>(next + needed));
  writeBlockImage(0, header.data());
  firstBlock = next;
  startMemo();
}

}  // namespace dbf
