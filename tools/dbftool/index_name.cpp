/*
 * Strips a trailing .ndx by comparing the last four bytes, lowercased.
 */
#include "dbftool/index_name.h"

#include <cctype>

namespace dbftool {

std::string indexBaseName(const std::string& argument) {
  static const std::string kExtension = ".ndx";
  // With <=, a bare ".ndx" is returned whole rather than as an empty name.
  if (argument.size() <= kExtension.size()) return argument;
  size_t start = argument.size() - kExtension.size();
  for (size_t i = 0; i < kExtension.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(argument[start + i])) != kExtension[i]) return argument;
  }
  return argument.substr(0, start);
}

}  // namespace dbftool
