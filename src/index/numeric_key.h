// Numeric and date index keys: decimal text to the 8-byte IEEE 754 double an NDX file stores, the
// order of two stored keys, and the scientific text of a stored key for the index listing.
//
// The encoder uses no floating point: it gathers the digits into a 252-bit integer, scales it by the
// decimal exponent with exact multiply- and divide-by-ten steps, and rounds the result to 52 fraction
// bits, halfway cases away from zero. Values beyond the largest double give infinity, values below the
// smallest give a subnormal or zero. Characters that belong to no part of a number never stop it: the
// last one's position is reported and the value is built from the characters that were understood.
//
// All functions are pure and re-entrant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbf {

constexpr int kNumericKeyBytes = 8;

// Encodes `text` into `key` (8 bytes, little-endian binary64). Returns 0, or the 1-based position of the
// last character that belongs to no part of a number (blanks after the number included).
int encodeNumber(std::string_view text, uint8_t key[kNumericKeyBytes]);

// -1, 0 or +1 as the value of key `a` is below, equal to or above that of `b`. A negative zero sorts
// before a positive zero.
int compareNumbers(const uint8_t* a, const uint8_t* b);

// The value of an 8-byte key as 17 characters of scientific notation, " 1.2340000000E+02" for 123.4:
// the fraction cut to 39 bits, then rounded to 11 significant digits. A three-digit exponent widens the
// text to 18 characters; infinities and NaNs give "Inf", "-Inf" or "NaN" right-aligned in 17.
std::string numberText(const uint8_t* key);

}  // namespace dbf
