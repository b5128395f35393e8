#include "dbftool/table_name.h"

#include <cctype>

namespace dbftool {

std::string withoutExtension(const std::string& argument, const std::string& extension) {
  if (argument.size() <= extension.size()) return argument;
  size_t start = argument.size() - extension.size();
  for (size_t i = 0; i < extension.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(argument[start + i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return argument;
  }
  return argument.substr(0, start);
}

}  // namespace dbftool
