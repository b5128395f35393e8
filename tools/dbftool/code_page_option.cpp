/*
 * Separates the code page choice from a command's other words, so that the command can read the
 * rest by position. Failures come back as text in the option, not as exceptions.
 */
#include "dbftool/code_page_option.h"

#include "util/code_page_names.h"

namespace dbftool {

std::string unknownCodePage(const std::string& name) {
  return "unknown code page \"" + name + "\"; known: " + dbf::knownCodePageNames() +
         " (also spelt 1252, windows-1252, ANSI 1252, utf8, OEM, ...)";
}

CodePageOption takeCodePageOption(std::vector<std::string>& args) {
  CodePageOption option;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name;
    if (args[i] == "--codepage") {
      if (i + 1 == args.size()) {
        option.problem = "--codepage needs a code page name; known: " + dbf::knownCodePageNames();
        return option;
      }
      name = args[++i];
    } else if (args[i].rfind("--codepage=", 0) == 0) {
      name = args[i].substr(11);
    } else {
      rest.push_back(args[i]);
      continue;
    }
    // When the option is repeated, the last valid name wins.
    option.page = dbf::codePageNamed(name);
    if (!option.page) {
      option.problem = unknownCodePage(name);
      return option;
    }
  }
  // Reached only without a problem; the early returns leave `args` as it was.
  args = std::move(rest);
  return option;
}

}  // namespace dbftool
