// BrowseView: the Browse grid over the current work area's table. A header line with the field names, a
// rule under it and one line per record with all fields side by side, scrolled record by record or page
// by page and sideways character by character or field by field; a highlight bar marks the current row.
// The status line at the bottom is the record form's, saying "Browse", the highlighted record's number
// and the record count, and "Deleted" when that record is marked deleted. F2 edits the highlighted
// record in the record form and writes it back; Ctrl+F finds a record by the start of its key in the
// active index.
//
// Lines (in the window Browse starts in, the whole screen): 1 the header slice, 2 the rule, 3 to formRows
// the rows, statusLine the status line. The window and colours Browse starts with are its own: every
// step draws in them again, whatever F2's form or a message changed.
//
// Ownership and lifetime: one object per Browse run, on the caller's stack, holding that run's state. It
// uses (does not own) the program's RecordForm, whose flags it sets while it runs and restores at the end,
// and the rows (BrowseRows) it owns from the start of browseTable to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/browse_rows.h"
#include "app/record_form.h"
#include "ui/screen.h"

namespace dbf {

class BrowseView {
 public:
  explicit BrowseView(RecordForm& form) : form_(form) {}

  // Runs Browse on the current table until Escape or F10; the rows are released at the end and the
  // form's flags restored (editable, whole form, no form running).
  void browseTable();
  // Draws the grid and the status line, reads one key and handles it.
  void browseStep();

  // --- State of the run ---
  int cursorLine = 3;          // screen line of the highlight; its row is cursorLine - 2
  int viewColumn = 1;          // first row character shown (1-based, after the record number)
  int32_t lastShownRecord = -1;  // record the status line shows; -1 when it must be drawn again
  bool running = false;
  std::unique_ptr<BrowseRows> rows;

 private:
  int dataLines() const { return form_.formRows - 2; }
  void useOwnWindowAndColours();
  void drawGrid();
  void drawStatus();
  void handleKey();
  void showHelp();
  void editHighlighted();
  void findRecord();

  RecordForm& form_;
  ColourPreset colours_;
  int windowLeft_ = 1, windowTop_ = 1, windowRight_ = 80, windowBottom_ = 25;
};

}  // namespace dbf
