// New tables: field rules and the header bytes of an empty table and memo file (see new_table.h for the
// rules and the layout).
#include "dbf/new_table.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "dbf/dbf_layout.h"
#include "platform/clock.h"

namespace dbf {

namespace {
constexpr int kMaxCharLength = 254;
constexpr int kMaxNumberLength = 19;
constexpr int kMaxDecimals = 15;
constexpr int kMaxRecordSize = 4000;
constexpr int kMaxFoxProRecordSize = 65500;
constexpr int kMaxFoxProNumberLength = 20;
constexpr int kFptBlockSize = 64;
constexpr int kFptHeaderBytes = 512;
constexpr int kMaxNameLength = 10;
constexpr int kMemoBlock = 512;

// The cast to unsigned char matters because toupper is undefined for a negative char, which a byte
// above 0x7F can be.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

const char* formatName(TableFormat format) {
  switch (format) {
    case TableFormat::kDbase3: return "dBASE III";
    case TableFormat::kDbase4: return "dBASE IV";
    case TableFormat::kFoxPro: return "FoxPro 2";
    case TableFormat::kVisualFoxPro: return "Visual FoxPro";
  }
  return "";
}

// Only upper-case letters match, so newTableHeader upper-cases the field's type before asking.
bool isNewMemoField(char type) { return type == 'M' || type == 'G' || type == 'P'; }

// Expects an upper-case type. A result of 0 means the length is the caller's choice, which
// newFieldProblem uses to go on to the C, N and F rules; B gives 0 outside Visual FoxPro, but
// formatHasType has refused it there already.
int fixedFieldLength(char type, TableFormat format) {
  const bool vfp = format == TableFormat::kVisualFoxPro;
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M':
    case 'G':
    case 'P': return vfp ? 4 : 10;
    case 'I': return 4;
    case 'Y':
    case 'T': return 8;
    case 'B': return vfp ? 8 : 0;
    default: return 0;
  }
}

namespace {
// The types a format makes, for the message that refuses another.
const char* formatTypes(TableFormat format) {
  switch (format) {
    case TableFormat::kDbase3: return "C, N, D, L or M";
    case TableFormat::kDbase4: return "C, N, F, D, L or M";
    case TableFormat::kFoxPro: return "C, N, F, D, L, M, G or P";
    case TableFormat::kVisualFoxPro: return "C, N, F, D, L, M, G, P, I, Y, B or T";
  }
  return "";
}

bool formatHasType(TableFormat format, char type) {
  if (std::string_view("CNDLM").find(type) != std::string_view::npos) return true;
  if (type == 'F') return format != TableFormat::kDbase3;
  if (type == 'G' || type == 'P') return isFoxProFormat(format);
  if (type == 'I' || type == 'Y' || type == 'B' || type == 'T') return format == TableFormat::kVisualFoxPro;
  return false;
}
}  // namespace

// The checks run in order and the first broken rule is the one returned. Later ones lean on
// earlier ones: the name is known not to be empty before its first character is read, and the type
// is known to suit the format before its length is judged.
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
  // Tested ahead of formatHasType, which would also refuse F here but lead to the "unknown type"
  // message.
  if (type == 'F' && format == TableFormat::kDbase3) return what + "type F needs the dBASE IV format";
  if (!formatHasType(format, type)) {
    if (std::string_view("GP").find(type) != std::string_view::npos)
      return what + "type " + type + " needs the foxpro or vfp format";
    if (std::string_view("IYBT").find(type) != std::string_view::npos)
      return what + "type " + type + " needs the vfp format";
    return what + "unknown type " + std::string(1, field.type) + " (" + formatTypes(format) + ")";
  }
  if (field.nullable && format != TableFormat::kVisualFoxPro) return what + "only Visual FoxPro fields may hold null";
  if (int fixed = fixedFieldLength(type, format); fixed > 0) {
    if (field.length != fixed) return what + "type " + type + " has length " + std::to_string(fixed);
    // Of the fixed-length types only B may carry decimals; they affect display, while the stored
    // value stays 8 bytes.
    if (field.decimals != 0 && !(type == 'B' && field.decimals <= kMaxDecimals))
      return what + "type " + type + (type == 'B' ? " has 0 to 15 decimals" : " has no decimals");
    return "";
  }
  if (type == 'C') {
    if (field.length < 1 || field.length > kMaxCharLength) return what + "type C has length 1 to 254";
    if (field.decimals != 0) return what + "type C has no decimals";
    return "";
  }
  // N and F
  const int maxLength = isFoxProFormat(format) ? kMaxFoxProNumberLength : kMaxNumberLength;
  if (field.length < 1 || field.length > maxLength)
    return what + "type " + type + " has length 1 to " + std::to_string(maxLength);
  if (field.decimals < 0 || field.decimals > kMaxDecimals) return what + "type " + type + " has 0 to 15 decimals";
  // The point and one digit before it take two places: length 5 allows 3 decimals (9.999) and
  // refuses 4. With no decimals the rule is skipped, so a length of 1 is fine.
  if (field.decimals > 0 && field.decimals > field.length - 2)
    return what + "the decimals leave no room for the point and a digit before it";
  return "";
}

std::string newTableProblem(const std::vector<NewField>& fields, TableFormat format) {
  const size_t maxFields = format == TableFormat::kDbase3 ? 128 : 255;
  const int maxRecord = isFoxProFormat(format) ? kMaxFoxProRecordSize : kMaxRecordSize;
  if (fields.empty()) return "a table needs at least one field";
  if (fields.size() > maxFields) return "a table has at most " + std::to_string(maxFields) + " fields";
  std::set<std::string> names;
  // Starts at 1 for the deletion mark that precedes the first field.
  int recordSize = 1;
  for (const NewField& field : fields) {
    if (std::string problem = newFieldProblem(field, format); !problem.empty()) return problem;
    // Names are compared upper-cased because that is how newTableHeader stores them, so "Total"
    // and "TOTAL" clash.
    if (!names.insert(upper(field.name)).second) return "field " + field.name + ": the name is taken twice";
    // The length has just passed newFieldProblem, so each adds at most 254 and the sum cannot
    // overflow.
    recordSize += field.length;
  }
  if (recordSize > maxRecord)
    return "a record would take " + std::to_string(recordSize) + " bytes (at most " + std::to_string(maxRecord) + ")";
  return "";
}

uint8_t newTableVersion(TableFormat format, bool memos) {
  // Visual FoxPro has one version byte with or without memos; newTableHeader records the memo file
  // in the table flags instead.
  if (format == TableFormat::kVisualFoxPro) return kDbfVisualFoxPro;
  if (format == TableFormat::kFoxPro) return memos ? kDbfFoxPro2Memo : kDbfPlain;
  if (!memos) return kDbfPlain;
  return format == TableFormat::kDbase3 ? kDbfMemo3 : kDbfMemo4;
}

// Checks nothing itself, so the fields should have passed newTableProblem first: lengths are cut
// to one byte and sizes to two when stored. The layout follows the version byte alone, which
// should come from newTableVersion for the same fields.
std::vector<uint8_t> newTableHeader(const std::vector<NewField>& fields, uint8_t version, uint8_t languageDriver,
                                    int32_t records) {
  const bool vfp = isVisualFoxPro(version);
  const bool fox = vfp || version == kDbfFoxPro2Memo;
  int nullBits = 0;
  bool memos = false;
  for (const NewField& field : fields) {
    nullBits += vfp && field.nullable ? 1 : 0;
    memos = memos || isNewMemoField(static_cast<char>(std::toupper(static_cast<unsigned char>(field.type))));
  }
  std::vector<NewField> all = fields;
  // One bit per nullable field, rounded up to whole bytes: 9 nullable fields need (9 + 7) / 8 = 2.
  // Being appended last, the hidden field leaves the offsets of the caller's fields unchanged.
  if (nullBits > 0) all.push_back({"_NullFlags", '0', (nullBits + 7) / 8, 0});
  // Counts the hidden field too: three Visual FoxPro fields, one of them nullable, give 32 + 32 x
  // 4 + 1 + 263 = 424 bytes.
  const size_t headerSize = kDbfHeaderBytes + kFieldDescriptorBytes * all.size() + 1 + (vfp ? kVfpBacklinkBytes : 0);
  // The zero fill supplies the padding after names, the unused descriptor bytes and the empty
  // container path, so only other values are written below.
  std::vector<uint8_t> header(headerSize, 0);
  int recordSize = 1;
  for (const NewField& field : all) recordSize += field.length;
  platform::DateTime today = platform::now();
  header[0] = version;
  // One byte holds the years since 1900, so 2024 is stored as 124; the clamp keeps a clock outside
  // 1900 to 2155 from wrapping.
  header[1] = static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255));
  header[2] = static_cast<uint8_t>(today.month);
  header[3] = static_cast<uint8_t>(today.day);
  writeLe32(&header[4], static_cast<uint32_t>(records));
  writeLe16(&header[8], static_cast<uint16_t>(headerSize));
  writeLe16(&header[10], static_cast<uint16_t>(recordSize));
  if (vfp && memos) header[kTableFlagsByte] = kTableHasMemo;
  header[kLanguageDriverByte] = languageDriver;
  uint8_t* d = &header[kDbfHeaderBytes];
  // Offsets count from the deletion mark at byte 0: a C field of 10 followed by an N of 5 start at
  // 1 and 11, in a record of 16 bytes.
  uint32_t offset = 1;
  for (size_t i = 0; i < all.size(); ++i) {
    const NewField& field = all[i];
    const bool system = i >= fields.size();
    // The system field keeps its mixed-case name. The cut to 10 characters keeps a name clear of
    // the type at byte 11 and leaves a zero after it.
    std::string name = system ? field.name : upper(field.name).substr(0, kMaxNameLength);
    std::copy(name.begin(), name.end(), d);
    d[11] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(field.type)));
    if (fox) writeLe32(d + 12, offset);
    d[16] = static_cast<uint8_t>(field.length);
    d[17] = static_cast<uint8_t>(field.decimals);
    if (vfp && field.nullable) d[18] = kFieldNullable;
    if (system) d[18] = kFieldSystem | kFieldBinary;
    offset += static_cast<uint32_t>(field.length);
    // After the last field this points just past the descriptors, where the terminator goes.
    d += kFieldDescriptorBytes;
  }
  *d = 0x0D;
  return header;
}

const char* newMemoExtension(uint8_t version) {
  return version == kDbfFoxPro2Memo || isVisualFoxPro(version) ? ".FPT" : ".DBT";
}

std::vector<uint8_t> newMemoHeader(uint8_t version) {
  if (version == kDbfFoxPro2Memo || isVisualFoxPro(version)) {
    std::vector<uint8_t> header(kFptHeaderBytes, 0);
    // 512 / 64 = 8 fits in the lowest byte of the big-endian number at bytes 0-3. A block size
    // that pushed this quotient or the size itself above 255 would need more than the single byte
    // set here.
    header[3] = kFptHeaderBytes / kFptBlockSize;  // the next free block, big-endian
    header[7] = kFptBlockSize;                    // the block size, big-endian
    return header;
  }
  std::vector<uint8_t> block(kMemoBlock, 0);
  // Unlike the .FPT header, this number is little-endian; block 0 is the header itself, so block 1
  // is the first free one.
  writeLe32(&block[0], 1);
  if (version == kDbfMemo4) writeLe16(&block[20], kMemoBlock);
  else block[16] = 0x03;
  return block;
}

}  // namespace dbf
