// How a name for a table, index or memo file becomes the one file it means. One rule for the program, the
// engine and the tools:
//
//   - A name that exists as given (as anything but a directory) is that file.
//   - A name with an extension of its own ("data.tmp", "people.dbf") is taken as is; when no file has
//     exactly that name, the file whose name matches it without regard to case is taken.
//   - A name without an extension gets the usual one (".DBF", ".NDX"), spelled in the case of a model
//     file's extension when one is given (a table's indexes and memo file follow the table's own
//     spelling: people.dbf -> people.ndx, people.dbt), else in capitals; then the match without regard
//     to case: exactly that name first, then one whose name before the extension is spelled as given,
//     then the first in byte order. Two files differing only in case are thus never taken for each other.
//   - Directory parts are found without regard to case, an exact match first.
// A name that matches nothing resolves to the name as given (with the extension added), so opening it
// fails with "file not found" and the message shows what was looked for. Files are created under exactly
// the name given (fileNameToCreate), never over one whose name differs only in case.
#pragma once

#include <string>

namespace platform {

// The extension of the last path component, without its dot ("" when none). A leading dot (".profile")
// starts no extension.
std::string extensionOf(const std::string& name);
bool hasExtension(const std::string& name);

// The file `name` means, where `usualExtension` (with its dot, e.g. ".NDX") is the extension of its
// kind of file; `spellingModel` is the file whose extension's case a name without extension follows.
// An empty name stays empty.
std::string resolveFileName(const std::string& name, const std::string& usualExtension,
                            const std::string& spellingModel = {});

// The companion of a file with `extension` in place of its own, spelled like it first
// (people.dbf -> people.dbt, PEOPLE.DBF -> PEOPLE.DBT, PEOPLE -> PEOPLE.DBT), then found as above.
std::string companionFileName(const std::string& file, const std::string& extension);

// True when `path` names an existing file (anything but a directory), exactly as given.
bool isExistingFile(const std::string& path);

// The name under which a file of this kind is created: a name with an extension exactly as given (a
// file whose name differs only in case is another file, and stays untouched); one without extension as
// resolveFileName finds it (an existing file it means is the one replaced).
std::string fileNameToCreate(const std::string& name, const std::string& usualExtension,
                             const std::string& spellingModel = {});

// True when both names exist, exactly as given, and are one file (links included).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace platform
