// MemoText: the texts of a table's memo fields, for the dump.
//
// A memo is loaded through the engine's memo object (word-wrapped lines with their tags) and joined
// back into its text: a line wrapped by the loader runs on into the next one, a hard line ends with a
// line feed. So a memo's paragraphs come out as stored, each line ended by a line feed (the end of a
// memo included), and a soft return stored in the file joins its two lines with a blank.
//
// The memo file is opened at the first memo field read. A table whose version byte names no memo
// layout (0x03, 0xF5) has no memo file: its memo fields read as empty.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dbf/dbf_table.h"
#include "memo/dbt_memo.h"

namespace dbftool {

class MemoText {
 public:
  // `tableName` without extension; the memo file is that name + ".DBT".
  MemoText(const std::string& tableName, uint8_t memoLayout) : tableName_(tableName), layout_(memoLayout) {}

  // The text of the memo a memo field's stored text names (code page 437 bytes); empty for none.
  std::string text(std::string_view storedField);

 private:
  std::string tableName_;
  uint8_t layout_;
  std::unique_ptr<dbf::DbtMemo> memo_;
};

}  // namespace dbftool
