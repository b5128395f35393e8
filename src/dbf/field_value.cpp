// FoxPro's binary field values: decoding into text and encoding what a user types.
//
// Date-times count days from the Julian day number (2440588 is 1970-01-01) and milliseconds after
// midnight; they are turned into calendar dates by the proleptic Gregorian calendar on 64-bit day
// counts, so no stored value overflows. Milliseconds of a day or more roll into the next days, as the
// reader that is the reference does.
#include "dbf/field_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dbf/dbf_layout.h"

namespace dbf {

namespace {

constexpr int64_t kJulianDayOf1970 = 2440588;
constexpr int64_t kMsPerDay = 86400000;

// The offset counts from the deletion mark at byte 0, so `record` must point at the start of the
// whole record, not at its first field.
const uint8_t* at(const FieldDescriptor& f, const uint8_t* record) { return record + f.offset; }

// The highest byte goes in first and p[0] ends lowest, which gives the same value on any host byte
// order and needs no alignment of `p`. The sum is built unsigned, so shifting into the top bit is
// well defined.
int64_t readLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

void writeLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bits are copied with memcpy because a field may start at any offset in the record, where
// reading through a double pointer would be undefined.
double readDouble(const uint8_t* p) {
  const auto bits = static_cast<uint64_t>(readLe64(p));
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // Moves day 0 to 0000-03-01. With years that begin in March, the leap day is the last day of its
  // year and no month start depends on it.
  z += 719468;
  // Division truncates toward zero, so negative days are lowered first to round down: z = -1 gives
  // era -1, not 0. An era is 400 Gregorian years, 146097 days.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The era's last day, 146096, becomes 146096 -
  // 100 + 4 - 1 = 145999, year 399; a plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0, and five of them in a row from March take 153 days. For
  // 1970-01-01 doy is 306, so mp = 1532 / 153 = 10, d = 1 and m = 1.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so their calendar year is one later.
  if (m <= 2) ++y;
}

// The inverse of civilFromDays. It does not check the day: February 30 of 2023 gives the number of
// March 2, which storeTypedValue relies on to detect dates that do not exist.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The result is a view into the caller's text and lives no longer than that text does.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// The bytes of a V or Q value: its length from the field's last byte when the length bit is set.
std::string_view variableBytes(const FieldDescriptor& f, const uint8_t* record) {
  std::string_view all(reinterpret_cast<const char*>(at(f, record)), f.length);
  if (f.lengthBit < 0 || f.length == 0) return all;
  const uint8_t* flags = record + f.nullFlagsOffset;
  if ((flags[f.lengthBit / 8] & (1u << (f.lengthBit % 8))) == 0) return all;
  const size_t length = static_cast<uint8_t>(all.back());
  // The last byte is the count itself and not data, so the value is capped one short of the field.
  // In a 10-byte field a count of 3 gives 3 bytes, and a damaged count of 200 gives 9.
  return all.substr(0, std::min<size_t>(length, all.size() - 1));
}

// Signs and blanks are refused as well as a wrong length. After a false answer `value` may hold
// part of the number.
bool parseDigits(std::string_view t, int count, int& value) {
  if (t.size() != static_cast<size_t>(count)) return false;
  value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Being typed does not make a field writable: storeTypedValue refuses '+', '@', '0', 'V' and 'Q',
// though typedValueText shows them.
bool isTypedField(const FieldDescriptor& f) {
  switch (f.type) {
    case 'I':
    case '+':
    case 'Y':
    case 'T':
    case '@':
    case 'O':
    case '0':
    case 'V':
    case 'Q':
      return true;
    case 'B':
      return f.visualFoxPro;
    default:
      return false;
  }
}

// A 'B' field is a double in Visual FoxPro and a memo block number elsewhere, so the letter alone
// does not decide. 'M' is left out.
bool isBinaryMemoField(const FieldDescriptor& f) {
  return f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.type == 'B' && !f.visualFoxPro);
}

// The flags count before the letter: an ordinary 'I' field with the autoincrement flag is
// show-only too. storeTypedValue does not look at these flags, so a caller has to ask here first.
bool isShowOnlyField(const FieldDescriptor& f) {
  if (f.isSystem() || f.autoIncrement()) return true;
  switch (f.type) {
    case '+':
    case '0':
    case 'V':
    case 'Q':
    case '@':
      return true;
    default:
      return isBinaryMemoField(f);
  }
}

// Bits are numbered from the lowest bit of the first flag byte: nullBit 10 is mask 0x04 in the
// second byte. A field without a null bit is never null.
bool isNullValue(const FieldDescriptor& f, const uint8_t* record) {
  if (f.nullBit < 0 || f.nullFlagsLength == 0) return false;
  return (record[f.nullFlagsOffset + f.nullBit / 8] & (1u << (f.nullBit % 8))) != 0;
}

// Changes one bit and keeps the others, since the flag bytes are shared with the null and length
// bits of other fields.
void setNullValue(const FieldDescriptor& f, uint8_t* record, bool null) {
  if (f.nullBit < 0 || f.nullFlagsLength == 0) return;
  uint8_t& byte = record[f.nullFlagsOffset + f.nullBit / 8];
  const auto bit = static_cast<uint8_t>(1u << (f.nullBit % 8));
  byte = null ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

std::string hexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // char may be signed; without the cast a byte such as 0xE9 would shift to a negative index
    // into kHex.
    const auto b = static_cast<uint8_t>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// to_chars gives the shortest digits that read back as the same double; the rest only lays them
// out. 1500 arrives as "1.5e+03", becomes digits "15" with exponent 3, and leaves as "1500.0".
// Infinities and NaN are answered first because their text has no exponent to split at.
std::string doubleText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so a plus sign is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Exponents -4 to 15 are written out in full: 0.00015 stays "0.00015", while 0.00001 becomes
  // "1e-05" and 1e16 becomes "1e+16".
  if (exponent >= -4 && exponent < 16) {
    if (exponent >= 0) {
      const auto whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0') + ".0";
      } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exp;
}

std::string currencyText(int64_t v) {
  const bool negative = v < 0;
  // Negated as unsigned because the lowest 64-bit value has no positive counterpart in int64_t.
  const uint64_t a = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string out = negative ? "-" : "";
  out += std::to_string(a / 10000);
  std::string fraction = std::to_string(a % 10000);
  // The remainder loses its leading zeros as a number, so they are put back before trailing ones
  // are cut: 10050 has remainder "50", then "0050", and ends as "1.005".
  fraction = std::string(4 - fraction.size(), '0') + fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

std::string dateTimeText(int32_t julianDay, int32_t milliseconds) {
  const auto ms = static_cast<int64_t>(static_cast<uint32_t>(milliseconds));
  // Both halves are read as unsigned. Day 2440588 with 90061000 ms carries one day over and gives
  // 1970-01-02T01:01:01.
  const int64_t days = static_cast<int64_t>(static_cast<uint32_t>(julianDay)) - kJulianDayOf1970 + ms / kMsPerDay;
  const int64_t inDay = ms % kMsPerDay;
  int64_t y;
  int m, d;
  civilFromDays(days, y, m, d);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                static_cast<int>(inDay / 1000 % 60));
  std::string out = text;
  if (inDay % 1000 != 0) {
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(inDay % 1000));
    out += text;
  }
  return out;
}

// A null wins over whatever bytes the field holds. A known letter with an unexpected length leaves
// its case and is shown in hex, like a letter not listed here.
std::string typedValueText(const FieldDescriptor& f, const uint8_t* record) {
  if (isNullValue(f, record)) return std::string(kNullText);
  const uint8_t* p = at(f, record);
  const std::string_view raw(reinterpret_cast<const char*>(p), f.length);
  switch (f.type) {
    case 'I':
    case '+':
      if (f.length == 4) return std::to_string(static_cast<int32_t>(readLe32(p)));
      break;
    case 'Y':
      if (f.length == 8) return currencyText(readLe64(p));
      break;
    case 'B':
    case 'O':
      if (f.length == 8) return doubleText(readDouble(p));
      break;
    case 'T':
    case '@':
      if (f.length == 8) {
        const auto day = static_cast<int32_t>(readLe32(p));
        // Day 0 means an empty date-time whatever the milliseconds say; storeTypedValue writes
        // zeros for an empty input to match.
        return day == 0 ? std::string() : dateTimeText(day, static_cast<int32_t>(readLe32(p + 4)));
      }
      break;
    case 'V': {
      std::string_view text = variableBytes(f, record);
      // Trailing blanks and zeros are padding only when the value takes up the whole field. When
      // the length byte set the size, they belong to the value and stay.
      if (f.lengthBit < 0 || text.size() == raw.size()) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
      }
      return std::string(text);
    }
    case 'Q':
      return hexText(variableBytes(f, record));
    default:
      break;
  }
  return hexText(raw);
}

// The length alone picks the form: 4 bytes are binary, anything else is decimal text. Blank text,
// a non-digit or a number beyond int32_t answers 0.
int32_t memoBlockNumber(std::string_view stored) {
  if (stored.size() == 4) {
    const auto* p = reinterpret_cast<const uint8_t*>(stored.data());
    const uint32_t block = readLe32(p);
    return block > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? 0 : static_cast<int32_t>(block);
  }
  std::string_view t = trimmed(stored);
  int64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Tested after each digit, so a long run of digits stops before `value` can overflow.
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(value);
}

// Block 0 or less is stored as "no memo": zeros in binary, blanks in text. Block 123 in a ten-byte
// field becomes seven blanks and "123".
std::string memoBlockBytes(int32_t block, int length) {
  if (length == 4) {
    std::string out(4, '\0');
    writeLe32(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(block < 0 ? 0 : block));
    return out;
  }
  std::string digits = block > 0 ? std::to_string(block) : std::string();
  if (digits.size() >= static_cast<size_t>(length)) return digits.substr(0, static_cast<size_t>(length));
  return std::string(static_cast<size_t>(length) - digits.size(), ' ') + digits;
}

// Each case finishes parsing before it writes, so a false answer leaves the record as it was.
// Empty input stores zeros and, like any stored value, clears the null bit.
bool storeTypedValue(const FieldDescriptor& f, uint8_t* record, std::string_view input) {
  const std::string_view text = trimmed(input);
  uint8_t* p = record + f.offset;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  switch (f.type) {
    case 'I': {
      if (f.length != 4) return false;
      int32_t v = 0;
      if (!text.empty()) {
        if (text.front() == '+') ++first;
        auto r = std::from_chars(first, last, v);
        // Leftover characters ("12x") and values out of range (2147483648) are both refused.
        if (r.ec != std::errc() || r.ptr != last) return false;
      }
      writeLe32(p, static_cast<uint32_t>(v));
      break;
    }
    case 'Y': {
      if (f.length != 8) return false;
      bool negative = false;
      std::string_view t = text;
      if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        // The sign is kept apart because a whole part of "0" cannot carry it: "-0.5" must become
        // -5000.
        negative = t.front() == '-';
        t.remove_prefix(1);
      }
      const size_t dot = t.find('.');
      std::string_view whole = t.substr(0, dot), fraction = dot == std::string_view::npos ? "" : t.substr(dot + 1);
      // Refuses a lone sign or dot, while ".5" and "5." pass.
      if (!text.empty() && whole.empty() && fraction.empty()) return false;
      if (fraction.size() > 4 || whole.size() > 14) return false;  // 14 digits never overflow
      int64_t v = 0;
      for (char c : whole) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
      }
      int64_t frac = 0;
      for (size_t i = 0; i < 4; ++i) {
        // Missing decimals count as zeros: "12.5" gives 12 * 10000 + 5000 = 125000. More than four
        // are refused above rather than rounded.
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return false;
        frac = frac * 10 + (c - '0');
      }
      v = v * 10000 + frac;
      writeLe64(p, static_cast<uint64_t>(negative ? -v : v));
      break;
    }
    case 'B':
    case 'O': {
      if (f.length != 8 || (f.type == 'B' && !f.visualFoxPro)) return false;
      double v = 0;
      if (!text.empty()) {
        if (text.front() == '+') ++first;
        auto r = std::from_chars(first, last, v);
        // from_chars also reads "inf" and "nan", hence the isfinite test.
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
      }
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      writeLe64(p, bits);
      break;
    }
    case 'T': {
      if (f.length != 8) return false;
      int64_t day = 0, ms = 0;
      if (!text.empty()) {
        // YYYY-MM-DD, then optionally T or a blank and HH:MM or HH:MM:SS.
        int y, mo, d, h = 0, mi = 0, s = 0;
        // The size is tested first, since the two indexes and the substr calls need ten
        // characters.
        if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !parseDigits(text.substr(0, 4), 4, y) ||
            !parseDigits(text.substr(5, 2), 2, mo) || !parseDigits(text.substr(8, 2), 2, d))
          return false;
        if (mo < 1 || mo > 12 || d < 1 || y < 1) return false;
        const int64_t dayNumber = daysFromCivil(y, mo, d);
        int64_t yy;
        int mm, dd;
        civilFromDays(dayNumber, yy, mm, dd);
        if (mm != mo || dd != d) return false;  // no such day (Feb 30)
        std::string_view time = text.substr(10);
        if (!time.empty()) {
          if (time.front() != 'T' && time.front() != ' ') return false;
          time = trimmed(time.substr(1));
          if ((time.size() != 5 && time.size() != 8) || time[2] != ':' || !parseDigits(time.substr(0, 2), 2, h) ||
              !parseDigits(time.substr(3, 2), 2, mi))
            return false;
          if (time.size() == 8 && (time[5] != ':' || !parseDigits(time.substr(6, 2), 2, s))) return false;
          if (h > 23 || mi > 59 || s > 59) return false;
        }
        // Year 1 is the earliest accepted, so a typed date is day 1721426 or later and cannot be
        // taken for the empty day 0.
        day = dayNumber + kJulianDayOf1970;
        ms = (static_cast<int64_t>(h) * 3600 + mi * 60 + s) * 1000;
      }
      writeLe32(p, static_cast<uint32_t>(day));
      writeLe32(p + 4, static_cast<uint32_t>(ms));
      break;
    }
    default:
      return false;
  }
  setNullValue(f, record, false);
  return true;
}

}  // namespace dbf
