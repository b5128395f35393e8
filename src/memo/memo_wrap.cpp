#include "memo/memo_wrap.h"

namespace dbf {

size_t wrapLineEnd(std::string_view text, size_t start, int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  if (start >= text.size()) return text.size();
  const size_t rest = text.size() - start;
  if (rest <= w || (rest == w + 1 && isWrapBreak(text.back()))) return text.size();
  // The w + 1 characters from the line start, searched from their end: in prose the break is near it.
  const size_t window = rest > w + 1 ? w + 1 : w;  // with exactly w + 1 left, the last is no break
  for (size_t end = start + window; end > start; --end) {
    if (isWrapBreak(text[end - 1])) return end;
  }
  return start + w;
}

std::vector<std::string> wrapParagraph(std::string_view paragraph, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  do {
    const size_t end = wrapLineEnd(paragraph, start, width);
    lines.emplace_back(paragraph.substr(start, end - start));
    start = end;
  } while (start < paragraph.size());
  return lines;
}

}  // namespace dbf
