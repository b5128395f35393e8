// A message in a framed box in the middle of the screen, left with any key: how the screens report what
// they refuse or could not do (a table that cannot be opened, a write to a read-only table) without
// ending the program.
#pragma once

#include <string>
#include <vector>

namespace dbf {

// Draws a white-on-red box wide enough for the longest line (at most the screen's width less four
// columns; longer lines show their last part, where a path's file name is), centred, with the lines
// inside and "Press any key" under them; beeps and waits for a key. The window and colours are left for
// the caller to set again; the caller redraws what the box covered.
void showMessage(const std::vector<std::string>& lines);

}  // namespace dbf
