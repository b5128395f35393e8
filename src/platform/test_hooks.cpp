/*
 * Cuts the variable's text at its first two commas into an error record; fields left out keep the
 * struct's defaults, and a malformed number rejects the whole text.
 */
#include "platform/test_hooks.h"

#include <cstdlib>

namespace platform {

namespace {

bool parseNumber(const std::string& text, int& out) {
  // At most nine digits, so the largest value, 999999999, fits an int.
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

std::optional<ForcedRuntimeError> parseForcedRuntimeError(const std::string& text) {
  ForcedRuntimeError forced;
  size_t comma = text.find(',');
  // Without a comma the length is npos, and substr takes the whole text.
  if (!parseNumber(text.substr(0, comma), forced.code)) return std::nullopt;
  if (comma == std::string::npos) return forced;
  std::string rest = text.substr(comma + 1);
  size_t comma2 = rest.find(',');
  if (!parseNumber(rest.substr(0, comma2), forced.info)) return std::nullopt;
  // Everything after the second comma is the name, further commas included.
  if (comma2 != std::string::npos) forced.file = rest.substr(comma2 + 1);
  return forced;
}

std::optional<ForcedRuntimeError> forcedRuntimeError() {
  const char* value = std::getenv("DBFEDIT_TEST_RUNTIME_ERROR");
  if (value == nullptr) return std::nullopt;
  return parseForcedRuntimeError(value);
}

}  // namespace platform
