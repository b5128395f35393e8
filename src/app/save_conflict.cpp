// The save conflict box: white on magenta, so it is not taken for an error box or the save box.
//
//   ╔═══════════════════ Changed meanwhile ═══════════════════╗
//   ║ Another program saved NAME since this form read it.     ║
//   ║   Saved there: Jones                                    ║
//   ║   Typed here:  Smith                                    ║
//   ║                                                         ║
//   ║ K keep mine    T take theirs    Esc back to the form    ║
//   ╚═════════════════════════════════════════════════════════╝
#include "app/save_conflict.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/cell_width.h"
#include "platform/utf8.h"
#include "ui/name_text.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

const std::string kTitle = " Changed meanwhile ";
const std::string kChoices = "K keep mine    T take theirs    Esc back to the form";

// A value cut to `room` characters, its start kept (where a value's meaning is) and the cut marked.
std::u32string fitValue(const std::string& utf8, int room) {
  const std::u32string value = nameText(utf8);
  if (static_cast<int>(value.size()) <= room) return value;
  std::u32string cut = value.substr(0, static_cast<size_t>(std::max(room - 3, 0)));
  platform::mendHalves(cut);
  return cut + U"...";
}

}  // namespace

ConflictAnswer askConflict(const FieldConflict& conflict) {
  auto draw = [&] {
    const int screenWidth = platform::screenColumns();
    const int inside = std::min(screenWidth - 6, 72);
    const std::vector<std::u32string> lines = {
        nameText("Another program saved " + conflict.name + " since this form read it."),
        U"  Saved there: " + fitValue(conflict.theirs, inside - 15),
        U"  Typed here:  " + fitValue(conflict.mine, inside - 15),
        U"",
        platform::fromUtf8(kChoices),
    };
    const int width = inside + 4;
    const int height = static_cast<int>(lines.size()) + 2;
    const int left = (screenWidth - width) / 2 + 1;
    const int top = std::max((platform::screenLines() - height) / 2 + 1, 1);
    platform::setWindow(left, top, left + width - 1, top + height - 1);
    usePreset(colours::kConflict);
    platform::clearWindow();
    drawBox(kTitle);
    int y = 1;
    for (const std::u32string& line : lines) {
      platform::moveCursor(2, y++);
      std::u32string shown = line.substr(0, static_cast<size_t>(inside));
      platform::mendHalves(shown);
      platform::writeUnicode(shown);
    }
    platform::moveCursor(2, y - 1);
  };
  ViewScope view(draw);
  draw();
  for (;;) {
    const platform::KeyStroke k = nextKey();
    if (k.ch == 'K' || k.ch == 'k') return ConflictAnswer::kKeepMine;
    if (k.ch == 'T' || k.ch == 't') return ConflictAnswer::kTakeTheirs;
    if (k == platform::key::kEscape) return ConflictAnswer::kBackToForm;
    beep(kBeepMilliseconds, kBeepHertz);
  }
}

}  // namespace dbf
