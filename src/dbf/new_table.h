// New tables: the rules a field definition must meet, and the bytes of an empty table's header and of an
// empty memo file's header. The files themselves are written by whoever asks (dbftool create, pack).
//
// Field rules (dBASE III; dBASE IV adds F): a name of 1 to 10 characters, a letter first, then letters,
// digits and "_", unique in the table (names are stored upper-cased); C 1..254 bytes; N 1..19 with
// 0..15 decimals, and room for the point and a digit before it (decimals <= length - 2) when there are
// decimals; F as N, dBASE IV only; D 8; L 1; M 10. A table has 1 to 128 fields (255 in dBASE IV) and
// records of at most 4000 bytes, the deletion mark included.
// FoxPro 2 takes C N F D L and the memo types M, G (OLE object) and P (picture), N and F up to 20 places,
// memos 10 bytes. Visual FoxPro adds I (integer, 4), Y (currency, 8), B (double, 8, with 0..15
// decimals for display) and T (date-time, 8); its memo fields hold 4-byte binary block numbers, and a
// field may be marked nullable (the table then gets the hidden _NullFlags field, one bit per nullable
// field). Both take 255 fields and records up to 65,500 bytes. Varchar and varbinary (V, Q) and
// autoincrement fields are not made here.
//
// Header bytes: version, date of last update (year - 1900, month, day), the record count, the header
// size (32 + 32 x fields + 1), the record size (1 + the fields' lengths), the language driver ID in byte
// 29; a descriptor per field (name zero-padded, type, length, decimals, the rest zero); the terminator
// 0x0D. An empty table's file is its header and the end-of-file mark 0x1A. FoxPro tables also get each
// field's offset in the record (descriptor bytes 12-15) and its flags (byte 18); Visual FoxPro ones the
// table flags (byte 28: 0x02 with a memo file) and 263 zero bytes after the terminator (the database
// container's path, none), counted in the header size.
//
// Memo file headers: block 0 of 512 bytes naming block 1 as the next free one; dBASE III writes its
// version 0x03 at byte 16, dBASE IV the block size 512 at bytes 20-21. FoxPro's .FPT header is 512 bytes
// with the next free block (8, the first past the header) at bytes 0-3 and the block size 64 at bytes
// 6-7, both big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

enum class TableFormat : uint8_t { kDbase3, kDbase4, kFoxPro, kVisualFoxPro };

inline bool isFoxProFormat(TableFormat format) {
  return format == TableFormat::kFoxPro || format == TableFormat::kVisualFoxPro;
}
// The format's name as dbftool's --format takes it and as reports give it.
const char* formatName(TableFormat format);

struct NewField {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  bool nullable = false;  // Visual FoxPro: the field may hold null
};

// The length of a type whose length is fixed in `format` (D 8, L 1, M 10 or 4, I 4, ...); 0 for the others.
int fixedFieldLength(char type, TableFormat format = TableFormat::kDbase3);
// The field names a block of the memo file (M, and FoxPro's G and P).
bool isNewMemoField(char type);

// What is wrong with the field (one phrase naming it), or "" when it may be made.
std::string newFieldProblem(const NewField& field, TableFormat format);
// What is wrong with the whole list (each field, duplicate names, counts, the record size), or "".
std::string newTableProblem(const std::vector<NewField>& fields, TableFormat format);

// The version byte of a table in `format` with or without memo fields.
uint8_t newTableVersion(TableFormat format, bool memos);

// The header bytes (through the terminator) of a table with these fields and `records` records;
// the date is today's.
std::vector<uint8_t> newTableHeader(const std::vector<NewField>& fields, uint8_t version, uint8_t languageDriver,
                                    int32_t records);

// Block 0 of an empty memo file for a table of this version (for FoxPro's, the whole 512-byte header).
std::vector<uint8_t> newMemoHeader(uint8_t version);
// The extension of the memo file of a table of this version: ".DBT" or ".FPT".
const char* newMemoExtension(uint8_t version);

}  // namespace dbf
