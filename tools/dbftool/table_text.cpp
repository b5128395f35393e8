/*
 * Turns stored bytes into output text, decoded through a code page or, without one, passed on raw.
 * The two append methods do the work on the caller's string; text and visible run them on an empty
 * one.
 */
#include "dbftool/table_text.h"

namespace dbftool {

namespace {

void appendEscape(std::string& out, char32_t ch) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += ch < 0x80 ? "\\x" : "\\u00";  // C0 and DEL as the byte they are, C1 as the character
  out += kHex[(ch >> 4) & 15];
  out += kHex[ch & 15];
}

bool isControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

}  // namespace

void TableText::append(std::string& out, std::string_view bytes) const {
  if (page_) page_->appendUtf8(out, bytes);
  else out.append(bytes);
}

void TableText::appendVisible(std::string& out, std::string_view bytes) const {
  for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
    if (!page_) {
      // Without a page, bytes from 0x80 up have no known meaning and pass unchanged.
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b < 0x20 || b == 0x7F) appendEscape(out, b);
      else out += bytes[i];
      continue;
    }
    char32_t ch = page_->decodeAt(bytes, i, length);
    if (isControl(ch)) appendEscape(out, ch);
    else out += dbf::utf8Of(ch).view();
  }
}

std::string TableText::text(std::string_view bytes) const {
  std::string out;
  append(out, bytes);
  return out;
}

std::string TableText::visible(std::string_view bytes) const {
  std::string out;
  appendVisible(out, bytes);
  return out;
}

}  // namespace dbftool
