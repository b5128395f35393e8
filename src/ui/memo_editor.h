// The memo screen: MemoViewer shows the lines of one memo full-screen and moves through them;
// MemoEditor adds typing in insert and overwrite modes, word wrap at a given width, line splitting and
// joining, and line deletion.
//
// Both work in place on a memo's line list (the StringItemCollection a DbtMemo loads): each item is a
// tag byte, kHardReturn (the line ends a paragraph) or kSoftReturn (a break made by wrapping), and a line
// of at most 255 characters. The current line is copied into `lineText` while the cursor is on it and
// written back to its item on every redraw, so the list holds the edited text whenever a key has been
// handled. Whether the list is then saved is the caller's decision: runView answers true for F10 (keep)
// and false for Escape (abort), and `modified` tells whether an editing key acted.
//
// Layout, inside the text window current at construction (W columns, H lines): rows 1 to H - 2 show one
// line each, cut or filled with spaces to W characters; row H - 1 is a double line; row H is the status
// line: " F10 to Quit    ESC to Abort", "F1-Help", and for the editor "[Ins]" or "[OvL]" at column 48 and
// "Col: " with the cursor column at column 55; "Line: " and the line number at column 65.
//
// Keys are BIOS codes (scan code x 256 + character code). Ctrl+T, Ctrl+E, Ctrl+U and Ctrl+D stand for
// Ctrl-Home, Ctrl-End, Ctrl-PgUp and Ctrl-PgDn; F1 shows the keys. A key the screen does not take, and an
// edit that cannot be made where the cursor stands, beeps.
//
// Every key costs work in proportion to the window and the lines it touches, never to the length of the
// memo, apart from moving the list's pointers when a line is inserted or removed. Typing into a long
// paragraph pushes words down only so far (kMaxRewrapLines), so a key never re-wraps a whole paragraph.
//
// Ownership: the list belongs to the caller (the memo object) and must outlive the view; the view keeps
// a reference and releases nothing. A view serves one run: build it in the window, call runView.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base_object.h"
#include "base/collection.h"

namespace dbf {

class MemoViewer : public BaseObject {
 public:
  // Builds the view in the current window, draws the frame and the fixed status text and, when the list
  // holds lines, shows the first page.
  explicit MemoViewer(StringItemCollection& lines);

  // Reads keys and handles them until F10 (answers true) or Escape (false).
  bool runView();

  // Brings the cursor's line into view and draws the text rows (only the cursor's row while
  // `redrawLineOnly` and the view did not scroll) and the line number.
  virtual void redraw();
  // Handles one key code; a key taken is set to 0, any other is left as it came.
  virtual void handleKey(uint16_t& keyCode);

  // --- View state ---
  StringItemCollection& lines;  // not owned
  uint8_t lineTag = 0;          // tag of the current line
  std::string lineText;         // the current line, written back by storeLine
  bool redrawLineOnly = false;  // the next redraw rewrites only the cursor's row
  int cursorCol = 0;            // 0-based cursor column in the window
  int cursorRow = 0;            // 0-based cursor row in the window
  int topLine = 0;              // index of the line on the first text row
  int viewWidth = 0;            // W
  int viewRows = 0;             // H - 2
  int lineTotal = 0;            // lines in the list, kept current by every operation
  int editCol = 0;              // 0-based edit position in lineText, never past its end
  int lineIndex = 0;            // index of the current line in the list

  static constexpr int kMaxLineLength = 255;

 protected:
  // `showFirstPage`: false for a descendant that shows the first page itself once its own state is set.
  MemoViewer(StringItemCollection& lines, bool showFirstPage);

  // The next key, second keys turned into the keys they stand for.
  uint16_t readKeyCode();

  // Makes line n (clamped to the list) current.
  void loadLine(int n);
  // Writes the current line and its tag back to its item.
  void storeLine();
  // Scrolls so that the cursor's row is on the page, makes the line under it current and keeps the
  // cursor's column inside that line.
  void scrollIntoView();

  // The double line and the fixed status text.
  void drawFrame();
  // The help screen: the keys of this view, until any key; then everything is drawn again.
  void showHelp();
  virtual std::vector<std::string> helpLines() const;

  // Writes `text` at (column, row) of the window, cut at the right edge; the window's bottom-right cell
  // is never written (that would scroll it).
  void writeAt(int column, int row, const std::string& text);
  // The beep of a refused key.
  static void refuse();

  int viewHeight_ = 0;  // H
};

class MemoEditor : public MemoViewer {
 public:
  // Builds the editor in the current window over `lines`, wrapping at `wrapWidth` (at most W). An empty
  // list gets one empty line, so the editor always has a line; its first screen then shows only the
  // frame and the fixed status text until the first key.
  MemoEditor(StringItemCollection& lines, int wrapWidth);

  // Writes the current line back, then draws as the viewer does, with the mode and the column.
  void redraw() override;
  // The viewer's keys, then Backspace, Del, Enter, Ins, Ctrl+Y and typed characters.
  void handleKey(uint16_t& keyCode) override;

  // How many lines one key may push words into. Re-wrapping a long paragraph after an insertion may
  // shift every line break to its end; past this many lines the pushed words get a line of their own
  // instead (a soft line, so the memo's text is the same and is re-flowed when it is loaded again).
  // More than a screen, so the lines in view are always wrapped.
  static constexpr int kMaxRewrapLines = 100;

  int wrapWidth = 0;
  bool insertMode = true;
  bool modified = false;  // an editing key acted (set even when the text came out the same)

 protected:
  std::vector<std::string> helpLines() const override;

  // The editing operations answer false when they refuse the key (nothing is changed then).
  bool typeChar(uint8_t c);
  bool backspaceKey();
  bool deleteCharKey();
  bool enterKey();
  bool removeLine();
  // Inserts an empty line at lineIndex and makes it current (tag kHardReturn); false when the list is
  // full.
  bool insertEmptyLine();
  // Cuts the current line at its last break within the wrap width, leaving the rest in spareLine; false
  // when the line needs no cut (or no line could take the rest).
  bool splitLine();
  // Splits the current line and pushes what does not fit into the lines after it, within its paragraph.
  void rewrap();

  std::string spareLine;  // text split off or joined

 private:
  bool hasRoomForLine() const;
  // Whether text of `length` split off the current line needs a line of its own (rather than going in
  // front of the next line of the paragraph).
  bool spareNeedsNewLine(size_t length);

  // State of one rewrap: the line holding the cursor, whether the cursor is on the line being split,
  // whether a split had to be refused, and how many lines have been split.
  int wrapReturnLine_ = 0;
  bool cursorInWrap_ = false;
  bool wrapRefused_ = false;
  int wrapDepth_ = 0;
};

}  // namespace dbf
