// Dbase3Memo: the memo file of a dBASE III table (version byte 0x83).
//
// A memo's text starts at byte 0 of its first block and ends with two 0x1A bytes (one, in the last byte,
// when the text leaves exactly one byte of its last block); the rest of the last block is zero. A memo
// of n text bytes takes (n div 512) + 1 blocks. Header bytes 0-3 name the block where the next memo is
// appended. Freed blocks are never reused: a memo that still fits its old blocks is rewritten in place,
// a longer one moves to the end.
//
// Owned like any DbtMemo, by its table.
#pragma once

#include "memo/dbt_memo.h"

namespace dbf {

class Dbase3Memo : public DbtMemo {
 public:
  explicit Dbase3Memo(const std::string& tableFile, MissingMemoFile ifMissing = MissingMemoFile::kReport)
      : DbtMemo(tableFile, 0x83, ifMissing) {}

  void reserveBlocks(int64_t n) override;
  void releaseBlocks(int64_t) override {}
  int64_t blocksOf(int64_t block) override;
  void writeEndMark() override;
  bool beginRead() override;
};

}  // namespace dbf
