/*
 * Makes table text printable byte by byte: control bytes escaped, other ASCII kept, higher bytes
 * mapped.
 */
#include "dbftool/cp437.h"

namespace dbftool {

void appendVisibleUtf8(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // For 0x1B the digits are '1' and 'b'.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte < 0x80) {
      out += ch;
    } else {
      out += cp437Char(byte);
    }
  }
}

}  // namespace dbftool
