#include "memo/memo_wrap.h"

#include <algorithm>

#include "platform/cell_width.h"
#include "util/code_page.h"

namespace dbf {

namespace {

// The page's characters when they take several bytes; null when a byte is a character.
const CodePage* charactersOf(const CodePage* page) { return page != nullptr && page->multiByte() ? page : nullptr; }

size_t byteLineEnd(std::string_view text, size_t start, size_t w) {
  const size_t rest = text.size() - start;
  if (rest <= w || (rest == w + 1 && isWrapBreak(text.back()))) return text.size();
  // The w + 1 characters from the line start, searched from their end: in prose the break is near it.
  const size_t window = rest > w + 1 ? w + 1 : w;  // with exactly w + 1 left, the last is no break
  for (size_t end = start + window; end > start; --end) {
    if (isWrapBreak(text[end - 1])) return end;
  }
  return start + w;
}

// The same rule over the characters of a multi-byte page, in one pass from the line start up to the first
// character past w + 1 columns (or 255 bytes).
size_t characterLineEnd(std::string_view text, size_t start, size_t w, const CodePage& page) {
  size_t columns = 0;
  size_t at = start;
  size_t firstEnd = 0;         // the end of the line's first character
  size_t withinWidth = start;  // the end of the characters within w columns
  size_t lastBreak = 0;        // the end of the last break within w + 1 columns
  size_t lastBreakInWidth = 0; // ... within w columns
  bool endsInBreak = false;
  while (at < text.size()) {
    size_t length = 1;
    const char32_t ch = page.decodeAt(text, at, length);
    const size_t end = at + std::max<size_t>(length, 1);
    const size_t cells = platform::isWide(shownAsGlyph(ch)) ? 2 : 1;
    if (columns + cells > w + 1 || end - start > kMaxWrappedLineBytes) break;
    columns += cells;
    endsInBreak = ch == U' ' || ch == U'-';
    if (endsInBreak) {
      lastBreak = end;
      if (columns <= w) lastBreakInWidth = end;
    }
    if (columns <= w) withinWidth = end;
    if (firstEnd == 0) firstEnd = end;
    at = end;
  }
  if (at >= text.size()) {  // the rest is within w + 1 columns
    if (columns <= w || endsInBreak) return text.size();
    if (lastBreakInWidth != 0) return lastBreakInWidth;  // its last character is no break
  } else if (lastBreak != 0) {
    return lastBreak;
  }
  return withinWidth > start ? withinWidth : firstEnd;
}

}  // namespace

size_t wrapReach(int width, const CodePage* page) {
  const size_t characters = static_cast<size_t>(std::max(width, 1)) + 2;
  const CodePage* multi = charactersOf(page);
  if (multi == nullptr) return characters;
  return characters * (multi->kind() == CodePageKind::kUtf8 ? 4 : 2);
}

size_t wrapLineEnd(std::string_view text, size_t start, int width, const CodePage* page) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  if (start >= text.size()) return text.size();
  if (const CodePage* multi = charactersOf(page)) return characterLineEnd(text, start, w, *multi);
  return byteLineEnd(text, start, w);
}

std::vector<std::string> wrapParagraph(std::string_view paragraph, int width, const CodePage* page) {
  std::vector<std::string> lines;
  size_t start = 0;
  do {
    const size_t end = wrapLineEnd(paragraph, start, width, page);
    lines.emplace_back(paragraph.substr(start, end - start));
    start = end;
  } while (start < paragraph.size());
  return lines;
}

}  // namespace dbf
