// Dbase4Memo: the memo file of a dBASE IV table (version byte 0x8B).
//
// Blocks are of the size header bytes 20-21 give (512 when they hold 0 or the file is shorter than a 512-byte header;
// below 64 bytes the header is refused as damaged). The header keeps its 512 bytes whatever the block size: with
// smaller blocks it spans several. A memo's first block starts with an 8-byte block header (FF FF, the 16-bit text
// offset 8, the 32-bit length of text + 8); the text follows, no end mark, the rest of the last block zero. A memo of n
// text bytes takes ((n + 8) div block size) + 1 blocks. Freed memos join a chain of free runs that new and grown memos
// are placed in first fit; the chain starts at header bytes 0-3 and ends at the end of the file.
//
// Owned like any DbtMemo, by its table.
#pragma once

#include "memo/dbt_memo.h"

namespace dbf {

class Dbase4Memo : public DbtMemo {
 public:
  explicit Dbase4Memo(const std::string& tableFile, MissingMemoFile ifMissing = MissingMemoFile::kReport)
      : DbtMemo(tableFile, 0x8B, ifMissing) {}

  void reserveBlocks(int64_t n) override;
  void releaseBlocks(int64_t block) override;
  int64_t blocksOf(int64_t block) override;
  void writeEndMark() override {}
  bool beginRead() override;

 protected:
  int headerBlockSize() override;

 private:
  // Reads the header into `image`, giving a file without a whole block a fresh header first; answers
  // the end of the file in blocks (where the free chain ends).
  int64_t readHeader(uint8_t* image);
};

}  // namespace dbf
