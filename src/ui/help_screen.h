// The help screen of the record form and of Browse: the window cleared, "The following commands are
// available:" at column 22 of `titleLine`, and below it, after an empty line, each of `lines` indented by
// 25 spaces; any key ends it, and the window is cleared again for the caller to redraw.
#pragma once

#include <span>

namespace dbf {

void showHelpScreen(int titleLine, std::span<const char* const> lines);

}  // namespace dbf
