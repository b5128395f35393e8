// The status line of the record form and of Browse, in the selection colours on the window's line
// `line`, columns 2 to the window's width less one:
//   "Deleted" at column 3 when the record is marked deleted; the mode and position at column 12
//   ("Update 3/120", "Browse 7/120"); character 179, "F1-Help", character 179 at column 31; the table's
//   file name at column 40, its end when it is longer than the room left.
// A mode text too long to end before column 31 (seven-digit numbers) pushes the help mark and the name
// to the right. The file name is UTF-8 and shown as such.
#pragma once

#include <string>

namespace dbf {

void drawStatusLine(int line, const std::string& mode, bool deleted, const std::string& fileName);

}  // namespace dbf
