// How a field's stored bytes read on the screens: the one place the record form and Browse take a
// field's text from, so both always show a value alike.
//
// The text is what the record holds, never what an input would store: a blank number or logical shows
// blank (not 0 or F), a blank date blank, a date as the date format shows it (a stored text that is no
// date shows as it is), a memo field its marker. The result is in the table's bytes (its code page),
// without padding; the caller aligns it (numbers to the right) and cuts it to its room. FoxPro's binary
// types read as dbf/field_value.h decodes them, a field whose null bit is set as ".NULL.".
#pragma once

#include <string>
#include <string_view>

#include "dbf/dbf_file.h"

namespace dbf {

// The memo markers: the field names a memo, or it does not.
inline constexpr std::string_view kMemoMarker = "---MEMO---";
inline constexpr std::string_view kNoMemoMarker = "---memo---";

// The text of `field` in the record bytes `record` (deletion mark first, as the record buffer holds it).
std::string fieldDisplayText(const FieldDescriptor& field, const uint8_t* record);
// The field's text padded to its width as the screens align it: numbers right, everything else left.
std::string alignedDisplayText(const FieldDescriptor& field, const uint8_t* record);
// The width a FoxPro binary field's text takes at most on the screens, and whether it is a number
// (aligned right).
int typedDisplayWidth(const FieldDescriptor& field);
bool rightAlignedType(const FieldDescriptor& field);
// Whether a memo field's stored block number names a memo.
bool namesMemo(std::string_view stored);

}  // namespace dbf
