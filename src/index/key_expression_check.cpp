// Whether a key expression may key a new index: it must mean what it says.
//
// Compiling (key_expression.cpp) is lenient, as opening other programs' indexes needs: a part that names
// no field, an empty part or an unknown function leaves the key short, and a bare numeric, date or
// logical first part makes the key that field alone, whatever follows. A new index built that way would
// hold other keys than its expression says, so the expression is checked first, part by part:
//   - every part names a field, bare or inside STR( (numeric and float fields) or DTOC( / DTOS( (date
//     fields), with nothing after the ")";
//   - no part is empty (no leading, trailing or doubled "+");
//   - no memo field (its stored text is a block number, not the memo);
//   - a bare numeric, float, date or logical field stands alone: joined to other fields it must be
//     turned into text with STR( or DTOS( (a logical field cannot be joined at all);
//   - at most 32 parts.
#include "index/index_maintenance.h"
#include "util/text.h"

namespace dbf {

namespace {

std::string typeName(char type) {
  switch (type) {
    case 'C': return "a character field";
    case 'N': return "a numeric field";
    case 'F': return "a float field";
    case 'D': return "a date field";
    case 'L': return "a logical field";
    case 'M': return "a memo field";
    default: return std::string("a field of type ") + type;
  }
}

bool isNumeric(char type) { return type == 'N' || type == 'F'; }

// What is wrong with one part (upper-cased, trimmed, not empty) of an expression of `parts` parts.
std::string partProblem(IndexedTable& table, const std::string& part, int parts) {
  size_t open = part.find('(');
  std::string function = open == std::string::npos ? std::string() : trimRight(part.substr(0, open));
  std::string name = part;
  if (open != std::string::npos) {
    if (function != "STR" && function != "DTOC" && function != "DTOS")
      return "the function " + function + "( is not known (STR(, DTOC( and DTOS( are)";
    size_t close = part.find(')', open);
    if (close == std::string::npos) return part + " lacks its closing \")\"";
    if (close + 1 != part.size())
      return "\"" + part.substr(close + 1) + "\" follows the \")\" of " + part.substr(0, close + 1);
    name = trimLeft(trimRight(part.substr(open + 1, close - open - 1)));
    if (name.find(',') != std::string::npos) return part + ": only a field name can stand inside " + function + "(";
  }
  FieldDescriptor* field = name.empty() ? nullptr : table.fieldByName(name);
  if (field == nullptr) return (name.empty() ? part : name) + " names no field of the table";
  char type = field->type;
  if (type == 'M') return name + " is a memo field, which cannot key an index";
  if (function == "STR" && !isNumeric(type)) return "STR( takes a numeric field, and " + name + " is " + typeName(type);
  if ((function == "DTOC" || function == "DTOS") && type != 'D')
    return function + "( takes a date field, and " + name + " is " + typeName(type);
  if (function.empty() && parts > 1 && type != 'C') {
    if (isNumeric(type))
      return name + " is " + typeName(type) + ": joined to other fields it must be written STR(" + name + ")";
    if (type == 'D') return name + " is a date field: joined to other fields it must be written DTOS(" + name + ")";
    return name + " is " + typeName(type) + ", which cannot be joined to other fields";
  }
  return {};
}

}  // namespace

std::string keyExpressionProblem(IndexedTable& table, const std::string& expression) {
  std::string text = trimLeft(trimRight(expression));
  if (text.empty()) return "the key expression is empty";
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? plus : plus - start);
    parts.push_back(upperCase(trimLeft(trimRight(part))));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (parts.size() > static_cast<size_t>(kMaxKeyParts))
    return "the key expression joins " + std::to_string(parts.size()) + " fields; a key takes at most " +
           std::to_string(kMaxKeyParts);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].empty()) continue;
    if (i == 0) return "the key expression begins with \"+\"";
    if (i + 1 == parts.size()) return "the key expression ends with \"+\"";
    return "the key expression has two \"+\" with no field between them";
  }
  for (const std::string& part : parts) {
    std::string problem = partProblem(table, part, static_cast<int>(parts.size()));
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace dbf
