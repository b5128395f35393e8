#include "platform/text_screen.h"

namespace platform {

TextScreen::TextScreen() { cells_.fill(Cell{}); }

void TextScreen::setWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenLines || left > right || top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cursorX_ = 1;
  cursorY_ = 1;
}

void TextScreen::clearWindow() {
  for (int y = top_; y <= bottom_; ++y)
    for (int x = left_; x <= right_; ++x) at(x, y) = Cell{' ', attr_};
  cursorX_ = 1;
  cursorY_ = 1;
  ++version_;
}

void TextScreen::clearToEndOfLine() {
  int y = cursorScreenLine();
  for (int x = cursorScreenColumn(); x <= right_; ++x) at(x, y) = Cell{' ', attr_};
  ++version_;
}

void TextScreen::moveCursor(int column, int line) {
  if (column < 1 || line < 1 || column > windowWidth() || line > windowHeight()) return;
  cursorX_ = column;
  cursorY_ = line;
}

void TextScreen::write(std::string_view text) {
  for (char c : text) writeChar(static_cast<uint8_t>(c));
}

void TextScreen::writeChar(uint8_t ch) {
  at(cursorScreenColumn(), cursorScreenLine()) = Cell{ch, attr_};
  ++version_;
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
  for (int y = top_; y < bottom_; ++y)
    for (int x = left_; x <= right_; ++x) at(x, y) = at(x, y + 1);
  for (int x = left_; x <= right_; ++x) at(x, bottom_) = Cell{' ', attr_};
  ++version_;
}

void TextScreen::setTextColour(int colour) {
  uint8_t fg = static_cast<uint8_t>(colour & 0x0F);
  if (colour & 0xF0) fg |= 0x80;  // 16 and above blink
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | fg);
}

void TextScreen::setBackground(int colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

Cell TextScreen::cell(int column, int line) const {
  if (column < 1 || line < 1 || column > kScreenColumns || line > kScreenLines) return Cell{};
  return cells_[(line - 1) * kScreenColumns + (column - 1)];
}

std::string TextScreen::text(int line, int column, int count) const {
  std::string out;
  if (line < 1 || line > kScreenLines) return out;
  if (column < 1) {
    count += column - 1;
    column = 1;
  }
  for (int x = column; x < column + count && x <= kScreenColumns; ++x)
    out.push_back(static_cast<char>(cells_[(line - 1) * kScreenColumns + (x - 1)].ch));
  return out;
}

}  // namespace platform
