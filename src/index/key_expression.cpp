// IndexedTable: compiling a key expression into a KeyDescriptor and evaluating it for the buffered record.
//
// Compiling takes the expression apart at each "+" and looks every part up as a field name (upper-cased,
// blanks around it removed). STR(, DTOC( and DTOS( in front of a name are dropped, and the name ends at
// the first ")": the wrapper makes the part count as character text and converts nothing, so the key
// holds the field's stored text (a number right-aligned in its width, a date as its 8 digits). A bare
// first part of another type than C gives the key that field's type, and nothing after it is read. A
// part that names no field is reported (1006, 2101) and leaves a 0, which ends the key there; so does
// an empty part. At most 32 parts are compiled. The table reports each part that names no field once the
// whole expression is compiled (compileKeyExpression itself reports nothing, so an index can be looked at
// without a report).
#include <algorithm>

#include "base/runtime_error.h"
#include "index/indexed_table.h"
#include "util/text.h"

namespace dbf {

KeyCompilation compileKeyExpression(DbfTable& table, const std::string& expression, KeyDescriptor& descriptor) {
  KeyCompilation result;
  descriptor.fields.fill(0);
  descriptor.keyType = 'C';
  descriptor.decimals = 0;
  descriptor.keyLength = 0;
  std::string rest = expression;
  int i = 0;
  while (!rest.empty() && i < kMaxKeyParts && descriptor.keyType == 'C') {
    size_t plus = rest.find('+');
    std::string part = rest.substr(0, plus);
    rest = plus == std::string::npos ? std::string() : trimLeft(rest.substr(plus + 1));

    part = trimLeft(trimRight(part));
    if (part.empty()) {
      ++result.emptyParts;
    } else {
      part = upperCase(part);
      bool wrapped = false;
      if (part.rfind("STR(", 0) == 0) {
        part.erase(0, 4);
        wrapped = true;
      } else if (part.rfind("DTOC(", 0) == 0 || part.rfind("DTOS(", 0) == 0) {
        part.erase(0, 5);
        wrapped = true;
      }
      if (wrapped) part = part.substr(0, part.find(')'));
      if (FieldDescriptor* field = table.fieldByName(part)) {
        if (!wrapped && field->type != 'C' && i == 0) {
          descriptor.keyType = field->type;
          descriptor.decimals = field->decimals;
        }
        descriptor.keyLength = static_cast<uint16_t>(descriptor.keyLength + field->length);
        descriptor.fields[static_cast<size_t>(i)] = field->number;
      } else {
        ++result.unknownParts;
      }
    }
    ++i;
  }
  result.partsLeft = !rest.empty();
  return result;
}

void IndexedTable::compileKey(const std::string& expression, KeyDescriptor& descriptor) {
  const KeyCompilation result = compileKeyExpression(*this, expression, descriptor);
  for (int n = 0; n < result.unknownParts; ++n) error(kErrBadKeyExpression, kInfoCompileKey);
}

std::string IndexedTable::evaluateKey(const KeyDescriptor& descriptor) {
  std::string key;
  for (uint16_t number : descriptor.fields) {
    if (number == 0) break;
    key += getFieldAt(number);
    if (key.size() >= kMaxTextLength) {
      key.resize(kMaxTextLength);
      break;
    }
  }
  return key;
}

std::string IndexedTable::keyTextFor(const KeyDescriptor& descriptor) {
  std::string key = evaluateKey(descriptor);
  if (indexKeyType(descriptor) == 'N' && key.find('*') != std::string::npos &&
      key.find_first_not_of("* ") == std::string::npos)
    return {};
  return key;
}

}  // namespace dbf
