// Values from text (UTF-8, as CSV files and dump give them) to the bytes a field stores, for import.
//
//   C  the text in the table's code page, blanks added on the right; refused when a character is not
//      in the page or the bytes are more than the field's length
//   N, F  [+-]digits[.digits] (blanks around allowed), written with the field's decimals, right-aligned;
//      refused when it is no number, has more decimals than the field (other than zeros), or is too wide
//   D  YYYYMMDD or YYYY-MM-DD of a real day
//   L  T F Y N ? in either case (also true/false/yes/no), stored as the capital letter
//   M  handled apart (memoLines): the text in the page's bytes, a paragraph per line
//   I  (Visual FoxPro integer) [+-]digits within -2147483648..2147483647
//   Y  (currency) [+-]digits[.digits], at most 14 digits before the point and 4 after
//   B  (Visual FoxPro double), O: a number as dump writes it (1.5, -1e-07, 10000000000.0)
//   T  (date-time) YYYY-MM-DD, then T or a blank and HH:MM or HH:MM:SS, with milliseconds (.250) or not,
//      as dump writes it
//   .NULL. in a field that may hold null sets its null bit (the field stays blank)
// An empty value is a blank field (and no memo): blanks in text fields, zeros in binary ones.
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

// Stores a value of a field kept in binary (dbf::isTypedField: I, Y, B, T, ...) into `record` (the
// table's record buffer, deletion mark at byte 0); answers "" or what is wrong. Types that are not
// imported (autoincrement, varchar, varbinary, FoxPro's @ date-time) take only an empty value.
std::string binaryFieldValue(const dbf::FieldDescriptor& field, std::string_view text, uint8_t* record);

// The memo's lines as the memo file saves them (paragraphs, each cut into pieces joined again when
// saved), in the page's bytes; null with `problem` set when a character cannot be stored.
std::unique_ptr<dbf::StringItemCollection> memoLines(std::string_view text, const dbf::CodePage& page,
                                                     std::string& problem);

}  // namespace dbftool
