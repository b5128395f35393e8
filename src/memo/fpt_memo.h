// FptMemo: the memo file (".FPT") of a FoxPro 2 or Visual FoxPro table.
//
// On disk (numbers big-endian): a 512-byte header, bytes 0-3 the next free block, bytes 6-7 the block
// size (FoxPro's default is 64); blocks are numbered from the start of the file, so the first memo block
// is the first one past the header. A memo starts at a block boundary with its type (bytes 0-3: 1 text,
// 0 picture, 2 object) and the length of its data (bytes 4-7), then the data, the rest of its last
// block zero. There is no free list: a changed memo is written over its blocks when it still fits them,
// else at the next free block, which the header then moves past it.
//
// A damaged file is refused with (1011, 6199) and a line saying what is wrong: a block size below 16
// bytes (0 included), a memo block inside the header or past the end of the file, a length that runs
// past the end of the file. Memo texts are saved as FoxPro keeps them: paragraphs parted by CR LF, none
// after the last.
//
// Owned like any DbtMemo, by its table.
#pragma once

#include "memo/dbt_memo.h"

namespace dbf {

class FptMemo : public DbtMemo {
 public:
  static constexpr int kHeaderBytes = 512;
  static constexpr int kDefaultBlockSize = 64;
  static constexpr int kMinFptBlockSize = 16;
  static constexpr uint32_t kTextMemo = 1;

  explicit FptMemo(const std::string& tableFile, MissingMemoFile ifMissing = MissingMemoFile::kReport)
      : DbtMemo(tableFile, 0xF5, ifMissing, ".FPT") {
    finalLineEnd_ = false;
  }

  void reserveBlocks(int64_t n) override;
  void releaseBlocks(int64_t) override {}
  int64_t blocksOf(int64_t block) override;
  void writeEndMark() override {}
  bool beginRead() override;

  // The type and data length of the memo at `block`; false when no sound memo starts there.
  bool memoHeader(int64_t block, uint32_t& type, uint32_t& length);
  // What is wrong with the memo at `block` (> 0), as a load would report it; empty when it reads.
  std::string memoDamage(int64_t block);

  static uint32_t getBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }
  static void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
  }

 protected:
  int headerBlockSize() override;
  uint32_t storedNextFree(const uint8_t* header) const override { return getBe32(header); }

 private:
  // Blocks the 512-byte header takes.
  int64_t headerBlocks() const { return (kHeaderBytes + blockSize - 1) / blockSize; }
  // What is wrong with the memo at `block` (the empty text when it may be read).
  std::string damageAt(int64_t block, int held, const uint8_t* image);
  std::string damage_;  // the header itself is damaged: every load and save is refused
};

}  // namespace dbf
