/*
 * Parses typed text, rounds it, shortens it if needed and only then judges the width; a refusal
 * leaves `text` empty.
 */
#include "app/number_fit.h"

#include "util/text.h"

namespace dbf {

NumberFit fitNumber(const std::string& typed, int width, int decimals) {
  NumberFit fit;
  double value = 0;
  if (!readReal(typed, value)) {
    fit.why = typed.empty() ? "Type a number." : "\"" + typed + "\" is not a number.";
    return fit;
  }
  // Rounding can add a digit, so the width is measured afterwards: 9.96 at width 3 with one
  // decimal becomes "10.0" and is refused.
  std::string text = realToText(value, 0, decimals);
  if (static_cast<int>(text.size()) > width) {
    const size_t zero = text[0] == '-' ? 1 : 0;
    if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
  }
  if (static_cast<int>(text.size()) > width) {
    fit.why = typed + " does not fit: the field holds " + std::to_string(width) + " characters";
    if (decimals > 0) fit.why += " with " + std::to_string(decimals) + (decimals == 1 ? " decimal" : " decimals");
    fit.why += ".";
    return fit;
  }
  fit.fits = true;
  fit.text = padLeft(text, width);
  return fit;
}

}  // namespace dbf
