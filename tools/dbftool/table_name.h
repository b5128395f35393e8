// File names as the engine takes them: the path without its extension (".DBF" for tables, ".NDX" for
// indexes). The user may give the name with or without the extension, in any case; the file itself is
// found without regard to case.
#pragma once

#include <string>

namespace dbftool {

// `argument` without a trailing `extension` (compared without regard to case).
std::string withoutExtension(const std::string& argument, const std::string& extension);

inline std::string tableBaseName(const std::string& argument) { return withoutExtension(argument, ".dbf"); }
inline std::string indexBaseName(const std::string& argument) { return withoutExtension(argument, ".ndx"); }

}  // namespace dbftool
