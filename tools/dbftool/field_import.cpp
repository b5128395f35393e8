/*
 * Turns text into the bytes a table stores, by three separate routes that share no state.
 * fieldBytes fills fields kept as text through one helper per type, binaryFieldValue checks a
 * value and leaves the encoding to dbf::storeTypedValue, and memoLines cuts a memo into lines. The
 * first two answer an empty string for success and otherwise a message, usually quoting the value.
 * The text helpers write only after every check has passed, so a refused value leaves the blanks
 * fieldBytes put there.
 */
#include "dbftool/field_import.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "dbf/field_value.h"
#include "memo/dbt_memo.h"

namespace dbftool {

namespace {

std::string_view trimmed(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// True for an empty text too, so ".5" and "5." pass in numberBytes; callers that need a digit test
// for emptiness themselves.
bool allDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Works on the digits as text, never through a floating-point value, so nothing is rounded. With
// one decimal and a length of 6, "-0012.50" becomes "-12.5" and is stored with one blank before
// it.
std::string numberBytes(const dbf::FieldDescriptor& field, std::string_view text, char* out) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction))
    return "not a number: " + std::string(text);
  const size_t decimals = field.decimals;
  if (fraction.size() > decimals) {
    // Surplus decimals may be dropped only when they are zeros: with two decimals 1.500 is taken
    // as 1.50, while 1.505 is refused rather than rounded.
    if (fraction.substr(decimals).find_first_not_of('0') != std::string_view::npos)
      return "more decimals than the field's " + std::to_string(decimals) + ": " + std::string(text);
    fraction = fraction.substr(0, decimals);
  }
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  std::string number = negative ? "-" : "";
  number += whole.empty() ? "0" : std::string(whole);
  if (decimals > 0) {
    number += '.';
    number += fraction;
    number.append(decimals - fraction.size(), '0');
  }
  // A negative zero loses its sign: "-0.00" is stored as "0.00". This comes before the width
  // check, so the sign does not count against the length.
  if (number == "-0" || (negative && number.find_first_not_of("-0.") == std::string::npos)) number.erase(0, 1);
  if (number.size() > field.length)
    return "the number " + std::string(text) + " is too wide for its " + std::to_string(field.length) + " places";
  std::memset(out, ' ', field.length);
  std::memcpy(out + field.length - number.size(), number.data(), number.size());
  return "";
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::string dateBytes(std::string_view text, char* out) {
  std::string_view s = trimmed(text);
  std::string digits;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') digits = std::string(s.substr(0, 4)) + std::string(s.substr(5, 2)) + std::string(s.substr(8, 2));
  else digits = std::string(s);
  // From here on there are exactly eight digits, so the std::stoi calls cannot throw.
  if (digits.size() != 8 || !allDigits(digits)) return "not a date: " + std::string(text);
  int year = std::stoi(digits.substr(0, 4)), month = std::stoi(digits.substr(4, 2)), day = std::stoi(digits.substr(6, 2));
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month's range is tested before it indexes days. February gets its 29th only in a leap
  // year, so 20000229 passes and 19000229 is refused.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leapYear(year) ? 1 : 0))
    return "not a date: " + std::string(text);
  std::memcpy(out, digits.data(), 8);
  return "";
}

std::string logicalBytes(std::string_view text, char* out) {
  std::string s(trimmed(text));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only these four whole words are shortened to their first letter; anything else longer than one
  // character, such as "TR", is refused below.
  if (s == "TRUE" || s == "YES") s = s.substr(0, 1);
  if (s == "FALSE" || s == "NO") s = s.substr(0, 1);
  if (s.size() != 1 || std::string_view("TFYN?").find(s[0]) == std::string_view::npos)
    return "not a logical value: " + std::string(text);
  out[0] = s[0];
  return "";
}

}  // namespace

std::string fieldBytes(const dbf::FieldDescriptor& field, std::string_view text, const dbf::CodePage& page, char* out) {
  std::memset(out, ' ', field.length);
  // The blanks just written are already the empty value. Character fields go on, because their
  // blanks are data and still count against the length.
  if (trimmed(text).empty() && field.type != 'C') return "";
  switch (field.type) {
    case 'C': {
      std::optional<std::string> bytes = page.encodeUtf8(text);
      if (!bytes) return "a character is not in code page " + std::string(page.name());
      if (bytes->size() > field.length)
        return "the text takes " + std::to_string(bytes->size()) + " bytes, more than the field's " +
               std::to_string(field.length);
      std::memcpy(out, bytes->data(), bytes->size());
      return "";
    }
    case 'N':
    case 'F': return numberBytes(field, text, out);
    case 'D': return dateBytes(text, out);
    case 'L': return logicalBytes(text, out);
    default: return "fields of type " + std::string(1, field.type) + " cannot be imported";
  }
}

std::string binaryFieldValue(const dbf::FieldDescriptor& field, std::string_view text, uint8_t* record) {
  const std::string_view s = trimmed(text);
  const std::string quoted(text);
  switch (field.type) {
    case 'I': {
      std::string_view digits = s;
      const bool negative = !digits.empty() && digits[0] == '-';
      if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
      if ((!s.empty() && digits.empty()) || !allDigits(digits)) return "not an integer: " + quoted;
      while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
      int64_t value = 0;
      // Stopping once the value passes 2^32 keeps a long digit string from overflowing int64_t.
      // The value is then outside the range with either sign, so the test below refuses it.
      for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > int64_t{1} << 32) break;
      }
      if (negative) value = -value;
      if (value < INT32_MIN || value > INT32_MAX)
        return "the integer " + quoted + " is out of range (-2147483648 to 2147483647)";
      break;
    }
    case 'Y':
      if (!dbf::storeTypedValue(field, record, s))
        return "not a currency amount (at most 14 digits before the point and 4 after): " + quoted;
      return "";
    case 'B':
    case 'O':
      if (!dbf::storeTypedValue(field, record, s)) return "not a number: " + quoted;
      return "";
    case 'T': {
      // Milliseconds after the seconds (as dump writes them) are taken apart: the engine reads the rest.
      std::string_view rest = s;
      int32_t ms = 0;
      // A dot counts as the start of milliseconds only beyond the ten characters of the date and
      // the separator after them.
      if (size_t dot = s.rfind('.'); dot != std::string_view::npos && dot > 10) {
        std::string_view fraction = s.substr(dot + 1);
        if (fraction.empty() || fraction.size() > 3 || !allDigits(fraction)) return "not a date-time: " + quoted;
        // Missing places count as zeros, so ".5" gives 500 and ".25" gives 250.
        for (size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        rest = s.substr(0, dot);
        if (rest.size() != 19) return "not a date-time: " + quoted;  // milliseconds need the seconds
      }
      if (!dbf::storeTypedValue(field, record, rest))
        return "not a date-time (YYYY-MM-DD HH:MM:SS): " + quoted;
      // The time is the second 4-byte little-endian number of the field, in milliseconds. The
      // engine must have stored the whole seconds first, since the fraction is added to what is
      // there.
      uint8_t* time = record + field.offset + 4;
      if (ms > 0) dbf::writeLe32(time, dbf::readLe32(time) + static_cast<uint32_t>(ms));
      return "";
    }
    default:
      // An empty value succeeds without writing, so the record keeps the bytes the caller had in
      // it.
      if (!s.empty()) return "fields of type " + std::string(1, field.type) + " cannot be imported";
      return "";
  }
  if (!dbf::storeTypedValue(field, record, s)) return "not an integer: " + quoted;
  return "";
}

std::unique_ptr<dbf::StringItemCollection> memoLines(std::string_view text, const dbf::CodePage& page,
                                                     std::string& problem) {
  constexpr size_t kPiece = 250;  // a line is at most 255 bytes
  auto lines = std::make_unique<dbf::StringItemCollection>(16, 16);
  std::optional<std::string> bytes = page.encodeUtf8(text);
  if (!bytes) {
    problem = "a character of the memo is not in code page " + std::string(page.name());
    return nullptr;
  }
  if (bytes->find('\x1A') != std::string::npos) {
    problem = "the memo holds the end-of-text byte 1A";
    return nullptr;
  }
  std::string_view rest = *bytes;
  // One final line end is dropped, so "a\n" gives one line and "a\n\n" gives "a" and an empty
  // line. An empty text still gives one empty line.
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  while (true) {
    size_t end = rest.find('\n');
    std::string_view paragraph = rest.substr(0, end);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    // A paragraph of 600 single-byte characters becomes soft pieces of 250 and 250 and a hard line
    // of 100; one of exactly 250 is not cut.
    while (paragraph.size() > kPiece) {
      size_t cut = page.wholeCharacters(paragraph, kPiece);
      // A cut of zero would remove nothing and the loop would never end.
      if (cut == 0) cut = kPiece;
      lines->insertText(dbf::kSoftReturn, std::string(paragraph.substr(0, cut)));
      paragraph.remove_prefix(cut);
    }
    lines->insertText(dbf::kHardReturn, std::string(paragraph));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace dbftool
