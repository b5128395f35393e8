// KeyDescriptor: a compiled index key expression, as the indexed table compiles it (compileKey) and
// evaluates it for the buffered record (evaluateKey).
//
// An expression is a "+"-separated list of field names, each optionally wrapped in STR(, DTOC( or DTOS(
// (the wrapper converts nothing: it only makes the field count as character text). A key whose first
// part is a bare field of another type than C takes that field's type and is made of that field alone;
// every other key is character text, the fields' stored texts one after the other. The descriptor keeps
// the 1-based field numbers of the parts up to the first 0, which ends the key.
//
// A value type: copied freely, owned by whoever holds it (each open index keeps its own).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dbf {

constexpr int kMaxKeyParts = 32;                // parts compiled; slot 32 always stays 0
constexpr int kKeySlots = kMaxKeyParts + 1;
constexpr int kMaxIndexNameLength = 10;
constexpr int kInfoCompileKey = 2101;           // a part names no field (1006)
constexpr int kInfoReadMemo = 2102;             // memo read on a field that is not a memo field (1004)
constexpr int kInfoWriteMemo = 2104;            // memo write on a field that is not a memo field (1004)

struct KeyDescriptor {
  char keyType = 'C';      // 'C', or the type letter of a bare non-character first field ('N', 'D', ...)
  uint8_t decimals = 0;    // of the field when the key takes a field's type, else 0
  uint16_t keyLength = 0;  // sum of the lengths of the fields used
  std::array<uint16_t, kKeySlots> fields{};  // field numbers in expression order, ended by the first 0
  std::string indexName;   // at most 10 characters

  int partCount() const {
    int n = 0;
    while (n < kKeySlots && fields[static_cast<size_t>(n)] != 0) ++n;
    return n;
  }
};

// How an index compares the keys of a descriptor: 'N' for numbers (numeric and float fields), 'D' for
// dates, 'C' for everything else (character text, and the stored text of logical and memo fields).
inline char indexKeyType(const KeyDescriptor& d) {
  switch (d.keyType) {
    case 'N':
    case 'F':
      return 'N';
    case 'D':
      return 'D';
    default:
      return 'C';
  }
}

class DbfTable;

// What compiling a key expression met: parts that name no field of the table, empty parts (a leading,
// trailing or doubled "+"), and parts left unread (beyond the 32nd, or after a bare numeric or date first
// part).
struct KeyCompilation {
  int unknownParts = 0;
  int emptyParts = 0;
  bool partsLeft = false;
  // Every part names a field and takes its place in the key.
  bool whole() const { return unknownParts == 0 && emptyParts == 0 && !partsLeft; }
};

// Compiles `expression` on the fields of `table` into `descriptor` (the rules above), reporting nothing.
KeyCompilation compileKeyExpression(DbfTable& table, const std::string& expression, KeyDescriptor& descriptor);

}  // namespace dbf
