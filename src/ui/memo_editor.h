// The memo screen: MemoViewer shows the lines of one memo on the whole screen and moves through them;
// MemoEditor adds typing in insert and overwrite modes, paragraphs split and joined, and line removal,
// with the text kept in the memo's word wrap.
//
// Both work in place on a memo's line list (the StringItemCollection a DbtMemo loads): each item is a
// tag byte, kHardReturn (the line ends a paragraph) or kSoftReturn (a break made by wrapping), and a
// line. The editor makes every change through WrappedLines (memo/wrapped_lines.h), which keeps each
// paragraph wrapped by the rule the memo loader uses: what the editor shows is, line for line, what
// loading the saved memo at the same width shows. Whether the list is then saved is the caller's
// decision: run answers true for F10 (keep) and false for Escape (abort), and `modified` tells whether
// an editing key acted.
//
// The width: the file holds paragraphs, not lines (no soft returns are written), so the width a memo is
// wrapped at changes nothing the memo file holds; the screen uses the window's width for it. A width
// given as kFollowWindow is memoWrapWidth() of the screen's columns (70 on 80 columns, as dBASE's memo
// editor had it, more on a wider window) and changes with the window; the list is wrapped again, the
// cursor kept on its character. A fixed width stays as given.
//
// Layout on the whole screen (W columns, H lines): rows 1 to H - 2 show one line each, cut or filled with
// spaces to W columns; row H - 1 is a double line; row H is the status line: " F10 to Quit    ESC to
// Abort", "F1-Help", and for the editor "[Ins]" or "[OvL]" at column 48 and "Col: " with the cursor's
// screen column at column 55; "Line: " and the line number at column 65.
//
// Keys: one table per screen (the viewer's moves; the editor adds its edits), from which its help is
// drawn. A key the screen does not take, and an edit that cannot be made where the cursor stands, beeps.
// Every character from 32 up is typed (encoded as the memo's bytes), 0x8D (code page 437 "ì") too.
//
// Code pages: the lines are the bytes the memo file holds, shown as the characters they are in `page`
// (the table's code page; code page 437 when null). A typed character is stored as its bytes in the
// page; one the page lacks beeps and stores nothing. In a page whose characters take several bytes
// (UTF-8, the double-byte pages) the cursor stands at the start of a character and steps over whole
// characters, keeps its screen column (not its byte offset) from line to line, and every edit takes
// or puts whole characters (WrappedLines), so no key cuts a character in half; the wrap counts the
// characters' screen columns (a wide one takes two). Bytes no key touched are kept as they are, a broken
// sequence (shown as one mark) too. In a single-byte page a byte is a character and a column.
// While it runs the screen is a view: after a change of the window's size it draws itself again.
//
// Every key costs work in proportion to the window and the lines it changes, never to the length of the
// memo, apart from moving the list's pointers when a line is inserted or removed.
//
// Ownership: the list belongs to the caller (the memo object) and must outlive the screen; the screen
// keeps a reference and releases nothing. A screen object serves one run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/collection.h"
#include "memo/wrapped_lines.h"
#include "platform/keys.h"
#include "ui/key_table.h"
#include "util/code_page.h"

namespace dbf {

constexpr int kFollowWindow = 0;
// The width memo text is wrapped at on a screen `columns` wide.
int memoWrapWidth(int columns);

class MemoViewer {
 public:
  // `wrapWidth`: kFollowWindow wraps the lines at the window's width (again after every change of size);
  // any other value leaves them as they came. `page`: the code page of the memo's text (not owned, it
  // outlives the screen; null: code page 437).
  explicit MemoViewer(StringItemCollection& lines, int wrapWidth = -1, const CodePage* page = nullptr);
  virtual ~MemoViewer() = default;

  // Draws the screen, then reads keys and handles them until F10 (answers true) or Escape (false).
  bool run();
  // One key as run() handles it, without reading it (a refused key beeps); the answer of run() when the
  // key ends the run.
  std::optional<bool> press(platform::KeyStroke key);

  // The screen's actions (its key tables name them).
  enum Action : int {
    kCursor, kLineStart, kLineEnd, kPage, kTopOfPage, kEndOfPage, kTopOfMemo, kEndOfMemo, kKeep, kAbort,
    kHelp, kInsertMode, kDeleteChar, kDeleteLine, kSplitLine,
  };

  // The code page of the memo's text (not owned; null: code page 437).
  const CodePage* const page;

  // --- View state (read by tests) ---
  StringItemCollection& lines;  // not owned
  int cursorCol = 0;            // 0-based cursor column: a byte offset in the line (shownColumn gives the screen's)
  int cursorRow = 0;            // 0-based cursor row on the page
  int topLine = 0;              // index of the line on the first text row
  int lineIndex = 0;            // index of the current line in the list
  int editCol = 0;              // 0-based edit position in the current line, never past its end

 protected:
  virtual const KeyTable& keys() const;
  // Handles a key of the table (true), or answers false for one the screen does not take.
  virtual bool handle(platform::KeyStroke key, int action);
  // A key outside the table (a typed character, say): false when the screen does not take it.
  virtual bool handleOther(platform::KeyStroke key);

  // Draws everything for the screen's current size.
  virtual void draw();
  // The rows of text, or only the cursor's row when `lineOnly` (the view did not scroll).
  void drawText(bool lineOnly);
  virtual void drawStatus();
  // Scrolls so that the cursor's row is on the page, makes the line under it current and keeps the
  // cursor's column inside that line.
  void scrollIntoView();
  // The list wrapped at a new width (a change of the window's size), the cursor on its character.
  void wrapAgain(int width);
  int rows() const;  // text rows on the page
  const std::string& currentLine() const;
  int lineCount() const { return lines.count(); }
  void showHelpScreen();
  // Writes `text` at (column, row) of the screen, cut at its right edge; the bottom-right cell is never
  // written (that would scroll it).
  static void writeAt(int column, int row, const std::string& text);
  static void writeAt(int column, int row, const std::u32string& text);
  // The screen column (0-based) of byte `column` of the current line: the columns its characters before
  // it take.
  int shownColumn(int column) const;
  // The byte column of the character after, or before, the one at byte `column` of the current line.
  int nextCharacter(int column) const;
  int previousCharacter(int column) const;
  // The byte column of the character of the current line that covers screen column `shown` (the line's
  // end when it is shorter).
  int columnAtShown(int shown) const;
  bool multiByte() const { return page != nullptr && page->multiByte(); }
  static void refuse();

  int wrapWidth_ = -1;       // the width the lines are wrapped at; -1: as they came
  bool followWindow_ = false;
  std::unique_ptr<WrappedLines> wrapped_;  // the list's wrap at wrapWidth_ (none while -1)
  bool redrawLineOnly_ = false;  // the next draw of the text rewrites only the cursor's row
  int wantedShown_ = -1;  // multi-byte pages: the screen column a move up or down keeps (-1: none)
};

class MemoEditor : public MemoViewer {
 public:
  // The editor over `lines`, wrapping at `wrapWidth` (or following the window: kFollowWindow). An empty
  // list gets one empty line, so the editor always has a line. Paragraphs of the list that are not wrapped
  // at the width are wrapped first (the text stays the same).
  MemoEditor(StringItemCollection& lines, int wrapWidth, const CodePage* page = nullptr);

  int wrapWidth() const { return wrapWidth_; }
  bool insertMode = true;
  bool modified = false;  // an editing key acted (set even when the text came out the same)

 protected:
  const KeyTable& keys() const override;
  bool handle(platform::KeyStroke key, int action) override;
  bool handleOther(platform::KeyStroke key) override;
  void drawStatus() override;

 private:
  // An editing key: `operation(place)` makes the edit at the cursor and moves the place as the edit
  // says; false when it cannot be made (nothing is changed then).
  template <class Operation>
  bool edit(Operation operation);
  // Enter in overwrite mode: the start of the next line (on the last line, of that line).
  void nextLineStart();
  void afterEdit(bool acted);
};

}  // namespace dbf
