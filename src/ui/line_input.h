// LineEditor: edits one line of text in place on the screen, the input under every field of the record
// form and under its small questions (" Save before exit? ", "  Edit ? ").
//
// The text is shown padded with blanks to a fixed width; the user types with insert or overwrite, moves
// with the cursor keys, deletes, and leaves with Enter or with one of the moving keys (Tab, Shift-Tab, Up,
// Down, PgUp, PgDn, Ctrl-Home, Ctrl-End, and the codes the caller lists in editExitKeys), so that the
// caller can tell from lastKey which key ended the input. The first character typed replaces the whole
// text. Typing past the last position ends the input too, unless holdAtEnd is set.
//
// Template mode (dates): the text is a template; a space or a digit is a place for a digit, any other
// character a separator. Only digits can be typed, the cursor never rests on a separator (typing and the
// cursor keys step over it), Ins and Del are refused, and Backspace blanks the digit under the cursor and
// steps back.
//
// A text wider than the room on its line (viewWidth) scrolls sideways within that room, keeping the
// cursor in view; nothing is written past it. Every key the editor refuses beeps.
//
// Ownership: whoever runs inputs owns one LineEditor (the record form owns one); its options stay as
// the owner set them, except editExitKeys, which each input consumes. Results describe the last input.
#pragma once

#include <string>

namespace dbf {

class LineEditor {
 public:
  // Edits `initial` at column x, line y of the current window in a field of `width` characters (1 to
  // 255). Answers the edit text, or `initial` when the input was left with Escape. lastKey and
  // extendedKey hold the key that ended the input (its own code: F10 stays 68 although it ended the input
  // as Enter does). The text is drawn in the colours in force; the caller redraws it afterwards.
  std::string lineInput(const std::string& initial, int x, int y, int width);

  // --- Options, set by the caller before lineInput ---
  // Codes of extended keys that end the input as Enter does (the form lists F1, F9 and F10: ";CD").
  // Emptied when lineInput returns.
  std::string editExitKeys;
  // Ordinary control characters (below 32) that end the input as Enter does (the form lists Ctrl+F).
  // Emptied when lineInput returns.
  std::string controlExitKeys;
  bool templateMode = false;  // a date template: digits only, separators kept
  bool holdAtEnd = true;      // typing past the last position keeps the cursor there instead of ending
  int viewWidth = 0;          // columns the field may take on its line; 0 or more than the width: all of it

  // --- Results of the last input ---
  bool inputEscaped = false;   // left with Escape
  std::string escapedText;     // on Escape: the edit text as it stood
  bool inputInsertMode = true; // insert (true) or overwrite; starts as insert except in template mode
  bool textEdited = false;     // a character was typed or deleted (Escape included)

 private:
  // One key already read into lastKey; false when it ends the input.
  bool handleKey();
  bool handleEditingKey();
  void typeCharacter(char c);
  void draw();
  bool isSeparatorAt(int position) const;  // 1-based, in the initial text (template mode)
  void stepOverSeparator(int direction);
  int shownWidth() const;

  std::string initial_;
  std::string text_;
  int x_ = 1, y_ = 1, width_ = 1;
  int position_ = 1;  // 1-based cursor position in the text
  int scroll_ = 0;    // characters of the text scrolled off the left edge
  bool firstKey_ = true;
};

}  // namespace dbf
