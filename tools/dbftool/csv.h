// CSV as RFC 4180 gives it, in UTF-8: fields separated by commas, records ended by CR LF, a field that
// holds a comma, a double quote, CR or LF enclosed in double quotes with its quotes doubled.
#pragma once

#include <string>
#include <string_view>

namespace dbftool {

constexpr std::string_view kCsvRecordEnd = "\r\n";

// Appends one field (code page 437 text) in its CSV form, converted to UTF-8. No separator is added.
void appendCsvField(std::string& out, std::string_view text);

}  // namespace dbftool
