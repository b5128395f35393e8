// Dbase4Memo: the memo file of a dBASE IV table (version byte 0x8B).
//
// A memo's first block starts with an 8-byte block header (FF FF, the 16-bit text offset 8, the 32-bit
// length of text + 8); the text follows, no end mark, the rest of the last block zero. A memo of n text
// bytes takes ((n + 8) div 512) + 1 blocks. Freed memos join a chain of free runs that new and grown
// memos are placed in first fit; the chain starts at header bytes 0-3 and ends at the end of the file.
//
// Owned like any DbtMemo, by its table.
#pragma once

#include "memo/dbt_memo.h"

namespace dbf {

class Dbase4Memo : public DbtMemo {
 public:
  explicit Dbase4Memo(const std::string& tableName) : DbtMemo(tableName, 0x8B) {}

  void reserveBlocks(int64_t n) override;
  void releaseBlocks(int64_t block) override;
  int64_t blocksOf(int64_t block) override;
  void writeEndMark() override {}
  bool beginRead() override;

 private:
  // Reads the header into `image`, giving a file without a whole block a fresh header first; answers
  // the end of the file in blocks (where the free chain ends).
  int64_t readHeader(uint8_t* image);
};

}  // namespace dbf
