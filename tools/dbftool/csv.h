// CSV as RFC 4180 gives it, in UTF-8: fields separated by commas, records ended by CR LF, a field that
// holds a comma, a double quote, CR or LF enclosed in double quotes with its quotes doubled.
#pragma once

#include <cstddef>
#include <string_view>

namespace dbftool {

constexpr std::string_view kCsvRecordEnd = "\r\n";

// The most bytes writeCsvField writes for a text of n bytes (every byte a 3-byte character or a doubled
// quote, and the enclosing quotes).
constexpr size_t csvFieldBound(size_t n) { return 3 * n + 2; }

// Writes one field (code page 437 text) in its CSV form, converted to UTF-8, at `out`; no separator is
// added. Answers the end of what was written.
char* writeCsvField(char* out, std::string_view text);

}  // namespace dbftool
