// Index names as the engine takes them: the path without its ".NDX" extension. The user may give the
// name with or without the extension, in any case; the file itself is found without regard to case.
#pragma once

#include <string>

namespace dbftool {

std::string indexBaseName(const std::string& argument);

}  // namespace dbftool
