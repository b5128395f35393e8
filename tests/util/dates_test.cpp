// Date conversions: calendar arithmetic against an independent civil calendar, the eleven display
// formats, and reading stored and display texts back.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/clock.h"
#include "util/dates.h"

namespace {

using namespace dbf;

// Each test starts from the delivered settings and a clock in 2024 (century "20").
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDateSettings();
    setClock(2024);
  }
  void TearDown() override {
    resetDateSettings();
    platform::setClockForTesting({});
    testing_hooks::resetCentury();
  }
  static void setClock(int year) {
    platform::setClockForTesting([year] {
      platform::DateTime t;
      t.year = year;
      t.month = 6;
      t.day = 15;
      return t;
    });
    testing_hooks::resetCentury();
  }
};

// Julian Day Number from the proleptic Gregorian calendar of <chrono> (1970-01-01 is JDN 2440588).
int32_t chronoDayNumber(int month, int day, int year) {
  using namespace std::chrono;
  sys_days d = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
               std::chrono::day{static_cast<unsigned>(day)};
  return static_cast<int32_t>(d.time_since_epoch().count() + 2440588);
}

TEST_F(DatesTest, KnownDayNumbersAndLimits) {
  struct Case {
    int month, day, year;
    DayNumber n;
  } cases[] = {
      {1, 1, 1900, 2415021}, {1, 1, 2000, 2451545}, {2, 29, 2000, 2451604},
      {3, 1, 0, kFirstDay},  {12, 31, 65535, kLastDay},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateToDay(c.month, c.day, c.year), c.n) << c.year << "-" << c.month << "-" << c.day;
    int m = -1, d = -1, y = -1;
    dayToDate(c.n, m, d, y);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(y, c.year);
  }
  for (DayNumber outside : {kFirstDay - 1, kLastDay + 1, 0, -1}) {
    int m = -1, d = -1, y = -1;
    dayToDate(outside, m, d, y);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(y, 0);
  }
  EXPECT_EQ(dateToDay(2, 28, 0), kNoDate);  // before the calendar starts
}

TEST_F(DatesTest, LeapYearsAndValidity) {
  EXPECT_FALSE(isValidDate(2, 29, 1900));
  EXPECT_FALSE(isValidDate(2, 29, 4000));  // years divisible by 4000 are common
  EXPECT_TRUE(isValidDate(2, 29, 2000));
  EXPECT_TRUE(isValidDate(2, 29, 8004));
  EXPECT_FALSE(isLeapYear(0));
  EXPECT_FALSE(isValidDate(1, 31, 0));
  EXPECT_TRUE(isValidDate(3, 1, 0));
  EXPECT_FALSE(isValidDate(4, 31, 2001));
  EXPECT_FALSE(isValidDate(13, 1, 2001));
  EXPECT_FALSE(isValidDate(0, 1, 2001));
  EXPECT_FALSE(isValidDate(1, 0, 2001));
  EXPECT_FALSE(isValidDate(1, 1, 65536));
}

// The day numbers equal the Julian Day Number up to 28 February 4000; they run on without gaps after.
TEST_F(DatesTest, AgreesWithTheCivilCalendarAndInvertsExactly) {
  for (int year = 1; year < 4000; year += 7) {
    for (int month = 1; month <= 12; ++month) {
      EXPECT_EQ(dateToDay(month, 28, year), chronoDayNumber(month, 28, year));
    }
  }
  EXPECT_EQ(dateToDay(2, 28, 4000), chronoDayNumber(2, 28, 4000));
  EXPECT_EQ(dateToDay(3, 1, 4000), dateToDay(2, 28, 4000) + 1);
  EXPECT_EQ(dateToDay(3, 1, 8000), dateToDay(2, 28, 8000) + 1);

  // dayToDate and dateToDay invert each other; the stride visits every month and weekday many times,
  // and the regions around the 4000-year boundaries are walked day by day.
  auto checkDay = [](DayNumber n, DayNumber previous) {
    int m = 0, d = 0, y = 0;
    dayToDate(n, m, d, y);
    ASSERT_TRUE(isValidDate(m, d, y)) << n;
    ASSERT_EQ(dateToDay(m, d, y), n);
    (void)previous;
  };
  for (DayNumber n = kFirstDay; n <= kLastDay; n += 97) checkDay(n, 0);
  for (int boundary : {4000, 8000, 12000, 64000}) {
    DayNumber middle = dateToDay(3, 1, boundary);
    for (DayNumber n = middle - 800; n <= middle + 800; ++n) checkDay(n, 0);
  }
  for (DayNumber n = kLastDay - 400; n <= kLastDay; ++n) checkDay(n, 0);
}

TEST_F(DatesTest, StoredForm) {
  EXPECT_EQ(dayToStored(-1), "        ");
  EXPECT_EQ(dayToStored(0), "00000000");
  EXPECT_EQ(dayToStored(2451545), "20000101");
  EXPECT_EQ(dayToStored(kFirstDay), "00000301");
  EXPECT_EQ(dayToStored(dateToDay(12, 31, 9999)), "99991231");
  EXPECT_EQ(dayToStored(dateToDay(1, 1, 10000)), "00000000");  // eight characters hold no fifth year digit
  EXPECT_EQ(dayToStored(kLastDay + 1), "00000000");
}

struct FormatCase {
  int code;
  const char* templateShort;
  const char* templateLong;
  const char* shortForm;  // 31 January 2000
  const char* longForm;
};

const FormatCase kFormats[] = {
    {0, "  /  /  ", "  /  /    ", "01/31/00", "01/31/2000"},
    {1, "  .  .  ", "    .  .  ", "00.01.31", "2000.01.31"},
    {2, "  /  /  ", "  /  /    ", "31/01/00", "31/01/2000"},
    {3, "  /  /  ", "  /  /    ", "31/01/00", "31/01/2000"},
    {4, "  .  .  ", "  .  .    ", "31.01.00", "31.01.2000"},
    {5, "  -  -  ", "  -  -    ", "31-01-00", "31-01-2000"},
    {6, "  /  /  ", "    /  /  ", "00/01/31", "2000/01/31"},
    {7, "  -  -  ", "  -  -    ", "01-31-00", "01-31-2000"},
    {8, "  /  /  ", "  /  /    ", "01/31/00", "01/31/2000"},
    {9, "  /  /  ", "  /  /    ", "31/01/00", "31/01/2000"},
    {10, "  /  /  ", "    /  /  ", "00/01/31", "2000/01/31"},
};

TEST_F(DatesTest, EveryFormatShowsAndReadsBack) {
  const DayNumber day = dateToDay(1, 31, 2000);
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.code);
    setDateFormat(f.code);
    for (bool century : {false, true}) {
      setCenturyOn(century);
      const char* shown = century ? f.longForm : f.shortForm;
      EXPECT_EQ(dateTemplate(), century ? f.templateLong : f.templateShort);
      EXPECT_EQ(dayToDisplay(day), shown);
      EXPECT_EQ(dayToDisplay(-1), dateTemplate());
      EXPECT_EQ(dayToDisplay(kLastDay + 1), dateTemplate());
      EXPECT_EQ(textToDay(shown), day);
      EXPECT_EQ(textToDay(dayToStored(day)), day);  // the stored form reads under every code
      EXPECT_EQ(textToDay(dateTemplate()), kNoDate);
    }
  }
}

TEST_F(DatesTest, DefaultsShowTwoDigitYears) {
  initDateSettings();
  EXPECT_EQ(dateFormat(), 0);
  EXPECT_FALSE(centuryOn());
  EXPECT_EQ(dayToDisplay(2451545), "01/01/00");
  setCenturyOn(true);
  EXPECT_EQ(dayToDisplay(2451545), "01/01/2000");
  EXPECT_EQ(dayToDisplay(-1), "  /  /    ");
  setDateFormat(11);  // no such code: ignored
  EXPECT_EQ(dateFormat(), 0);
}

TEST_F(DatesTest, TextsThatAreNoDate) {
  const char* bad[] = {"", "        ", "13/01/2000", "1/5/2000", "02/30/2000", "01/01/20x0", "01/01/200 ",
                       "200001",   "20001301", "2000 101", "00000000", "01/32/00"};
  for (const char* text : bad) EXPECT_EQ(textToDay(text), kNoDate) << '"' << text << '"';
  EXPECT_EQ(textToDay("20000101trailing"), dateToDay(1, 1, 2000));  // only the first 10 bytes count
  EXPECT_EQ(textToDay(" 1/ 5/2000"), dateToDay(1, 5, 2000));      // leading spaces in a part are allowed
  EXPECT_EQ(textToDay("2000013"), dateToDay(1, 3, 2000));          // a one-digit stored day still reads
  EXPECT_EQ(textToDay("01/31/999"), dateToDay(1, 31, 999));        // a three-digit year is taken as it stands
}

TEST_F(DatesTest, TwoDigitYearsTakeTheCenturyOfTheFirstUse) {
  setClock(1987);
  EXPECT_EQ(centuryPrefix(), "19");
  EXPECT_EQ(textToDay("12/31/99"), dateToDay(12, 31, 1999));
  setClock(2024);  // the cache is forgotten here, so check the cache itself below
  EXPECT_EQ(textToDay("12/31/99"), dateToDay(12, 31, 2099));
  platform::setClockForTesting([] {
    platform::DateTime t;
    t.year = 2150;
    return t;
  });
  EXPECT_EQ(textToDay("12/31/99"), dateToDay(12, 31, 2099));  // fixed at the first use of the run
  setDateFormat(1);
  EXPECT_EQ(textToDay("99.12.31"), dateToDay(12, 31, 2099));
}

TEST_F(DatesTest, YearFirstReadsAroundTheSeparator) {
  setDateFormat(10);
  EXPECT_EQ(textToDay("2000/01/31"), dateToDay(1, 31, 2000));
  EXPECT_EQ(textToDay("00/01/31"), dateToDay(1, 31, 2000));
  EXPECT_EQ(textToDay("999/01/31"), dateToDay(1, 31, 999));
  EXPECT_EQ(textToDay("/01/31"), kNoDate);  // empty year
}

}  // namespace
