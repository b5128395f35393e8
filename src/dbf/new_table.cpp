// New tables: field rules and the header bytes of an empty table and memo file (see new_table.h for the
// rules and the layout).
#include "dbf/new_table.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "dbf/dbf_layout.h"
#include "platform/clock.h"

namespace dbf {

namespace {
constexpr int kMaxCharLength = 254;
constexpr int kMaxNumberLength = 19;
constexpr int kMaxDecimals = 15;
constexpr int kMaxRecordSize = 4000;
constexpr int kMaxNameLength = 10;
constexpr int kMemoBlock = 512;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

int fixedFieldLength(char type) {
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    default: return 0;
  }
}

std::string newFieldProblem(const NewField& field, TableFormat format) {
  const std::string& name = field.name;
  const std::string what = "field " + name + ": ";
  if (name.empty()) return "a field has no name";
  if (name.size() > kMaxNameLength) return what + "a name has at most 10 characters";
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return what + "a name starts with a letter";
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return what + "a name holds only letters, digits and _";
  }
  const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(field.type)));
  if (type == 'F' && format == TableFormat::kDbase3) return what + "type F needs the dBASE IV format";
  if (int fixed = fixedFieldLength(type); fixed > 0) {
    if (field.length != fixed) return what + "type " + type + " has length " + std::to_string(fixed);
    if (field.decimals != 0) return what + "type " + type + " has no decimals";
    return "";
  }
  if (type == 'C') {
    if (field.length < 1 || field.length > kMaxCharLength) return what + "type C has length 1 to 254";
    if (field.decimals != 0) return what + "type C has no decimals";
    return "";
  }
  if (type == 'N' || type == 'F') {
    if (field.length < 1 || field.length > kMaxNumberLength)
      return what + "type " + type + " has length 1 to 19";
    if (field.decimals < 0 || field.decimals > kMaxDecimals)
      return what + "type " + type + " has 0 to 15 decimals";
    if (field.decimals > 0 && field.decimals > field.length - 2)
      return what + "the decimals leave no room for the point and a digit before it";
    return "";
  }
  return what + "unknown type " + std::string(1, field.type) + " (C, N, F, D, L or M)";
}

std::string newTableProblem(const std::vector<NewField>& fields, TableFormat format) {
  const size_t maxFields = format == TableFormat::kDbase3 ? 128 : 255;
  if (fields.empty()) return "a table needs at least one field";
  if (fields.size() > maxFields) return "a table has at most " + std::to_string(maxFields) + " fields";
  std::set<std::string> names;
  int recordSize = 1;
  for (const NewField& field : fields) {
    if (std::string problem = newFieldProblem(field, format); !problem.empty()) return problem;
    if (!names.insert(upper(field.name)).second) return "field " + field.name + ": the name is taken twice";
    recordSize += field.length;
  }
  if (recordSize > kMaxRecordSize)
    return "a record would take " + std::to_string(recordSize) + " bytes (at most 4000)";
  return "";
}

uint8_t newTableVersion(TableFormat format, bool memos) {
  if (!memos) return kDbfPlain;
  return format == TableFormat::kDbase3 ? kDbfMemo3 : kDbfMemo4;
}

std::vector<uint8_t> newTableHeader(const std::vector<NewField>& fields, uint8_t version, uint8_t languageDriver,
                                    int32_t records) {
  const size_t headerSize = kDbfHeaderBytes + kFieldDescriptorBytes * fields.size() + 1;
  std::vector<uint8_t> header(headerSize, 0);
  int recordSize = 1;
  for (const NewField& field : fields) recordSize += field.length;
  platform::DateTime today = platform::now();
  header[0] = version;
  header[1] = static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255));
  header[2] = static_cast<uint8_t>(today.month);
  header[3] = static_cast<uint8_t>(today.day);
  writeLe32(&header[4], static_cast<uint32_t>(records));
  writeLe16(&header[8], static_cast<uint16_t>(headerSize));
  writeLe16(&header[10], static_cast<uint16_t>(recordSize));
  header[kLanguageDriverByte] = languageDriver;
  uint8_t* d = &header[kDbfHeaderBytes];
  for (const NewField& field : fields) {
    std::string name = upper(field.name).substr(0, kMaxNameLength);
    std::copy(name.begin(), name.end(), d);
    d[11] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(field.type)));
    d[16] = static_cast<uint8_t>(field.length);
    d[17] = static_cast<uint8_t>(field.decimals);
    d += kFieldDescriptorBytes;
  }
  *d = 0x0D;
  return header;
}

std::vector<uint8_t> newMemoHeader(uint8_t version) {
  std::vector<uint8_t> block(kMemoBlock, 0);
  writeLe32(&block[0], 1);
  if (version == kDbfMemo4) writeLe16(&block[20], kMemoBlock);
  else block[16] = 0x03;
  return block;
}

}  // namespace dbf
