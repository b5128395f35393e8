#include "dbftool/csv.h"

#include "dbftool/cp437.h"

namespace dbftool {

namespace {

bool needsQuotes(unsigned char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

}  // namespace

void appendCsvField(std::string& out, std::string_view text) {
  bool plain = true;  // ASCII without special characters: copied as it is
  bool quoted = false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) plain = false;
    else if (needsQuotes(c)) plain = false, quoted = true;
  }
  if (plain) {
    out += text;
    return;
  }
  if (quoted) out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\"\"";
    else if (c < 0x80) out += ch;
    else out += cp437Char(c);
  }
  if (quoted) out += '"';
}

}  // namespace dbftool
