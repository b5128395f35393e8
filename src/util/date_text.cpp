// Date texts: the stored form YYYYMMDD and the display forms of the eleven date format codes.
//
// Each code has a 10-character template (the form with a four-digit year). Without the century a
// month-first or day-first template keeps its first 8 characters and a year-first one loses its first 2.
// Display texts are read at fixed positions for month-first and day-first codes, and around the first
// separator for year-first codes, so month and day must always be written with two digits.
#include <array>

#include "util/dates.h"
#include "util/text.h"

namespace dbf {

namespace {

enum class Order { kMonthFirst, kDayFirst, kYearFirst };

struct DateLayout {
  Order order;
  const char* templateWithCentury;
};

constexpr std::array<DateLayout, 11> kLayouts = {{
    {Order::kMonthFirst, "  /  /    "},  // 0
    {Order::kYearFirst, "    .  .  "},   // 1
    {Order::kDayFirst, "  /  /    "},    // 2
    {Order::kDayFirst, "  /  /    "},    // 3
    {Order::kDayFirst, "  .  .    "},    // 4
    {Order::kDayFirst, "  -  -    "},    // 5
    {Order::kYearFirst, "    /  /  "},   // 6
    {Order::kMonthFirst, "  -  -    "},  // 7
    {Order::kMonthFirst, "  /  /    "},  // 8
    {Order::kDayFirst, "  /  /    "},    // 9
    {Order::kYearFirst, "    /  /  "},   // 10
}};

const DateLayout& currentLayout() { return kLayouts[static_cast<size_t>(dateFormat())]; }

// Copies `text` into `target` at 1-based position `pos`, as far as both reach.
void putAt(std::string& target, int pos, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = static_cast<size_t>(pos - 1) + i;
    if (at < target.size()) target[at] = text[i];
  }
}

// The last `n` characters of `s` (all of it when shorter).
std::string lastChars(const std::string& s, size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

std::string yearDigits(const std::string& year) {
  return centuryOn() ? lastChars(year, 4) : lastChars(year, 2);
}

// A date part: leading spaces, then one digit or more and nothing else.
bool readDatePart(const std::string& text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = v;
  return true;
}

}  // namespace

std::string dateTemplate() {
  const DateLayout& layout = currentLayout();
  std::string full = layout.templateWithCentury;
  if (centuryOn()) return full;
  return layout.order == Order::kYearFirst ? full.substr(2) : full.substr(0, 8);
}

std::string fillMonthFirst(const std::string& month, const std::string& day, const std::string& year) {
  std::string t = dateTemplate();
  putAt(t, 1, month);
  putAt(t, 4, day);
  putAt(t, 7, yearDigits(year));
  return t;
}

std::string fillDayFirst(const std::string& month, const std::string& day, const std::string& year) {
  std::string t = dateTemplate();
  putAt(t, 1, day);
  putAt(t, 4, month);
  putAt(t, 7, yearDigits(year));
  return t;
}

std::string fillYearFirst(const std::string& month, const std::string& day, const std::string& year) {
  std::string t = dateTemplate();
  int shift = centuryOn() ? 2 : 0;
  putAt(t, 1, yearDigits(year));
  putAt(t, 4 + shift, month);
  putAt(t, 7 + shift, day);
  return t;
}

std::string dayToStored(DayNumber n) {
  if (n < 0) return std::string(8, ' ');
  int month = 0, day = 0, year = 0;
  dayToDate(n, month, day, year);
  if (year > 9999) return std::string(8, '0');
  std::string text = longToText(year, 4) + longToText(month, 2) + longToText(day, 2);
  for (char& c : text) {
    if (c == ' ') c = '0';
  }
  return text;
}

std::string dayToDisplay(DayNumber n) {
  int month = 0, day = 0, year = 0;
  if (n >= 0) dayToDate(n, month, day, year);
  if (n < 0 || month == 0) return dateTemplate();
  std::string monthText = longToText(month, 2);
  std::string dayText = longToText(day, 2);
  std::string yearText = longToText(year, 4);
  std::string text;
  switch (currentLayout().order) {
    case Order::kMonthFirst:
      text = fillMonthFirst(monthText, dayText, yearText);
      break;
    case Order::kDayFirst:
      text = fillDayFirst(monthText, dayText, yearText);
      break;
    case Order::kYearFirst:
      text = fillYearFirst(monthText, dayText, yearText);
      break;
  }
  for (char& c : text) {
    if (c == ' ') c = '0';
  }
  return text;
}

DayNumber textToDay(const std::string& text) {
  std::string t = text.substr(0, 10);
  int separator = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (static_cast<unsigned char>(t[i]) < '0') {
      separator = static_cast<int>(i) + 1;
      break;
    }
  }
  std::string yearText, monthText, dayText;
  if (separator == 0) {
    yearText = subText(t, 1, 4);
    monthText = subText(t, 5, 2);
    dayText = subText(t, 7, 2);
  } else {
    switch (currentLayout().order) {
      case Order::kMonthFirst:
        monthText = subText(t, 1, 2);
        dayText = subText(t, 4, 2);
        yearText = subText(t, 7, 4);
        break;
      case Order::kDayFirst:
        dayText = subText(t, 1, 2);
        monthText = subText(t, 4, 2);
        yearText = subText(t, 7, 4);
        break;
      case Order::kYearFirst:
        yearText = subText(t, 1, separator - 1).substr(0, 4);
        monthText = subText(t, separator + 1, 2);
        dayText = subText(t, separator + 4, 2);
        break;
    }
    if (yearText.size() == 2) yearText = (centuryPrefix() + yearText).substr(0, 4);
  }
  int month = 0, day = 0, year = 0;
  if (!readDatePart(monthText, month) || !readDatePart(dayText, day) || !readDatePart(yearText, year)) {
    return kNoDate;
  }
  if (!isValidDate(month, day, year)) return kNoDate;
  return dateToDay(month, day, year);
}

}  // namespace dbf
