// The help screen of every screen: the keys of its key table, under "The following commands are
// available:", centred in the current window. Any key ends it; a change of the window's size draws it
// again. The window is cleared before and after, for the caller to draw itself again.
#pragma once

#include <string>
#include <vector>

#include "ui/key_table.h"

namespace dbf {

void showHelp(const KeyTable& keys);
void showHelpLines(const std::vector<std::string>& lines);

}  // namespace dbf
