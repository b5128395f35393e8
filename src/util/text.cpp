// Short-string helpers: case folding, trimming, padding, substrings, comparison, fixed byte areas.
//
// Every result is a fresh text; a text that a helper builds (padding) never exceeds 255 bytes.
#include "util/text.h"

#include <algorithm>
#include <cstring>

namespace dbf {

namespace {

// Negative widths become 0 before callers cast to size_t, where -1 would turn into a huge length.
int clampWidth(int width) { return std::clamp(width, 0, kMaxTextLength); }

}  // namespace

// Changes only a to z, whatever the locale; bytes from 0x80 up, such as accented letters, stay as
// they are.
std::string upperCase(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Ends the text at the first zero byte: "AB\0CD" with n = 5 gives "AB". All n bytes, at most 255,
// are copied before that search, so the area must be that long even when the text is shorter.
std::string fixedToText(const void* area, int n) {
  n = clampWidth(n);
  const char* bytes = static_cast<const char*>(area);
  if (bytes == nullptr || n == 0) return {};
  std::string out(bytes, static_cast<size_t>(n));
  size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}

void fixedToText(const void* area, std::string& dest, int n) { dest = fixedToText(area, n); }

// Text that is too long keeps its right end: "12345" at width 3 gives "345".
std::string padLeft(const std::string& s, int width) {
  size_t w = static_cast<size_t>(clampWidth(width));
  if (s.size() < w) return std::string(w - s.size(), ' ') + s;
  if (s.size() > w) return s.substr(s.size() - w);
  return s;
}

// Text that is too long keeps its left end: "12345" at width 3 gives "123".
std::string padRight(const std::string& s, int width) {
  size_t w = static_cast<size_t>(clampWidth(width));
  if (s.size() < w) return s + std::string(w - s.size(), ' ');
  if (s.size() > w) return s.substr(0, w);
  return s;
}

// When one text begins the other, the shorter sorts first; trailing spaces count, so "AB" comes
// before "AB ".
int compareText(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string trimLeft(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string trimRight(const std::string& s) {
  size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string removeChar(char c, const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char x : s) {
    if (x != c) out.push_back(x);
  }
  return out;
}

// Positions are 1-based. A start below 1 moves to 1 without shortening count, and a count past the
// end is cut: ("ABCDE", 4, 10) gives "DE". A start past the end gives empty text, which textToDay
// relies on to reject short dates.
std::string subText(const std::string& s, int start, int count) {
  if (start < 1) start = 1;
  if (count < 0 || static_cast<size_t>(start) > s.size()) return {};
  return s.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count));
}

std::string boolToText(bool value) { return value ? "T" : "F"; }

// Exactly one character is accepted, so "TRUE" and "T " are false.
bool isTrueText(const std::string& text) {
  return text.size() == 1 && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

// Turns the -1 of textToDay into 0, which dateText shows as the blank template.
DayNumber dateValue(const std::string& text) {
  DayNumber day = textToDay(text);
  return day > 0 ? day : 0;
}

std::string dateText(DayNumber day) { return dayToDisplay(day); }

}  // namespace dbf
