// BrowseView: the Browse grid over the current work area's table. A header line with the field names, a
// rule under it and one line per record with all fields side by side, scrolled record by record or page
// by page and sideways character by character or field by field; a highlight bar marks the current row.
// The status line at the bottom is the record form's, saying "Browse", the highlighted record's number
// and the record count, and "Deleted" when that record is marked deleted. F2 edits the highlighted
// record in the record form; Ctrl+F finds a record by the start of its key in the active index.
//
// Layout, from the screen's size (the whole screen, the main area's colours): line 1 the header slice,
// line 2 the rule, the rows on every line down to the one above the status line, which is the last line.
// The slice is as wide as the screen less its last column, so a wider terminal shows more of every row.
//
// Sizes: while Browse runs it is a view (ui/view.h). After a change of the window's size it draws itself
// again: the rows are fitted to the new number of lines and width around the highlighted record, which
// stays highlighted and on screen, and the view column is kept unless the new width makes it point past
// the last useful one. While F2's form is open the rows are not fitted (that reads records, and the form
// is working on the table's current record); Browse fits them as soon as the form has ended.
//
// Keys: one table (browseKeys()), from which the help screen is drawn.
//
// Ownership and lifetime: one object per Browse run, on the caller's stack. It owns the rows
// (BrowseRows) from the start of run() to its end; the table belongs to the work area, the record form
// F2 runs to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/browse_rows.h"
#include "app/record_form.h"
#include "platform/keys.h"
#include "ui/key_table.h"
#include "ui/view.h"

namespace dbf {

class BrowseView : public View {
 public:
  // What a Browse run ended with.
  struct Result {
    // The record highlighted when Browse was left, now the table's current record with the active index
    // on its entry; 0 when the table showed no record (the table then stands where the rows left it).
    int32_t highlighted = 0;
    bool written = false;  // F2's form wrote a record (a save or F9)
  };

  // The keys of Browse, from which its help is drawn.
  static const KeyTable& browseKeys();

  // Runs Browse on the current table from its first page until Escape or F10; `form` edits the
  // highlighted record for F2 (as Display on a table that may not be written).
  Result run(RecordForm& form);

  // Draws the whole screen at its current size (View): the rows fitted to it first, unless a screen that
  // works on the table's current record (F2's form) is open over Browse.
  void draw() override;

  // The highlighted row (1 = the top data line) and the view column: where Browse stands.
  int highlightedRow() const { return cursorRow_; }
  int viewColumn() const { return viewColumn_; }

 private:
  int dataLines() const;
  int gridWidth() const;
  int statusLine() const;
  // The rows fitted to the screen's size, the highlighted record kept; reads records when rows are added.
  void fitToScreen();
  // Draws the grid, the status line and the highlight from the state as it is.
  void paint();
  void paintStatus();
  void handleKey(platform::KeyStroke key);
  void lineUp();
  void lineDown();
  void editHighlighted();
  void findRecord();
  // The highlighted row within the rows held (1 when none is held).
  void keepCursorOnRows();

  RecordForm* form_ = nullptr;
  std::unique_ptr<BrowseRows> rows_;
  int cursorRow_ = 1;   // the highlighted row, 1 the top data line
  int viewColumn_ = 1;  // first row character shown (1-based, after the record number)
  bool running_ = false;
  bool formOpen_ = false;  // F2's form runs over Browse: the rows must not be fitted meanwhile
  Result result_;
};

}  // namespace dbf
