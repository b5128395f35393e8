// LineEditor: edits one line of text in place on the screen, the input under every field of the record
// form and under its small questions (" Save before exit? ", "  Edit ? ", "Find: ").
//
// The text is shown padded with blanks to a fixed width; the user types with insert or overwrite, moves
// with the cursor keys, deletes, and leaves with Enter, Tab, Escape or one of the moving keys (Shift-Tab,
// Up, Down, PgUp, PgDn, Ctrl-Home, Ctrl-End), or one of the keys the caller lists; the result says which
// key it was. The first character typed replaces the whole text (unless the input goes on from a text
// refused before). Typing past the last position ends the input too, as Enter does, unless holdAtEnd is
// set. In insert mode a full field takes no more characters (a blank at its end makes room): the key
// beeps and nothing moves, so nothing typed or shown is ever reordered or dropped; a one-letter answer is
// typed over.
//
// Template mode (dates): the text is a template; a space or a digit is a place for a digit, any other
// character a separator. Only digits can be typed, the cursor never rests on a separator (typing and the
// cursor keys step over it), Ins and Del are refused, and Backspace blanks the digit under the cursor and
// steps back.
//
// A text wider than the room on its line (viewWidth) scrolls sideways within that room, keeping the
// cursor in view; nothing is written past it. Every key the editor refuses beeps.
//
// Code pages: the text is the bytes a table stores, read and shown through `page` (code page 437, the
// program's own, when none is given). The cursor steps over characters, not bytes, and the width counts
// bytes: in a UTF-8 field a character takes 1 to 4 of them, so a full field refuses a character whose
// bytes would not fit, and no character is ever cut in half. A sequence the page cannot read shows as
// one replacement mark and keeps its bytes unless it is deleted or typed over. Typed characters become
// bytes through `encode`, or else through the page; one that cannot be held beeps and stores nothing.
//
// While an input runs, its owner may draw it again (after a change of the window's size): moveTo() gives
// it its new place and room, draw() shows the text as it stands, the cursor on it.
//
// Ownership: whoever runs inputs owns a LineEditor; one input runs at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "util/code_page.h"

namespace dbf {

struct LineInput {
  std::string text;  // the text to edit
  int x = 1, y = 1;  // where it starts, in the current window
  int width = 1;     // bytes it may hold (1 to 255): characters in a single-byte code page
  int viewWidth = 0;  // columns it may take on its line; 0 or more than the width: all of it
  bool templateMode = false;  // a date template: digits only, separators kept
  bool holdAtEnd = true;      // typing past the last position keeps the cursor there instead of ending
  // The input goes on from the text: the first key typed does not replace it, and the cursor starts
  // after its end (a field refused and edited again).
  bool continueText = false;
  // Keys that end the input as Enter does, besides its own (the form lists F1, F9, F10 and Ctrl+F).
  std::vector<platform::KeyStroke> exitKeys;
  // The code page of the text (not owned; null: code page 437).
  const CodePage* page = nullptr;
  // The bytes a typed character stands for in the text; empty when the text cannot hold it. When none is
  // given, the page's own bytes for the character.
  std::function<std::string(char32_t)> encode;
};

struct LineInputResult {
  std::string text;         // the edit text; the initial text when the input was left with Escape
  platform::KeyStroke key;  // the key that ended it: Enter when typing past the end did
  bool escaped = false;     // left with Escape
  std::string escapedText;  // on Escape: the edit text as it stood
  bool edited = false;      // a character was typed or deleted (Escape included)
  bool insertMode = true;   // insert (true) or overwrite when it ended
};

class LineEditor {
 public:
  LineInputResult run(const LineInput& input);

  // While run() is in progress (from a view's drawing): the input's new place and room, and its text,
  // drawn as it stands with the cursor on it.
  void moveTo(int x, int y, int viewWidth);
  void draw();
  bool running() const { return running_; }

 private:
  // One character of the text: the bytes it is stored as, and what it shows as.
  struct Piece {
    std::string bytes;
    char32_t shown = U' ';
  };
  using Pieces = std::vector<Piece>;

  Pieces split(const std::string& bytes) const;
  static std::string joined(const Pieces& pieces);
  static size_t byteCount(const Pieces& pieces);
  static bool isBlank(const Piece& piece) { return piece.bytes == " "; }
  // Past the end: the cursor after the last character of a text that fills every byte of the field.
  bool pastEnd() const;

  // One key; false when it ends the input.
  bool handleKey(platform::KeyStroke k);
  bool handleEditingKey(platform::KeyStroke k);
  void typeText(const std::string& bytes);
  bool isSeparatorAt(int position) const;  // 1-based, in the initial text (template mode)
  void stepOverSeparator(int direction);
  int shownWidth() const;
  bool isExitKey(platform::KeyStroke k) const;

  LineInput in_;
  LineInputResult out_;
  Pieces text_;
  int position_ = 1;  // 1-based cursor position in the text, in characters
  int scroll_ = 0;    // characters of the text scrolled off the left edge
  bool firstKey_ = true;
  bool running_ = false;
};

}  // namespace dbf
