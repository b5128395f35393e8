#include "ui/help_screen.h"

#include <string>

#include "platform/console.h"
#include "ui/screen.h"

namespace dbf {

namespace {

constexpr int kTitleColumn = 22;
constexpr int kIndent = 25;

}  // namespace

void showHelpScreen(int titleLine, std::span<const char* const> lines) {
  platform::clearWindow();
  platform::moveCursor(kTitleColumn, titleLine);
  platform::writeText("The following commands are available:");
  int line = titleLine + 2;
  for (const char* text : lines) {
    platform::moveCursor(1, line++);
    platform::writeText(std::string(kIndent, ' ') + text);
  }
  waitKey();
  platform::clearWindow();
}

}  // namespace dbf
