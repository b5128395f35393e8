// Values from text (UTF-8, as CSV files and dump give them) to the bytes a field stores, for import.
//
//   C  the text in the table's code page, blanks added on the right; refused when a character is not
//      in the page or the bytes are more than the field's length
//   N, F  [+-]digits[.digits] (blanks around allowed), written with the field's decimals, right-aligned;
//      refused when it is no number, has more decimals than the field (other than zeros), or is too wide
//   D  YYYYMMDD or YYYY-MM-DD of a real day
//   L  T F Y N ? in either case (also true/false/yes/no), stored as the capital letter
//   M  handled apart (memoLines): the text in the page's bytes, a paragraph per line
// An empty value is a blank field (and no memo).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/collection.h"
#include "dbf/dbf_file.h"
#include "util/code_page.h"

namespace dbftool {

// Stores `text` into `out` (field.length bytes); answers "" or what is wrong.
std::string fieldBytes(const dbf::FieldDescriptor& field, std::string_view text, const dbf::CodePage& page, char* out);

// The memo's lines as the memo file saves them (paragraphs, each cut into pieces joined again when
// saved), in the page's bytes; null with `problem` set when a character cannot be stored.
std::unique_ptr<dbf::StringItemCollection> memoLines(std::string_view text, const dbf::CodePage& page,
                                                     std::string& problem);

}  // namespace dbftool
