// TextScreen: the colour text screen as the program sees it, shared by every console back end.
//
// A grid of cells, as many columns and lines as the window the program runs in (80 x 25 until a back
// end says otherwise; the screens need at least 80 x 24), each cell one Unicode character and a colour
// attribute (foreground in the low nibble, background in bits 4-6, blink in bit 7). Drawing goes through a
// current window (a rectangle of the screen) with a cursor addressed in window coordinates, 1-based, and
// the current attribute. Writing past the window's right edge continues on the next window line; writing
// past its bottom line scrolls the window up by one line at once (as the DOS console does, so the
// bottom-right cell of a window cannot be written without scrolling it).
//
// Text comes in two forms: code page 437 bytes (the program's own texts, line drawings and pictures;
// every byte is a glyph, control codes shown as their pictures) and Unicode characters (a table's text
// decoded from its own code page, file names). Reading back gives either form. A character two columns
// wide takes two cells, itself and kWideTail (platform/cell_width.h), which reading back leaves out.
//
// A back end owns one TextScreen and shows it (the terminal) or lets tests read it (the in-memory
// console). `version()` changes with every change of a cell, so a back end can tell when to repaint.
// resize() gives the screen a new size, blank, the window the whole screen: the screens then draw
// themselves again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The size a screen starts with, and the least the program works in.
constexpr int kScreenColumns = 80;
constexpr int kScreenLines = 25;
constexpr int kMinColumns = 80;
constexpr int kMinLines = 24;

struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  explicit TextScreen(int columns = kScreenColumns, int lines = kScreenLines);

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  // A new size (at least 1 x 1): every cell blank, the window the whole screen, the cursor at its start.
  void resize(int columns, int lines);

  // Window in screen coordinates, 1-based and inclusive; an invalid rectangle is ignored. The cursor
  // goes to the window's top-left cell.
  void setWindow(int left, int top, int right, int bottom);
  // Fills the window with blanks in the current attribute; cursor to (1, 1).
  void clearWindow();
  // Blanks from the cursor to the window's right edge; the cursor stays.
  void clearToEndOfLine();
  // Moves the cursor within the window; a position outside it is ignored.
  void moveCursor(int column, int line);
  int cursorColumn() const { return cursorX_; }  // in the window
  int cursorLine() const { return cursorY_; }
  int cursorScreenColumn() const { return left_ + cursorX_ - 1; }
  int cursorScreenLine() const { return top_ + cursorY_ - 1; }

  // Code page 437 bytes, each one glyph.
  void write(std::string_view text);
  void writeChar(uint8_t ch);
  // Unicode characters, each one cell.
  void writeUnicode(std::u32string_view text);
  void writeCodepoint(char32_t ch);
  // Cursor to column 1 of the next window line, scrolling at the bottom (what a line end does).
  void newLine();

  // Foreground 0-15 (16 and above also blink); background 0-7.
  void setTextColour(int colour);
  void setBackground(int colour);
  uint8_t attribute() const { return attr_; }
  void setAttribute(uint8_t attr) { attr_ = attr; }

  int windowLeft() const { return left_; }
  int windowTop() const { return top_; }
  int windowRight() const { return right_; }
  int windowBottom() const { return bottom_; }
  int windowWidth() const { return right_ - left_ + 1; }
  int windowHeight() const { return bottom_ - top_ + 1; }

  // Reading back, in screen coordinates (1-based); positions outside the screen read as a blank cell.
  Cell cell(int column, int line) const;
  // The characters of a screen line from `column`, `count` cells (clipped to the line; -1: to its end)
  // as code page 437 bytes ("?" for a character the code page lacks), or as UTF-8.
  std::string text(int line, int column = 1, int count = -1) const;
  std::string utf8Text(int line, int column = 1, int count = -1) const;

  uint64_t version() const { return version_; }

 private:
  Cell& at(int column, int line) {
    return cells_[static_cast<size_t>((line - 1) * columns_ + (column - 1))];
  }
  void scrollWindowUp();
  // The cells of a line that `text` reads, clipped to the screen.
  bool span(int line, int& column, int& count) const;

  int columns_ = kScreenColumns;
  int lines_ = kScreenLines;
  std::vector<Cell> cells_;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenLines;
  int cursorX_ = 1, cursorY_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t version_ = 0;
};

}  // namespace platform
