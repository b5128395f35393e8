// Dates in their three forms, and the conversions between them:
//   - the stored form, the 8 characters YYYYMMDD a date field holds in a record;
//   - the display form, shown and typed on screen, laid out by the process-wide date format (eleven
//     codes: order of month, day and year, separator) and the century switch (four or two year digits);
//   - the DayNumber, a day count equal to the Julian Day Number from 1 March of year 0 up to 28 February
//     4000, after which every year divisible by 4000 is a common year.
//
// Nothing here fails: a text that is no valid date gives -1, a day number out of range gives a blank
// or zero result. The date settings are process-wide and set once at start-up (initDateSettings); the
// century used for two-digit years is taken from the system clock at its first use and kept for the run.
#pragma once

#include <cstdint>
#include <string>

namespace dbf {

// Day count; -1 means no date.
using DayNumber = int32_t;

constexpr DayNumber kNoDate = -1;
constexpr DayNumber kFirstDay = 1721120;  // 1 March of year 0
constexpr DayNumber kLastDay = 25657575;  // 31 December 65535

// --- Settings (process-wide) ---

// The date format code, 0 to 10. Default 0: month/day/year with "/".
int dateFormat();
// Sets the format code; a code outside 0..10 is ignored.
void setDateFormat(int code);
// True shows four-digit years, false two. Default false.
bool centuryOn();
void setCenturyOn(bool on);

// Back to format 0 and two-digit years.
void resetDateSettings();
// Start-up routine of the date layer: the settings get their defaults. Called once, before any table opens.
void initDateSettings();

// --- Calendar ---

// Month, day and year are the 16-bit values of a calendar date (year 1999, not 99); values outside
// 0..65535 are never valid.
bool isLeapYear(int year);
bool isValidDate(int month, int day, int year);
// The day number of a date, or -1 when it falls outside kFirstDay..kLastDay. Checks only that range:
// callers check month and day with isValidDate first.
DayNumber dateToDay(int month, int day, int year);
// The date of a day number; month, day and year all 0 when it is out of range.
void dayToDate(DayNumber n, int& month, int& day, int& year);

// The century of the system date as 2 characters right-aligned with a space ("20"), fixed at first use.
std::string centuryPrefix();

// --- Texts ---

// The current display template with blanks for the digits, e.g. "  /  /  " under the defaults
// (8 characters, or 10 with the century on).
std::string dateTemplate();

// The stored form: "YYYYMMDD"; 8 spaces for a negative number; eight zeros for a non-negative number
// outside the valid range (and for a year above 9999, which 8 characters cannot hold).
std::string dayToStored(DayNumber n);

// The display form in the current format; the bare template when there is no date.
std::string dayToDisplay(DayNumber n);

// A stored or display text to its day number, or -1 when it is no valid date. A text without any byte
// below "0" is read as the stored form, any other as the display form of the current format; a
// two-digit year gets the century of centuryPrefix().
DayNumber textToDay(const std::string& text);

// The current template filled with the given 2-character month and day texts and 4-character year text,
// for each order of the formats (used by dayToDisplay; the order must match the current format).
std::string fillMonthFirst(const std::string& month, const std::string& day, const std::string& year);
std::string fillDayFirst(const std::string& month, const std::string& day, const std::string& year);
std::string fillYearFirst(const std::string& month, const std::string& day, const std::string& year);

namespace testing_hooks {
// Forgets the cached century, so the next two-digit year reads the clock again (tests).
void resetCentury();
}  // namespace testing_hooks

}  // namespace dbf
