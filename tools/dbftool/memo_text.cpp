#include "dbftool/memo_text.h"

#include "dbftool/command.h"
#include "util/text.h"

namespace dbftool {

std::string MemoText::text(std::string_view storedField) {
  if (layout_ == 0) return {};
  int32_t block = dbf::textToLong(dbf::trimRight(std::string(storedField)));
  if (block <= 0) return {};
  if (!memo_) {
    memo_ = dbf::newDbtMemo(tableName_, layout_);
    memo_->openMode = kOpenReadDenyNone;  // memos are only read
    memo_->openMemo();
  }
  memo_->loadMemo(block);
  std::string result;
  for (int i = 0, n = memo_->lineCount(); i < n; ++i) {
    result += memo_->getLine(i);
    if (memo_->lastTag != dbf::kSoftReturn) result += '\n';
  }
  return result;
}

}  // namespace dbftool
