// MemoText: the texts of a table's memo fields, for the dump.
//
// A memo is loaded through the engine's memo object (word-wrapped lines with their tags) and joined
// back into its text: a line wrapped by the loader runs on into the next one, a hard line ends with a
// line feed. So a memo's paragraphs come out as stored, each ended by a line feed (the end of a memo
// included); a soft return another program stored (8D 0A) comes out as the space it stands for (nothing
// after a space or hyphen), and a 0x8D without a line feed after it is the character it is.
//
// The memo file (the table's companion ".DBT", or ".FPT" for FoxPro) is bound at construction and opened at the first memo
// read. A missing memo file is no error here: every memo reads as empty and fileMissing() says so. A
// table whose version byte names no memo layout (0x03, 0xFB) has no memo file: its memo fields read as
// empty. A memo larger than the memory budget reads as the part that fits; partialMemos() counts them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dbf/dbf_table.h"
#include "memo/dbt_memo.h"

namespace dbftool {

class MemoText {
 public:
  // `tableFile` is the table's file name; `softReturns` false for a code page whose characters take
  // several bytes (8D is then part of a character, see DbtMemo::softReturns).
  MemoText(const std::string& tableFile, uint8_t memoLayout, bool softReturns);

  // The text of the memo a memo field's stored text names (the table's bytes); empty for none.
  std::string text(std::string_view storedField);

  bool fileMissing() const { return memo_ && memo_->fileMissing(); }
  const std::string& fileName() const { return memo_ ? memo_->fileName : noName_; }
  int64_t partialMemos() const { return partialMemos_; }

 private:
  std::unique_ptr<dbf::DbtMemo> memo_;
  bool opened_ = false;
  int64_t partialMemos_ = 0;
  std::string noName_;
};

}  // namespace dbftool
