// Replacing files whole: what a command that writes a new version of a set of files beside the old ones
// needs to put it into place so that a failure or a kill at any moment leaves one version or the other.
//
// replaceFile renames over an existing file in one step (the target's old contents stay whole until the
// name points at the new ones); linkFile gives a file a second name (a backup that costs no copy);
// syncFolder commits a folder's names, so renames survive a crash.
#pragma once

#include <string>

namespace platform {

// Renames `from` to `to`, replacing a file of that name in one step: 0, or a DOS result.
int replaceFile(const std::string& from, const std::string& to);
// Makes `to` a second name of the file `from`: 0, or 80 when `to` exists, or a DOS result.
int linkFile(const std::string& from, const std::string& to);
// Commits the names in the folder holding `file`: 0, or a DOS result.
int syncFolder(const std::string& file);

// The name of the folder holding `file` ("." when it names none).
std::string folderOf(const std::string& file);

namespace testing_hooks {
// Ends the process at once (as a kill would) when the environment's DBFTOOL_TEST_STOP_AT names `step`;
// end-to-end tests use it to stop a command at chosen points. A normal run never sets it.
void stopPoint(const char* step);
}  // namespace testing_hooks

}  // namespace platform
