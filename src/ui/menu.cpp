#include "ui/menu.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "ui/screen.h"

namespace dbf {

namespace {

// An item as shown: its text followed by spaces, or cut, to exactly `width` characters. A missing
// item (outside the list) shows as blanks.
std::string shownText(const ListEntry* entry, int width) {
  std::string text = entry != nullptr ? entry->text() : std::string();
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

// Writes `text` highlighted at (column, line), waits for a key with the cursor on it, and writes it
// again in the normal colours, so no highlight remains while the key is handled.
void highlightAndGetKey(const std::string& text, int column, int line) {
  platform::moveCursor(column, line);
  useSelectColours();
  platform::writeText(text);
  platform::moveCursor(column, line);
  getKey();
  platform::moveCursor(column, line);
  useNormalColours();
  platform::writeText(text);
}

void refuseKey() { beep(kBeepMilliseconds, kBeepHertz); }

}  // namespace

const ListEntry* menuBar(PagedList& list, int32_t& position) {
  const int w = list.itemWidth();
  const int32_t n = list.itemCount();
  int32_t pos = std::max<int32_t>(std::min(position, n), 1);
  const ListEntry* chosen = nullptr;
  do {
    for (int32_t i = 1; i <= n; ++i) {
      const ListEntry* e = list.getItem(i == 1 ? kListFirst : kListNext);
      platform::moveCursor(w * (i - 1) + 1, 1);
      platform::writeText(shownText(e, w));
    }
    chosen = list.getItem(pos);
    highlightAndGetKey(shownText(chosen, w), w * (pos - 1) + 1, 1);
    if (extendedKey) {
      switch (lastKey) {
        case kKeyHome: pos = 1; break;
        case kKeyLeft: --pos; break;
        case kKeyRight: ++pos; break;
        case kKeyEnd: pos = n; break;
        default: break;
      }
      if (pos > n) pos = 1;
      if (pos < 1) pos = n;
    }
  } while (lastKey != kKeyEnter && lastKey != kKeyEscape);
  if (lastKey == kKeyEscape) return nullptr;
  position = pos;
  return chosen;
}

const ListEntry* pickList(PagedList& list, int32_t& position, const PickListHooks& hooks) {
  const int windowWidth = platform::windowRight() - platform::windowLeft() + 1;
  const int windowHeight = platform::windowBottom() - platform::windowTop() + 1;
  // Lines 1..H hold items, line H + 1 is the "more" line (a one-line window still gets one item line
  // rather than a division by zero).
  const int32_t h = std::max(windowHeight - 1, 1);
  // Items start in column 2, so at most W - 1 columns are theirs: a wider item would wrap.
  const int w = std::min(list.itemWidth(), windowWidth - 1);
  const int32_t n = list.itemCount();
  auto shown = [&](const ListEntry* e, int32_t itemPosition) {
    if (!hooks.showItem || e == nullptr) return shownText(e, w);
    std::string text = hooks.showItem(*e, itemPosition, w);
    text.resize(static_cast<size_t>(std::max(w, 0)), ' ');
    return text;
  };

  extendedKey = false;
  int32_t top = (position / h) * h;
  int32_t sel = position;
  int32_t drawnTop = 0;
  int32_t row = 1;
  bool jumped = false;  // a hook chose the highlight: its row follows from sel
  const ListEntry* chosen = nullptr;
  do {
    if (top + h - 1 > n) top = n - (h - 1);
    if (top < 1) top = 1;
    if ((!extendedKey || jumped) && sel <= n) row = sel - top + 1;
    jumped = false;

    if (top != drawnTop) {
      drawnTop = top;
      int32_t item = top;
      int32_t line = 1;
      const ListEntry* e = list.getItem(top);
      while (true) {
        platform::moveCursor(2, line);
        platform::writeText(shown(e, item));
        if (line >= h || item >= n) break;
        e = list.getItem(kListNext);
        ++item;
        ++line;
      }
      platform::moveCursor(1, h + 1);
      if (item < n)
        platform::writeText(std::string(static_cast<size_t>(std::max((windowWidth - 10) / 2, 0)), ' ') +
                            "-- more --");
      else
        platform::writeText(std::string(static_cast<size_t>(std::max(windowWidth - 1, 0)), ' '));
    }

    sel = top + row - 1;
    chosen = list.getItem(sel);
    highlightAndGetKey(shown(chosen, sel), 2, row);
    if (lastKey == kKeyEnter || lastKey == kKeyEscape) break;

    if (hooks.takeKey) {
      if (int32_t target = hooks.takeKey(sel); target > 0) {
        sel = std::min(target, n);
        if (sel < top || sel > top + h - 1) top = sel;
        jumped = true;
        continue;
      }
    }
    if (extendedKey) {
      switch (lastKey) {
        case kKeyHome: top = 1; row = 1; break;
        case kKeyEnd: top = n; row = h; break;
        case kKeyPgUp: top -= h; break;
        case kKeyPgDn: top += h; break;
        case kKeyUp:
          if (row == 1) --top; else --row;
          break;
        case kKeyDown:
          if (row == h) ++top; else ++row;
          break;
        default: refuseKey(); break;
      }
      if (row > n) row = n;
    } else {
      refuseKey();
    }
  } while (true);
  if (lastKey == kKeyEscape) return nullptr;
  position = top + row - 1;
  // The answer is the entry read for the highlight (a hook's reads may have moved the read buffer since).
  return list.getItem(position);
}

}  // namespace dbf
