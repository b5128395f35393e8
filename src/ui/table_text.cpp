/*
 * Turns stored bytes into one element per screen column: shownText decodes them and swaps control
 * codes for glyphs, and fitted cuts or pads such text to a width.
 */
#include "ui/table_text.h"

#include <algorithm>

#include "platform/cell_width.h"
#include "util/code_page_names.h"

namespace dbf {

const CodePage& pageOrDefault(const CodePage* page) { return page != nullptr ? *page : defaultCodePage(); }

std::u32string shownText(const CodePage* page, std::string_view bytes) {
  const CodePage& p = pageOrDefault(page);
  std::u32string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 1;
    const char32_t ch = shownAsGlyph(p.decodeAt(bytes, at, length));
    shown.push_back(ch);
    if (platform::isWide(ch)) shown.push_back(platform::kWideTail);
    at += std::max<size_t>(length, 1);
  }
  return shown;
}

std::u32string fitted(std::u32string text, int width) {
  // A negative width counts as zero. The cut can part a wide character from its tail, so
  // mendHalves runs after it.
  text.resize(static_cast<size_t>(std::max(width, 0)), U' ');
  platform::mendHalves(text);
  return text;
}

}  // namespace dbf
