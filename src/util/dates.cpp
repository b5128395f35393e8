// Calendar arithmetic and the date settings.
//
// Day numbers count days with March as the first month of a counting year, so that the leap day falls at
// the end: a date is split into 4000-year cycles (1460969 days, one leap day fewer than four Gregorian
// 400-year cycles, since years divisible by 4000 are common), centuries of 146097/4 days, and years of
// 1461/4 days, plus (153 m + 2) / 5 days for the months before it. All divisions truncate, in 32 bits.
#include "util/dates.h"

#include "platform/clock.h"
#include "util/text.h"

namespace dbf {

namespace {

int gDateFormat = 0;
bool gCenturyOn = false;
std::string gCenturyText;  // empty until the first two-digit year

constexpr int32_t kDaysIn4000Years = 1460969;
constexpr int32_t kDaysIn400Years = 146097;
constexpr int32_t kDaysIn4Years = 1461;
constexpr int32_t kDayBeforeYear0 = 1721119;

bool isWord(int v) { return v >= 0 && v <= 0xFFFF; }

}  // namespace

int dateFormat() { return gDateFormat; }

void setDateFormat(int code) {
  if (code >= 0 && code <= 10) gDateFormat = code;
}

bool centuryOn() { return gCenturyOn; }

void setCenturyOn(bool on) { gCenturyOn = on; }

void resetDateSettings() {
  gDateFormat = 0;
  gCenturyOn = false;
}

void initDateSettings() { resetDateSettings(); }

namespace testing_hooks {
void resetCentury() { gCenturyText.clear(); }
}  // namespace testing_hooks

bool isLeapYear(int year) {
  if (year % 4 != 0) return false;
  if (year % 100 == 0 && year % 400 != 0) return false;
  return year % 4000 != 0;
}

bool isValidDate(int month, int day, int year) {
  if (!isWord(month) || !isWord(day) || !isWord(year)) return false;
  if (day == 0 || month == 0 || month > 12) return false;
  if (year == 0 && month <= 2) return false;  // the calendar starts on 1 March of year 0
  int length = 31;
  if (month == 2) {
    length = isLeapYear(year) ? 29 : 28;
  } else if (month == 4 || month == 6 || month == 9 || month == 11) {
    length = 30;
  }
  return day <= length;
}

DayNumber dateToDay(int month, int day, int year) {
  if (!isWord(month) || !isWord(day) || !isWord(year)) return kNoDate;
  int32_t m = 0;
  int32_t y = 0;
  if (month > 2) {
    m = month - 3;
    y = year;
  } else {
    m = month + 9;
    y = year - 1;
  }
  int32_t cycles = (y / 4000) * kDaysIn4000Years;
  y %= 4000;
  int32_t n = cycles + ((y / 100) * kDaysIn400Years) / 4 + ((y % 100) * kDaysIn4Years) / 4 +
              (153 * m + 2) / 5 + day + kDayBeforeYear0;
  if (n < kFirstDay || n > kLastDay) return kNoDate;
  return n;
}

void dayToDate(DayNumber n, int& month, int& day, int& year) {
  if (n < kFirstDay || n > kLastDay) {
    month = day = year = 0;
    return;
  }
  int32_t j = n - kDayBeforeYear0;
  int32_t y = ((j - 1) / kDaysIn4000Years) * 4000;
  j = ((j - 1) % kDaysIn4000Years) + 1;
  j = 4 * j - 1;
  int32_t k = ((j % kDaysIn400Years) / 4) * 4 + 3;
  y += 100 * (j / kDaysIn400Years) + k / kDaysIn4Years;
  int32_t e = (((k % kDaysIn4Years) + 4) / 4) * 5 - 3;
  int32_t m = e / 153;
  day = ((e % 153) + 5) / 5;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  month = m;
  year = y;
}

std::string centuryPrefix() {
  if (gCenturyText.empty()) gCenturyText = longToText(platform::now().year / 100, 2);
  return gCenturyText;
}

}  // namespace dbf
