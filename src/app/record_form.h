// RecordForm: the record form. It shows the current record of the current work area on the whole screen,
// one line per field (the name as a label, the value formatted by type) with a highlighted status line at
// the bottom (mode, record number, record count, the deleted mark, the table's file name), one page of
// consecutive fields at a time; runs its keys (field to field, paging, help, F9 delete/undelete); and has
// each field edited by the input for its type. Edit and Append run it; Browse shows its status line and
// runs it for F2.
//
// The form writes nothing to the table except through F9; writing and appending the record are the
// callers' business, told by what run() answers.
//
// Ownership: MainProgram owns one RecordForm for the whole run. The object holds only screen state; the
// table belongs to the work area.
#pragma once

#include <cstdint>
#include <string>

namespace dbf {

class RecordForm {
 public:
  // Column where every value starts (after the 10-character name, ":" and a space).
  static constexpr int kValueColumn = 13;
  // Columns a value may take on its line: it never reaches column 80, so no write wraps or scrolls.
  static constexpr int kValueRoom = 80 - kValueColumn;

  // Start-up state: editable, whole form shown, no form running.
  void resetFlags();

  // Draws the status line, then (unless statusOnly) the field lines of the page. Never changes the record
  // buffer.
  void displayRecord();
  // Writes `label` at (x, y) and the named field's value right after it; sets fieldWidth.
  void displayField(const std::string& name, const std::string& label, int x, int y);
  // The status line with `mode` at column 12 ("Update 3/120") and, when `deletedMark`, "Deleted" at
  // column 3; the help mark and the file name follow (pushed right by a mode text too long for its room).
  // displayRecord draws it for the current record; Browse for the highlighted row.
  void drawStatusLine(const std::string& mode, bool deletedMark);

  // Runs the form on the current record. Answers true when the caller should write the record and move on
  // (F10, PgUp on the first field, PgDn on the last), false when the form was left with Escape. lastKey
  // holds the key that left the form.
  bool run();
  // Makes the current record a new one (blanked first when `blankFirst`) and runs the form on it.
  bool runAppend(bool blankFirst);

  // --- Form state ---
  bool formEditable = true;  // fields can be edited (Edit, Append, F2 in Browse); false shows "Display "
  bool statusOnly = false;   // displayRecord draws only the status line (Browse's grid is showing)
  bool formActive = false;   // a form run or Browse is in progress; F9 acts only then
  int formTop = 1;           // first field on the page (1-based)
  int formField = 1;         // field under the cursor
  int formRows = 24;         // field lines on the page
  int formLine = 1;          // screen line of formField
  int statusLine = 25;       // line of the status line: the window's last
  int fieldWidth = 0;        // display width of the field being shown or edited
  bool recordChanged = false;  // a field's text changed or a memo was written during the last run

};

}  // namespace dbf
