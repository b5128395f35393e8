/*
 * Paints one line of the current window in the selection colours and keeps nothing between calls.
 * The line is blanked first, so a shorter text leaves no rest of the one before, and the parts are
 * then written over the blanks.
 */
#include "app/status_line.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/cell_width.h"
#include "ui/name_text.h"
#include "ui/screen.h"

namespace dbf {

namespace {

constexpr int kDeletedColumn = 3;
constexpr int kModeColumn = 12;
constexpr int kHelpColumn = 31;
constexpr int kNameColumn = 40;
// Two literals, because in one the F and 1 would be read as further digits of the hex escape.
const std::string kHelpMark = "\xB3" "F1-Help" "\xB3";

void writeAt(int column, int line, const std::string& text) {
  platform::moveCursor(column, line);
  platform::writeText(text);
}

}  // namespace

void drawStatusLine(int line, const std::string& mode, bool deleted, const std::string& fileName) {
  const int width = platform::windowRight() - platform::windowLeft() + 1;
  useSelectColours();
  writeAt(2, line, std::string(static_cast<size_t>(std::max(width - 2, 0)), ' '));

  // A 22-character mode ends at column 33, so the mark moves to 35 and the name to 44.
  const int helpColumn = std::max(kHelpColumn, kModeColumn + static_cast<int>(mode.size()) + 1);
  const int nameColumn = helpColumn + (kNameColumn - kHelpColumn);
  std::u32string name = nameText(fileName);
  const int room = std::min(width - kNameColumn - 4, width - nameColumn);  // 36 at 80 columns
  if (static_cast<int>(name.size()) > room) name.erase(0, name.size() - static_cast<size_t>(std::max(room, 0)));
  platform::mendHalves(name);
  if (!name.empty()) {
    platform::moveCursor(nameColumn, line);
    platform::writeUnicode(name);
  }
  writeAt(kModeColumn, line, mode);
  if (deleted) writeAt(kDeletedColumn, line, "Deleted");
  writeAt(helpColumn, line, kHelpMark);
}

}  // namespace dbf
