// How a number typed into a numeric field is stored: the text of the field's width and decimals, or why
// it cannot be.
//
// The value is rounded to the field's decimals (halves away from zero, as the user reads the digits),
// never cut. When its usual text is one character too wide and starts with "0." or "-0.", the zero goes
// (dBASE does the same): -0.5 in a field of four characters with two decimals is "-.50". A number still
// too wide is refused with a message saying what the field holds; nothing is stored then.
#pragma once

#include <string>

namespace dbf {

struct NumberFit {
  bool fits = false;
  std::string text;  // right-aligned to the width, when it fits
  std::string why;   // when it does not: a message for the status line
};

NumberFit fitNumber(const std::string& typed, int width, int decimals);

}  // namespace dbf
