/*
 * Draws two choosers over a PagedList and turns keystrokes into a Choice. Each run loop shows the
 * highlight, waits in nextKey(), looks the key up in its own table, then moves the highlight or
 * returns. The bar needs just one position and is laid out afresh at each draw. The scrolling list
 * keeps a page start and a row, whose sum less one is the highlighted item; its key handling may
 * push the page start out of range, because clampPage() pulls it back before the next drawing.
 */
#include "ui/menu.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

namespace key = platform::key;

// An item as shown: its text followed by spaces, or cut, to exactly `width` characters. A missing
// item (outside the list) shows as blanks.
std::string shownText(const ListEntry* entry, int width) {
  std::string text = entry != nullptr ? entry->text() : std::string();
  text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return text;
}

void refuseKey() { beep(kBeepMilliseconds, kBeepHertz); }

}  // namespace

// ---------------------------------------------------------------- menu bar

const KeyTable& MenuBar::keys() {
  static const KeyTable table{
      {kFirst, {key::kHome}, "First command", "Home"},
      {kPrevious, {key::kLeft}, "Previous command", "Left"},
      {kNext, {key::kRight}, "Next command", "Right"},
      {kLast, {key::kEnd}, "Last command", "End"},
      {kChoose, {key::kEnter}, "Carry it out", "Enter"},
      {kLeave, {key::kEscape}, "Choose nothing", "Escape"},
  };
  return table;
}

void MenuBar::draw(int32_t highlighted) const {
  const int columns = platform::screenColumns();
  const int line = platform::screenLines();
  platform::setWindow(1, line, columns, line);
  usePreset(colours_);
  platform::clearWindow();
  const int w = items_.itemWidth();
  const int32_t n = items_.itemCount();
  for (int32_t i = 1; i <= n; ++i) {
    const ListEntry* e = items_.getItem(i == 1 ? kListFirst : kListNext);
    // With 80 columns and items 10 wide, item 7 ends at column 70 and is drawn; item 8 would end
    // at column 80, so the loop stops there.
    if (w * i >= columns) break;  // the line's last cell cannot be written without scrolling it
    platform::moveCursor(w * (i - 1) + 1, 1);
    platform::writeText(shownText(e, w));
  }
  // The same width test as in the loop, so an item that was left out is not highlighted either.
  if (highlighted < 1 || highlighted > n || w * highlighted >= columns) return;
  const int column = w * (highlighted - 1) + 1;
  useSelectColours();
  platform::moveCursor(column, 1);
  platform::writeText(shownText(items_.getItem(highlighted), w));
  platform::moveCursor(column, 1);
  useNormalColours();
}

Choice MenuBar::run(int32_t start) {
  const int32_t n = items_.itemCount();
  // The lower bound is applied last, so an empty list gives 1 rather than 0; draw() then shows no
  // highlight, as 1 is above the count.
  int32_t pos = std::max<int32_t>(std::min(start, n), 1);
  ViewScope view([this] { draw(highlighted_); });
  for (;;) {
    // Set before the wait because the view's redraw reads it; cleared once a key arrives, so a
    // redraw outside the wait shows no highlight.
    highlighted_ = pos;
    draw(pos);
    const platform::KeyStroke k = nextKey();
    highlighted_ = 0;
    // The actions start at 1, so 0 stands for a key that is not in the table and falls to the
    // default.
    switch (keys().actionFor(k).value_or(0)) {
      case kFirst: pos = 1; break;
      case kPrevious: pos = pos > 1 ? pos - 1 : n; break;
      case kNext: pos = pos < n ? pos + 1 : 1; break;
      case kLast: pos = n; break;
      case kChoose: {
        draw();
        const ListEntry* chosen = items_.getItem(pos);
        return Choice{true, pos, chosen != nullptr ? chosen->tag() : 0, k};
      }
      case kLeave:
        draw();
        return Choice{false, 0, 0, k};
      default: break;  // ignored, silently
    }
  }
}

// ---------------------------------------------------------------- pick list

const KeyTable& PickList::keys() {
  static const KeyTable table{
      {kUp, {key::kUp}, "Previous name", "Up"},
      {kDown, {key::kDown}, "Next name", "Down"},
      {kPageUp, {key::kPgUp}, "Previous page", "PgUp"},
      {kPageDown, {key::kPgDn}, "Next page", "PgDn"},
      {kFirst, {key::kHome}, "First name", "Home"},
      {kLast, {key::kEnd}, "Last name", "End"},
      {kChoose, {key::kEnter}, "Choose", "Enter"},
      {kLeave, {key::kEscape}, "Leave", "Escape"},
  };
  return table;
}

PickList::PickList(PagedList& list, int32_t position, Hooks hooks)
    : list_(list), hooks_(std::move(hooks)), start_(std::max<int32_t>(position, 1)) {}

void PickList::placeInCurrentWindow() {
  place(platform::windowLeft(), platform::windowTop(), platform::windowRight(), platform::windowBottom());
}

void PickList::place(int left, int top, int right, int bottom) {
  left_ = left;
  topLine_ = top;
  right_ = std::max(right, left);
  bottom_ = std::max(bottom, top);
  // Lines 1..H hold items, line H + 1 is the "more" line (a one-line rectangle still gets one item line).
  pageLines_ = std::max(bottom_ - topLine_, 1);
  const int32_t n = list_.itemCount();
  const int32_t h = pageLines_;
  if (!placed_) {
    // The first page starts at a multiple of H, so position H shows on the first line of its page.
    const int32_t sel = start_;
    // With H = 10 and 23 items, position 5 gives page start 0, clamped to 1, and row 5; position
    // 22 gives 20, clamped to 14, and row 9. A start beyond the list highlights the first row of
    // the last page.
    top_ = (sel / h) * h;
    clampPage();
    row_ = sel <= n ? sel - top_ + 1 : 1;
  } else {
    // A new size: the highlighted item stays on the page (and where it was on it, when it can).
    const int32_t sel = highlighted();
    // A shrunken page scrolls just far enough to end on the item: start 11, item 18 and a new H of
    // 5 give start 14 and row 5.
    if (sel > top_ + h - 1) top_ = sel - h + 1;
    clampPage();
    if (sel < top_) top_ = sel;
    row_ = sel - top_ + 1;
  }
  placed_ = true;
  // Page starts are at least 1, so 0 matches none and makes run() draw the whole page again.
  drawnTop_ = 0;
}

void PickList::clampPage() {
  const int32_t n = list_.itemCount();
  // The last page is kept full: 23 items and H = 10 allow a start of 14 at most. A list shorter
  // than a page gives a start below 1 here, which the next test must correct, so the order
  // matters.
  if (top_ + pageLines_ - 1 > n) top_ = n - (pageLines_ - 1);
  if (top_ < 1) top_ = 1;
}

int PickList::displayWidth() const {
  // Items start in column 2, so at most W - 1 columns are theirs: a wider item would wrap.
  return std::max(std::min(list_.itemWidth(), right_ - left_), 0);
}

std::u32string PickList::shown(const ListEntry* item, int32_t position) const {
  std::u32string text;
  if (item != nullptr && hooks_.showItem) {
    text = hooks_.showItem(*item, position, displayWidth());
  } else if (item != nullptr) {
    for (char c : item->text()) text += platform::cp437ToUnicode(static_cast<uint8_t>(c));
  }
  text.resize(static_cast<size_t>(displayWidth()), U' ');
  return text;
}

void PickList::useOwnWindow() const { platform::setWindow(left_, topLine_, right_, bottom_); }

void PickList::drawRow(int32_t row, bool highlight) {
  const int32_t position = top_ + row - 1;
  useOwnWindow();
  useNormalColours();
  if (hooks_.marked) {
    platform::moveCursor(1, row);
    // The count is tested first, so the hook is not asked about a position beyond the list.
    platform::writeUnicode(std::u32string(1, position <= list_.itemCount() && hooks_.marked(position)
                                                 ? kMarkCharacter : U' '));
  }
  const std::u32string text = shown(list_.getItem(position), position);
  if (highlight) useSelectColours();
  platform::moveCursor(2, row);
  platform::writeUnicode(text);
  // Writing moved the cursor past the item; it goes back to the item's start, and the normal
  // colours return for whatever is written next.
  platform::moveCursor(2, row);
  useNormalColours();
}

void PickList::drawPage() {
  const int32_t n = list_.itemCount();
  const int32_t h = pageLines_;
  const int width = right_ - left_ + 1;
  useOwnWindow();
  useNormalColours();
  drawnTop_ = top_;
  int32_t item = top_;
  int32_t line = 1;
  const ListEntry* e = list_.getItem(top_);
  while (true) {
    if (hooks_.marked) {
      platform::moveCursor(1, line);
      platform::writeUnicode(std::u32string(1, item <= n && hooks_.marked(item) ? kMarkCharacter : U' '));
    }
    platform::moveCursor(2, line);
    platform::writeUnicode(shown(e, item));
    if (line >= h || item >= n) break;
    // Continues from the item fetched last, so a hook that read the list between two rows would
    // upset the walk.
    e = list_.getItem(kListNext);
    ++item;
    ++line;
  }
  // Lines below the last item of a short list are left as they are.
  platform::moveCursor(1, h + 1);
  // `item` is now the last position shown: with 23 items and H = 10, a page from 1 ends at 10 and
  // gets the "more" text, a page from 14 ends at 23 and gets blanks.
  if (item < n)
    platform::writeText(std::string(static_cast<size_t>(std::max((width - 10) / 2, 0)), ' ') + "-- more --");
  else
    platform::writeText(std::string(static_cast<size_t>(std::max(width - 1, 0)), ' '));  // wipes "-- more --"
}

void PickList::draw() {
  if (!placed_) placeInCurrentWindow();
  clampPage();
  drawPage();
  drawRow(row_, waiting_);
}

Choice PickList::run() {
  if (!placed_) placeInCurrentWindow();
  const int32_t n = list_.itemCount();
  for (;;) {
    clampPage();
    // Moves within the page skip this and repaint just two rows: the old one without its
    // highlight, the new one with it.
    if (top_ != drawnTop_) drawPage();
    drawRow(row_, true);
    waiting_ = true;
    const platform::KeyStroke k = nextKey();  // a change of size has drawn the list again meanwhile
    waiting_ = false;
    // Must come before any move, since it finds the old row through top_ and row_.
    drawRow(row_, false);
    const std::optional<int> action = keys().actionFor(k);
    if (action == kChoose) {
      const int32_t position = highlighted();
      const ListEntry* chosen = list_.getItem(position);
      return Choice{true, position, chosen != nullptr ? chosen->tag() : 0, k};
    }
    if (action == kLeave) return Choice{false, 0, 0, k};

    if (hooks_.takeKey) {
      if (const int32_t target = hooks_.takeKey(k, highlighted()); target > 0) {
        const int32_t sel = std::min(target, n);
        // A target already on the page only moves the row. Otherwise it becomes the page start:
        // with 50 items and H = 10, target 48 gives start 48, clamped to 41, and row 8.
        if (sel < top_ || sel > top_ + pageLines_ - 1) top_ = sel;
        clampPage();
        row_ = sel - top_ + 1;
        continue;
      }
    }
    switch (action.value_or(0)) {
      case kFirst: top_ = 1; row_ = 1; break;
      // The start is deliberately too far down; clampPage() lowers it to n - H + 1, so that the
      // bottom row holds item n.
      case kLast: top_ = n; row_ = pageLines_; break;
      // The page keys leave row_ alone, so the highlight keeps its line; at either end of the list
      // the clamped start stays put and nothing moves.
      case kPageUp: top_ -= pageLines_; break;
      case kPageDown: top_ += pageLines_; break;
      case kUp:
        // On the first item this makes top_ 0, which the clamp turns back into 1.
        if (row_ == 1) --top_; else --row_;
        break;
      case kDown:
        if (row_ == pageLines_) ++top_; else ++row_;
        break;
      default: refuseKey(); break;
    }
    if (row_ > n) row_ = n;  // lists shorter than a page
  }
}

}  // namespace dbf
