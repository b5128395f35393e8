// Boxes in the middle of the screen: a message left with any key, how the screens report what they
// refuse or could not do (a table that cannot be opened, a write to a read-only table) without ending
// the program; and a question answered yes or no.
#pragma once

#include <string>
#include <vector>

namespace dbf {

// The lines are UTF-8 text (a message may name files), shown as the characters they are.
//
// Draws a white-on-red box wide enough for the longest line (at most the screen's width less four
// columns; longer lines are wrapped, so the start of a message is never lost), centred, with the lines
// inside and "Press any key" under them; beeps and waits for a key. The window and colours are left for
// the caller to set again; the caller redraws what the box covered.
void showMessage(const std::vector<std::string>& lines);

// The lines as the box shows them inside `width` columns (characters).
std::vector<std::u32string> wrapMessage(const std::vector<std::string>& lines, int width);
// The same kind of box in black on green, with `question` and " (Y/N)" under the lines: Y or Enter
// answers true, N or Escape false (letters in either case); any other key beeps. Window, colours and
// redrawing as for showMessage.
bool askYesNo(const std::vector<std::string>& lines, const std::string& question);

}  // namespace dbf
