// File names in dbftool: every name goes to the engine as the user gave it, and the engine's one naming
// rule (platform/file_names.h) finds the file, as in the program: a name that exists as given is that
// file; a name with an extension is taken as is; one without gets ".DBF" or ".NDX". This helper only
// says how a report names what the user gave.
#pragma once

#include <string>

namespace dbftool {

// An index as the user named it, with ".NDX" added when the name has no extension.
std::string indexLabel(const std::string& argument);

}  // namespace dbftool
