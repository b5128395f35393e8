#include "ui/message_box.h"

#include <algorithm>

#include "platform/console.h"
#include "ui/screen.h"

namespace dbf {

namespace {

const std::string kPrompt = "Press any key";
constexpr int kMargin = 2;  // columns kept free on each side of the box

}  // namespace

void showMessage(const std::vector<std::string>& lines) {
  const int maxInside = platform::kScreenColumns - 2 * kMargin - 4;  // frame and one blank on each side
  int inside = static_cast<int>(kPrompt.size());
  for (const std::string& line : lines) inside = std::max(inside, static_cast<int>(line.size()));
  inside = std::min(inside, maxInside);

  const int width = inside + 4;
  const int height = static_cast<int>(lines.size()) + 4;  // frame, the lines, a blank, the prompt
  const int left = (platform::kScreenColumns - width) / 2 + 1;
  const int top = std::max((platform::kScreenLines - height) / 2 + 1, 1);
  platform::setWindow(left, top, left + width - 1, std::min(top + height - 1, platform::kScreenLines - 1));
  setColours(15, 14, 4, 15, 4);
  useNormalColours();
  platform::clearWindow();
  drawBox("");

  int y = 1;
  for (const std::string& line : lines) {
    std::string shown = line;
    if (static_cast<int>(shown.size()) > inside) shown.erase(0, shown.size() - static_cast<size_t>(inside));
    platform::moveCursor(2, y++);
    platform::writeText(shown);
  }
  platform::moveCursor(2 + (inside - static_cast<int>(kPrompt.size())) / 2, y + 1);
  platform::writeText(kPrompt);
  beep(kBeepMilliseconds, kBeepHertz);
  waitKey();
}

}  // namespace dbf
