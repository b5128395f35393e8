// Two choosers over a PagedList: menuBar, a one-line horizontal menu (the main program's commands), and
// pickList, a vertical list scrolled page by page with a "-- more --" line (the file picker).
//
// Both draw inside the current window with the current colour preset (the caller sets both and switches
// to the normal colours), move a highlight with the cursor keys, and answer the chosen entry on Enter or
// nullptr on Escape. Every item is shown exactly as wide as the display width: its text padded with
// spaces or cut. The answer is the list's read buffer (valid until the next read of any list); the
// caller's position is set to the chosen item on Enter and left alone on Escape. Neither keeps state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lists/paged_list.h"

namespace dbf {

// Home, Left, Right (both wrapping around) and End move; other keys are ignored silently. The whole bar
// is redrawn after every key. `position` is clamped to the list first.
const ListEntry* menuBar(PagedList& list, int32_t& position);

// What a caller may add to pickList: the file picker shows names its own way and finds them by typing.
// With no hook set, pickList is the plain list described below.
struct PickListHooks {
  // The text shown for the item at `position`, exactly `width` characters (longer is cut, shorter padded).
  std::function<std::string(const ListEntry& item, int32_t position, int width)> showItem;
  // Every key but Enter and Escape, before the list handles it (lastKey and extendedKey hold it), with
  // the highlighted position: answers the position to highlight instead (brought onto the page), or 0
  // to leave the key to the list, which beeps at an ordinary key. It may read the list.
  std::function<int32_t(int32_t highlighted)> takeKey;
};

// The window's last line is the "more" line, the lines above hold items. Home, End, PgUp, PgDn, Up and
// Down move (the page is redrawn only when its first item changes); any other key beeps. Needs a list
// with at least one item and a position of at least 1. Items are shown from the window's second column,
// as wide as the list's item width but never past the window's right edge.
const ListEntry* pickList(PagedList& list, int32_t& position, const PickListHooks& hooks = {});

}  // namespace dbf
