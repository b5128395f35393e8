/*
 * Turns a memo field's block number into text: the constructor prepares the memo object, and
 * text() opens it once, loads the block and joins its lines.
 */
#include "dbftool/memo_text.h"

#include "dbftool/command.h"
#include "dbf/field_value.h"
#include "util/text.h"

namespace dbftool {

MemoText::MemoText(const std::string& tableFile, uint8_t memoLayout, bool softReturns) {
  if (memoLayout == 0) return;
  memo_ = dbf::newDbtMemo(tableFile, memoLayout, dbf::MissingMemoFile::kReadAsEmpty);
  if (!memo_) return;
  memo_->openMode = kOpenReadDenyNone;  // memos are only read
  memo_->softReturns = softReturns;
}

std::string MemoText::text(std::string_view storedField) {
  if (!memo_) return {};
  int32_t block = dbf::memoBlockNumber(storedField);
  // Block numbers of zero or below mean no memo, and return before the file is opened.
  if (block <= 0) return {};
  if (!opened_) {
    memo_->openMemo();
    opened_ = true;
  }
  memo_->loadMemo(block);
  // This counts loads, so a partial memo read twice is counted twice.
  if (memo_->truncated) ++partialMemos_;
  std::string result;
  for (int i = 0, n = memo_->lineCount(); i < n; ++i) {
    result += memo_->getLine(i);
    if (memo_->lastTag != dbf::kSoftReturn) result += '\n';
  }
  // FoxPro's memos end with their text, not with a line end.
  if (!memo_->endsWithLineEnd() && !result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

}  // namespace dbftool
