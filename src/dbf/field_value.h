// Field values of the binary field types FoxPro and Visual FoxPro add, read from and written into a
// record's bytes, and the null flags that go with them.
//
// On disk (in the record, at the field's offset; all numbers little-endian):
//   I, +   int32                                  Y      int64, the value times 10,000
//   B, O   IEEE double (B only in Visual FoxPro)  T, @   int32 Julian day (0: empty), int32 ms after midnight
//   V, Q   text or bytes; when the field's length bit is set the last byte holds the value's length
//   0      _NullFlags, the hidden system field: one bit per nullable field (set: null), one more per V or
//          Q field (set: the value is shorter than the field), numbered from bit 0 of its first byte
//   M, G, P, W in Visual FoxPro: a 4-byte binary block number in the memo file (elsewhere ten digits)
//
// The texts are those an independent reader (dbfread) gives: integers, decimals without trailing zeros,
// doubles as Python writes them, ISO date-times (milliseconds only when there are some), binary values
// as hexadecimal digits. A value whose field has a length its type cannot hold is shown as hexadecimal,
// never read past the field. Nothing here keeps state: every function reads or writes only the bytes of
// the one field (and its null bits) in the record it is given, which holds the deletion mark at byte 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/dbf_file.h"

namespace dbf {

inline constexpr std::string_view kNullText = ".NULL.";

// The field's type is one whose value is decoded here (I + Y T @ O 0 V Q, and B in Visual FoxPro).
bool isTypedField(const FieldDescriptor& field);
// The field names a memo whose data is not text (G, P, W, and B outside Visual FoxPro).
bool isBinaryMemoField(const FieldDescriptor& field);
// The field is shown but never written by an edit: system and autoincrement fields, G P W V Q @ and 0.
bool isShowOnlyField(const FieldDescriptor& field);
// The field's null bit is set in `record`.
bool isNullValue(const FieldDescriptor& field, const uint8_t* record);
// Sets or clears the field's null bit (nothing for a field without one).
void setNullValue(const FieldDescriptor& field, uint8_t* record, bool null);
// The value text of a typed field (see isTypedField); ".NULL." when its null bit is set.
std::string typedValueText(const FieldDescriptor& field, const uint8_t* record);
// The memo block number a memo field's stored bytes name: four bytes are binary, anything else digits.
int32_t memoBlockNumber(std::string_view stored);
// The stored bytes of a memo field naming `block`: four binary bytes for a 4-byte field, else digits
// right-aligned in `length` bytes (blanks for 0).
std::string memoBlockBytes(int32_t block, int length);

// Stores a value typed by a user into an I, Y, B (Visual FoxPro), O or T field and clears its null bit;
// false (nothing changed) when the text is no value of the type. An empty text stores the empty value.
bool storeTypedValue(const FieldDescriptor& field, uint8_t* record, std::string_view text);

// Pieces of the texts, for tests and tools.
std::string doubleText(double value);
std::string currencyText(int64_t tenThousandths);
std::string dateTimeText(int32_t julianDay, int32_t milliseconds);
std::string hexText(std::string_view bytes);

}  // namespace dbf
