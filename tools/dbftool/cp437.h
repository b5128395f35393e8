// Code page 437 (the tables' text) to UTF-8 (what terminals and spreadsheets read), through the
// writer library's code page table.
#pragma once

#include <string>
#include <string_view>

#include "writer/dbf_writer.h"

namespace dbftool {

inline std::string_view cp437Char(unsigned char byte) { return dbf::writer::cp437CharAsUtf8(byte); }

// Appends the UTF-8 form of `text` to `out`.
inline void appendUtf8(std::string& out, std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) out += ch;
    else out += cp437Char(byte);
  }
}

inline std::string toUtf8(std::string_view text) { return dbf::writer::cp437ToUtf8(text); }

// Appends the UTF-8 form of `text` with every control byte (0x00-0x1F, 0x7F) written as a visible escape
// such as \x1b, so that bytes of a table cannot act on a terminal (move the cursor, retitle the window).
void appendVisibleUtf8(std::string& out, std::string_view text);
inline std::string toVisibleUtf8(std::string_view text) {
  std::string out;
  appendVisibleUtf8(out, text);
  return out;
}

}  // namespace dbftool
