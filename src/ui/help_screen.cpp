#include "ui/help_screen.h"

#include <algorithm>

#include "platform/console.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

const std::string kTitle = "The following commands are available:";
constexpr int kIndent = 3;  // the lines start this far right of the title

}  // namespace

void showHelp(const KeyTable& keys) { showHelpLines(keys.helpLines()); }

void showHelpLines(const std::vector<std::string>& lines) {
  const int left = platform::windowLeft(), top = platform::windowTop();
  const int right = platform::windowRight(), bottom = platform::windowBottom();
  // Help over the whole screen stays over the whole screen at any size; the colours are those in force
  // now, whatever the views under it leave after a change of size.
  const bool wholeScreen = left == 1 && top == 1 && right == platform::screenColumns() &&
                           bottom == platform::screenLines();
  const uint8_t colours = platform::console().screen().attribute();
  auto draw = [&] {
    if (wholeScreen)
      platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
    else
      platform::setWindow(left, top, std::min(right, platform::screenColumns()),
                          std::min(bottom, platform::screenLines()));
    platform::console().screen().setAttribute(colours);
    const int width = platform::windowRight() - platform::windowLeft() + 1;
    const int height = platform::windowBottom() - platform::windowTop() + 1;
    platform::clearWindow();
    size_t widest = kTitle.size();
    for (const std::string& line : lines) widest = std::max(widest, line.size() + kIndent);
    const int column = std::max((width - static_cast<int>(widest)) / 2 + 1, 1);
    int line = std::max((height - static_cast<int>(lines.size()) - 2) / 2 + 1, 1);
    platform::moveCursor(column, line);
    platform::writeText(kTitle.substr(0, static_cast<size_t>(std::max(width - column, 0))));
    line += 2;
    for (const std::string& text : lines) {
      if (line > height) break;
      platform::moveCursor(column + kIndent, line++);
      platform::writeText(text.substr(0, static_cast<size_t>(std::max(width - column - kIndent, 0))));
    }
  };
  ViewScope view(draw);
  draw();
  nextKey();
  platform::clearWindow();
}

}  // namespace dbf
