// CSV as RFC 4180 gives it, in UTF-8: fields separated by commas, records ended by CR LF, a field that
// holds a comma, a double quote, CR or LF enclosed in double quotes with its quotes doubled.
#pragma once

#include <cstddef>
#include <string_view>

#include "util/code_page.h"

namespace dbftool {

constexpr std::string_view kCsvRecordEnd = "\r\n";

// The most bytes writeCsvField writes for a text of n bytes (every byte a 3-byte character or a doubled
// quote, and the enclosing quotes): a character of any page takes at most 3 bytes of UTF-8 per byte it
// is stored in.
constexpr size_t csvFieldBound(size_t n) { return 3 * n + 2; }

// Writes one field (a table's bytes in `page`) in its CSV form, converted to UTF-8, at `out`; with no
// page the bytes are written as they are. No separator is added. Answers the end of what was written.
char* writeCsvField(char* out, std::string_view text, const dbf::CodePage* page);

}  // namespace dbftool
