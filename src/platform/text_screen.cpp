/*
 * Keeps a grid of cells and draws into it through a window. Text in either form ends in
 * writeCodepoint, which fills the cell at the cursor, steps on and leaves wrapping and scrolling
 * to newLine. The cursor is held relative to the window and converted to screen coordinates when a
 * cell is touched. Window and cursor moves out of bounds are refused, because at() indexes the
 * grid unchecked.
 */
#include "platform/text_screen.h"

#include <algorithm>

#include "platform/cell_width.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {

TextScreen::TextScreen(int columns, int lines) { resize(columns, lines); }

void TextScreen::resize(int columns, int lines) {
  columns_ = std::max(columns, 1);
  lines_ = std::max(lines, 1);
  cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(lines_), Cell{U' ', attr_});
  // The old window and cursor might lie outside the new grid, so both start afresh.
  left_ = top_ = 1;
  right_ = columns_;
  bottom_ = lines_;
  cursorX_ = cursorY_ = 1;
  ++version_;
}

void TextScreen::setWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > columns_ || bottom > lines_ || left > right || top > bottom) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cursorX_ = 1;
  cursorY_ = 1;
}

void TextScreen::clearWindow() {
  for (int y = top_; y <= bottom_; ++y)
    for (int x = left_; x <= right_; ++x) at(x, y) = Cell{U' ', attr_};
  cursorX_ = 1;
  cursorY_ = 1;
  ++version_;
}

void TextScreen::clearToEndOfLine() {
  int y = cursorScreenLine();
  for (int x = cursorScreenColumn(); x <= right_; ++x) at(x, y) = Cell{U' ', attr_};
  ++version_;
}

void TextScreen::moveCursor(int column, int line) {
  if (column < 1 || line < 1 || column > windowWidth() || line > windowHeight()) return;
  cursorX_ = column;
  cursorY_ = line;
}

void TextScreen::write(std::string_view text) {
  for (char c : text) writeCodepoint(cp437ToUnicode(static_cast<uint8_t>(c)));
}

void TextScreen::writeChar(uint8_t ch) { writeCodepoint(cp437ToUnicode(ch)); }

void TextScreen::writeUnicode(std::u32string_view text) {
  for (char32_t c : text) writeCodepoint(c);
}

void TextScreen::writeCodepoint(char32_t ch) {
  at(cursorScreenColumn(), cursorScreenLine()) = Cell{ch, attr_};
  ++version_;
  // Wrapping happens as soon as the last column is filled, so the cursor always rests on a cell of
  // the window.
  if (++cursorX_ > windowWidth()) newLine();
}

void TextScreen::newLine() {
  cursorX_ = 1;
  if (++cursorY_ > windowHeight()) {
    cursorY_ = windowHeight();
    scrollWindowUp();
  }
}

void TextScreen::scrollWindowUp() {
  // Going downwards, each line is copied before it is overwritten. A window one line high skips
  // this loop and is just blanked.
  for (int y = top_; y < bottom_; ++y)
    for (int x = left_; x <= right_; ++x) at(x, y) = at(x, y + 1);
  for (int x = left_; x <= right_; ++x) at(x, bottom_) = Cell{U' ', attr_};
  ++version_;
}

void TextScreen::setTextColour(int colour) {
  uint8_t fg = static_cast<uint8_t>(colour & 0x0F);
  // Colour 20 (0x14) gives foreground 4 with the blink bit, 0x84; the background bits are kept.
  if (colour & 0xF0) fg |= 0x80;  // 16 and above blink
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | fg);
}

void TextScreen::setBackground(int colour) {
  // The mask 0x8F keeps blink and foreground while the three background bits are replaced.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

Cell TextScreen::cell(int column, int line) const {
  if (column < 1 || line < 1 || column > columns_ || line > lines_) return Cell{};
  return cells_[static_cast<size_t>((line - 1) * columns_ + (column - 1))];
}

bool TextScreen::span(int line, int& column, int& count) const {
  if (line < 1 || line > lines_) return false;
  if (count < 0) count = columns_;
  if (column < 1) {
    // Cells left of the screen are dropped from the count: column -1 with count 5 becomes column 1
    // with count 3.
    count += column - 1;
    column = 1;
  }
  // A column beyond the right edge makes this zero or less, so the span is reported empty.
  count = std::min(count, columns_ - column + 1);
  return count > 0;
}

std::string TextScreen::text(int line, int column, int count) const {
  std::string out;
  if (!span(line, column, count)) return out;
  for (int x = column; x < column + count; ++x) {
    const char32_t ch = cells_[static_cast<size_t>((line - 1) * columns_ + (x - 1))].ch;
    // The tail of a wide character adds nothing, so the result can be shorter than count.
    if (ch != kWideTail) out.push_back(static_cast<char>(cp437ByteOf(ch).value_or('?')));
  }
  return out;
}

std::string TextScreen::utf8Text(int line, int column, int count) const {
  std::string out;
  if (!span(line, column, count)) return out;
  for (int x = column; x < column + count; ++x) {
    const char32_t ch = cells_[static_cast<size_t>((line - 1) * columns_ + (x - 1))].ch;
    if (ch != kWideTail) appendUtf8(out, ch);
  }
  return out;
}

}  // namespace platform
