// Two choosers over a PagedList: MenuBar, a one-line horizontal menu across the screen's last line (the
// main program's commands), and PickList, a vertical list scrolled page by page with a "-- more --" line
// (the file dialog).
//
// Each is an object holding what it shows (the highlight, the page) and hands back what happened as a
// Choice: whether an item was chosen, which, and the key that ended it. Keys come through nextKey() and
// are looked up in the chooser's key table. Every item is shown exactly as wide as the display width:
// its text padded with spaces or cut. Neither owns its list.
//
// Sizes: the menu bar lays itself out on the screen's last line at every draw. The pick list draws in
// the rectangle its owner gives it (place()); after a change of the window's size the owner's view
// places it again and draws it, and the list keeps the highlighted item on its page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lists/paged_list.h"
#include "platform/keys.h"
#include "ui/key_table.h"
#include "ui/screen.h"

namespace dbf {

// What a chooser ended with.
struct Choice {
  bool chosen = false;       // Enter chose an item; false after Escape
  int32_t position = 0;      // the chosen item's position (1-based); 0 after Escape
  int32_t tag = 0;           // the chosen item's tag; 0 after Escape
  platform::KeyStroke key;   // the key that ended the chooser
};

// The menu bar: items as wide as the list's item width side by side from column 1 of the screen's last
// line, in `colours` (normal pair), the highlighted one in its selection colours with the cursor on it.
// Home, Left, Right (both wrapping around) and End move, Enter chooses, Escape leaves; other keys are
// ignored silently. While it waits it is a view: a change of size draws it again on the new last line.
class MenuBar {
 public:
  enum Action : int { kFirst = 1, kPrevious, kNext, kLast, kChoose, kLeave };
  static const KeyTable& keys();

  MenuBar(PagedList& items, const ColourPreset& colours) : items_(items), colours_(colours) {}

  // The whole bar; `highlighted` (1-based; 0 for none) in the selection colours.
  void draw(int32_t highlighted = 0) const;
  // Runs the bar from `start` (clamped to the list); the bar is left drawn without a highlight.
  Choice run(int32_t start);

 private:
  PagedList& items_;
  ColourPreset colours_;
  int32_t highlighted_ = 0;  // while a key is awaited
};

// The pick list. The rectangle's last line is the "more" line, the lines above hold items (H of them).
// Home, End, PgUp, PgDn, Up and Down move (the page is drawn again only when its first item changes),
// Enter chooses, Escape leaves; any other key beeps unless a hook takes it. Needs a list with at least
// one item. Items are shown from the rectangle's second column, as wide as the list's item width but
// never past its right edge; the first column holds their marks when the hooks give marks. Colours: the
// preset in force (normal pair, the highlight in the selection pair).
class PickList {
 public:
  enum Action : int { kFirst = 1, kLast, kPageUp, kPageDown, kUp, kDown, kChoose, kLeave };
  static const KeyTable& keys();

  // What an owner may add: the file dialog shows names its own way, finds them by typing, and marks them.
  struct Hooks {
    // The characters shown for the item at `position` in `width` columns (the list cuts or pads what it
    // answers to exactly that). Without it, an item's text is taken as code page 437 bytes.
    std::function<std::u32string(const ListEntry& item, int32_t position, int width)> showItem;
    // Every key but Enter and Escape, before the list handles it, with the highlighted position: answers
    // the position to highlight instead (brought onto the page), or 0 to leave the key to the list, which
    // beeps at a key it has no use for. It may read the list, and draw (the list's draw() then shows the
    // list again).
    std::function<int32_t(platform::KeyStroke key, int32_t highlighted)> takeKey;
    // Whether the item at `position` is marked (it must not read the list): a "*" left of the item.
    std::function<bool(int32_t position)> marked;
  };

  // `position` is the item to highlight first; the first page shown starts at a multiple of H.
  PickList(PagedList& list, int32_t position, Hooks hooks = {});

  // The rectangle (screen coordinates, inclusive) to draw in; the page is moved so that the highlighted
  // item stays on it.
  void place(int left, int top, int right, int bottom);
  void placeInCurrentWindow();
  // Everything: the page, the marks, the "more" line, and the highlight while a key is awaited.
  void draw();
  // Keys until Enter or Escape. Draws the list first when it was not drawn yet. Leaves no highlight.
  Choice run();

  int32_t highlighted() const { return top_ + row_ - 1; }
  int32_t pageTop() const { return top_; }
  int32_t pageLines() const { return pageLines_; }

 private:
  int displayWidth() const;
  std::u32string shown(const ListEntry* item, int32_t position) const;
  void useOwnWindow() const;
  void clampPage();
  void drawPage();
  // The item at `row` of the page, with its mark, highlighted or not.
  void drawRow(int32_t row, bool highlight);

  PagedList& list_;
  Hooks hooks_;
  int32_t start_;           // the item to highlight first, until the list is placed
  int left_ = 1, topLine_ = 1, right_ = 1, bottom_ = 1;  // the rectangle, in screen coordinates
  bool placed_ = false;
  int32_t pageLines_ = 1;  // H
  int32_t top_ = 1;        // the first item on the page
  int32_t row_ = 1;        // the highlighted line of the page
  int32_t drawnTop_ = 0;   // the page start drawn last (0: none)
  bool waiting_ = false;   // a key is awaited: the highlight shows
};

// The character that shows a marked item.
constexpr char32_t kMarkCharacter = U'*';

}  // namespace dbf
