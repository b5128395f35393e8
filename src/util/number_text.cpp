// Numbers to text and back, independent of any locale: the decimal point is always ".".
//
// realToText rounds on the number's shortest decimal form (the digits that read back as the same
// double), halves away from zero, so a value typed as 2.675 is written with two decimals as 2.68, as the
// user reads it, not as 2.67 from its binary expansion 2.67499999...
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "util/text.h"

namespace dbf {

namespace {

std::string fitWidth(std::string text, int width) {
  if (width > kMaxTextLength) width = kMaxTextLength;
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  }
  if (text.size() > static_cast<size_t>(kMaxTextLength)) text.resize(kMaxTextLength);
  return text;
}

// Adds one to the decimal digits in `digits` (the last digit being the lowest); may grow by one digit.
void incrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return;
    }
  }
  digits.insert(digits.begin(), '1');
}

// Parses leading spaces, an optional sign and one or more digits; false for anything else.
bool parseWhole(const std::string& text, int64_t limitLow, int64_t limitHigh, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > limitHigh + 1) return false;  // out of range; also keeps v from overflowing
  }
  if (negative) v = -v;
  if (v < limitLow || v > limitHigh) return false;
  value = v;
  return true;
}

}  // namespace

std::string realToText(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(std::clamp(width, 0, kMaxTextLength)), ' ');
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxTextLength) decimals = kMaxTextLength;
  char buffer[400];  // the longest shortest-form fixed text of a double is about 330 characters
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (ec != std::errc()) return fitWidth("0", width);
  std::string shortest(buffer, end);
  size_t point = shortest.find('.');
  std::string whole = point == std::string::npos ? shortest : shortest.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : shortest.substr(point + 1);

  size_t keep = static_cast<size_t>(decimals);
  bool roundUp = fraction.size() > keep && fraction[keep] >= '5';
  if (fraction.size() > keep) fraction.resize(keep);
  fraction.append(keep - fraction.size(), '0');
  if (roundUp) {
    std::string digits = whole + fraction;
    incrementDigits(digits);
    whole = digits.substr(0, digits.size() - keep);
    fraction = digits.substr(digits.size() - keep);
  }
  std::string text = value < 0 ? "-" : "";
  text += whole;
  if (keep > 0) text += "." + fraction;
  return fitWidth(text, width);
}

std::string longToText(int32_t value, int width) { return fitWidth(std::to_string(value), width); }

int32_t textToInt(const std::string& text) {
  int64_t v = 0;
  return parseWhole(text, -32768, 32767, v) ? static_cast<int32_t>(v) : 0;
}

int32_t textToLong(const std::string& text) {
  int64_t v = 0;
  return parseWhole(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)
             ? static_cast<int32_t>(v)
             : 0;
}

bool readReal(const std::string& text, double& result) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Mantissa: digits, optionally a point and more digits; at least one digit in all.
  std::string number;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) number.push_back(text[i]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::string fraction;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) fraction.push_back(text[i]);
    if (!fraction.empty()) number += (number.empty() ? "0." : ".") + fraction;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    std::string exponent = "e";
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent.push_back(text[i++]);
    size_t expDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits) exponent.push_back(text[i]);
    if (expDigits == 0) return false;
    number += exponent;
  }
  if (i != text.size()) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return false;
  result = negative ? -value : value;
  return true;
}

double textToReal(const std::string& text) {
  double value = 0;
  return readReal(text, value) ? value : 0;
}

}  // namespace dbf
