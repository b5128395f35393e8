// The --codepage NAME option of the commands that read a table's text (also --codepage=NAME): the
// user's choice of code page, stronger than a .cpg file and byte 29 (dbf/table_code_page.h).
#pragma once

#include <string>
#include <vector>

#include "util/code_page.h"

namespace dbftool {

struct CodePageOption {
  const dbf::CodePage* page = nullptr;  // null: not given
  std::string problem;                  // a usage problem to report ("" when none)
};

// Takes --codepage and its name out of `args`; an unknown name or a missing one is a problem that names
// the known pages.
CodePageOption takeCodePageOption(std::vector<std::string>& args);

// The usage problem for a name that means no page: it lists the names that do.
std::string unknownCodePage(const std::string& name);

}  // namespace dbftool
