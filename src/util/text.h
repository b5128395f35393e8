// Text helpers shared by the engine and the screens: case folding, trimming, filling out to a field
// width, substrings, conversions between numbers or logicals and their text, a byte-wise three-way
// comparison, fixed-width zero-terminated byte areas (file-header names) to text, and unique 8-character
// file base names.
//
// Texts are bytes of code page 437 with the limits of the system's short strings: a function that builds
// a text never gives more than 255 bytes, one that only drops or changes bytes keeps its input's length.
// Only the ASCII letters fold case; a space is the byte 32 alone (tabs are no white space). Nothing here
// fails: bad input gives a neutral result (an empty text, 0, false). The only state is the last unique name.
#pragma once

#include <cstdint>
#include <string>

#include "util/dates.h"

namespace dbf {

constexpr int kMaxTextLength = 255;

// Every byte "a".."z" replaced by "A".."Z"; all other bytes stay.
std::string upperCase(const std::string& s);

// The first `n` bytes of `area` (n 1..255; all n bytes are read), cut just before the first zero byte.
std::string fixedToText(const void* area, int n);
void fixedToText(const void* area, std::string& dest, int n);

// `s` right-aligned in exactly `width` bytes: spaces before a shorter text, the last `width` bytes of a
// longer one.
std::string padLeft(const std::string& s, int width);
// `s` left-aligned in exactly `width` bytes: spaces after a shorter text, the first `width` bytes of a
// longer one.
std::string padRight(const std::string& s, int width);

// 0 when equal, 1 when `a` sorts after `b`, -1 before: bytes compared as unsigned values, a prefix
// sorting first; no case folding.
int compareText(const std::string& a, const std::string& b);

// `s` without leading (trimLeft) or trailing (trimRight) spaces.
std::string trimLeft(const std::string& s);
std::string trimRight(const std::string& s);

// `s` without any occurrence of `c`.
std::string removeChar(char c, const std::string& s);

// At most `count` bytes from 1-based position `start` (a start below 1 counts as 1); empty for a start
// beyond the end or a negative count.
std::string subText(const std::string& s, int start, int count);

// --- Numbers and logicals ---

// `value` rounded to `decimals` digits after the point (no point for 0), "-" for negative values,
// right-aligned with spaces to at least `width` bytes and never cut. Halves round away from zero on the
// number's shortest decimal form (2.675 gives 2.68). A value that is no finite number gives `width` spaces.
std::string realToText(double value, int width, int decimals);
// Decimal digits, "-" when negative, right-aligned with spaces to at least `width` bytes; never cut.
std::string longToText(int32_t value, int width);

// Leading spaces, an optional sign, digits: the value when it lies in -32768..32767, otherwise 0.
// Any other byte, trailing spaces included, makes the text no integer (0).
int32_t textToInt(const std::string& text);
// The same syntax for the whole 32-bit range (memo block numbers above 32767); 0 when out of range.
int32_t textToLong(const std::string& text);
// Leading spaces, an optional sign, digits with an optional decimal point, an optional exponent
// ("1.5E3"); anything else, trailing spaces included, gives 0, as does a value beyond the double range.
double textToReal(const std::string& text);
// The same syntax, telling whether the text reads: true and the value, or false (value unchanged).
bool readReal(const std::string& text, double& value);

// "T" or "F".
std::string boolToText(bool value);
// True only for the one-byte texts "T", "t", "Y" and "y".
bool isTrueText(const std::string& text);

// --- Dates (the date conversions under the names the table code uses) ---

// textToDay of the text, with every result not above 0 (no valid date) given as 0.
DayNumber dateValue(const std::string& text);
// dayToDisplay of the day number.
std::string dateText(DayNumber day);

// --- Unique names ---

// An 8-character name of "0".."9" and "A".."Z", starting with a letter, built from the system date
// (month, day) and time (to the hundredth); never the same as the previous call's, waiting for the
// clock to move on when it has to. Callers append an extension.
std::string uniqueName();

}  // namespace dbf
