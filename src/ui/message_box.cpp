// The boxes in the middle of the screen: a message (white on red) left with any key, and a yes/no
// question (black on green) that takes only its answers. Each is as wide as its longest line allows within
// the screen less four columns; a longer line is wrapped (after a blank, or after a "/" of a path, where
// there is one), so both the operation that failed and its reason stay readable. Both are drawn again
// after a change of the window's size. Lines are UTF-8 (a run-time error's line names its file) and shown
// as their characters.
#include "ui/message_box.h"

#include <algorithm>

#include "platform/cell_width.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/name_text.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

namespace key = platform::key;

const std::string kPrompt = "Press any key";
const std::string kYesNo = " (Y/N)";
constexpr int kMargin = 2;  // columns kept free on each side of the box

// `line` in pieces of at most `width` characters, each broken after the last blank or "/" that fits.
std::vector<std::u32string> wrapLine(const std::u32string& line, int width) {
  std::vector<std::u32string> pieces;
  std::u32string rest = line;
  const size_t room = static_cast<size_t>(std::max(width, 1));
  while (rest.size() > room) {
    size_t cut = rest.find_last_of(U" /", room - 1);
    cut = cut == std::u32string::npos || cut == 0 ? room : cut + 1;
    std::u32string piece = rest.substr(0, cut);
    while (!piece.empty() && piece.back() == U' ') piece.pop_back();
    pieces.push_back(piece);
    rest.erase(0, cut);
  }
  pieces.push_back(rest);
  return pieces;
}

// The framed box in `preset`'s colours, centred, with `lines`, a blank line and `last` centred under
// them; leaves the cursor after `last`.
void drawLinesBox(const std::vector<std::string>& lines, const std::string& last, const ColourPreset& preset) {
  const int columns = platform::screenColumns();
  const int maxInside = columns - 2 * kMargin - 4;  // frame and one blank on each side
  int inside = static_cast<int>(last.size());
  for (const std::string& line : lines) inside = std::max(inside, static_cast<int>(nameText(line).size()));
  inside = std::min(inside, maxInside);
  const std::vector<std::u32string> shown = wrapMessage(lines, inside);

  const int width = inside + 4;
  const int height = std::min(static_cast<int>(shown.size()) + 4, platform::screenLines() - 1);
  const int left = (columns - width) / 2 + 1;
  const int top = std::max((platform::screenLines() - height) / 2 + 1, 1);
  platform::setWindow(left, top, left + width - 1, top + height - 1);
  usePreset(preset);
  platform::clearWindow();
  drawBox("");
  int y = 1;
  for (const std::u32string& line : shown) {
    if (y > height - 4) break;
    platform::moveCursor(2, y++);
    platform::writeUnicode(line);
  }
  platform::moveCursor(2 + std::max(inside - static_cast<int>(last.size()), 0) / 2, y + 1);
  platform::writeText(last);
}

}  // namespace

std::vector<std::u32string> wrapMessage(const std::vector<std::string>& lines, int width) {
  std::vector<std::u32string> shown;
  for (const std::string& line : lines) {
    std::vector<std::u32string> pieces = wrapLine(nameText(line), width);
    for (std::u32string& piece : pieces) platform::mendHalves(piece);  // a wide character cut by the wrap
    shown.insert(shown.end(), pieces.begin(), pieces.end());
  }
  return shown;
}

void showMessage(const std::vector<std::string>& lines) {
  auto draw = [&] { drawLinesBox(lines, kPrompt, colours::kMessage); };
  ViewScope view(draw);
  draw();
  beep(kBeepMilliseconds, kBeepHertz);
  nextKey();
}

bool askYesNo(const std::vector<std::string>& lines, const std::string& question) {
  auto draw = [&] { drawLinesBox(lines, question + kYesNo, colours::kDialog); };
  ViewScope view(draw);
  draw();
  for (;;) {
    const platform::KeyStroke k = nextKey();
    if (k.ch == 'y' || k.ch == 'Y' || k == key::kEnter) return true;
    if (k.ch == 'n' || k.ch == 'N' || k == key::kEscape) return false;
    beep(kBeepMilliseconds, kBeepHertz);
  }
}

}  // namespace dbf
