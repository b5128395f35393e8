// RecordForm: the record form. It shows the current record of the current work area on the whole screen,
// one line per field (the name as a label, the value formatted by type) with a highlighted status line at
// the bottom (mode, record number, record count, the deleted mark, the table's file name), one page of
// consecutive fields at a time; runs its keys (field to field, paging, help, F9 delete/undelete); and has
// each field edited by the input for its type. Edit and Append run it; Browse shows its status line and
// runs it for F2.
//
// The form writes nothing to the table except through F9, which writes the record as it stands in the
// file with only its deletion mark changed (edits typed but not yet saved stay in the buffer). Writing and
// appending the record are the callers' business, told by what run() answers.
//
// A field is stored back into the record buffer only when the user changed it, so passing through a field
// never reformats a number, fills a blank number or logical, or rewrites a date. A memo edited in the form
// is kept aside until the form ends: when run() answers true the memos are saved to the memo file (each
// memo field then holds its memo's block number) and the caller writes or appends the record at once;
// when the form is left without saving the memo file is left exactly as it was.
//
// Ownership: MainProgram owns one RecordForm for the whole run. The object holds only screen state and
// the memos being edited; the table belongs to the work area.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/collection.h"
#include "ui/line_input.h"

namespace dbf {

class RecordForm {
 public:
  // Column where every value starts (after the 10-character name, ":" and a space).
  static constexpr int kValueColumn = 13;
  // Columns a value may take on its line: it never reaches column 80, so no write wraps or scrolls.
  static constexpr int kValueRoom = 80 - kValueColumn;

  // A field's text while it is edited: `original` as shown when the field was entered, `text` as the
  // input left it, `changed` when it is to be stored back.
  struct FieldInput {
    std::string original;
    std::string text;
    bool changed = false;
  };

  // The answer of the " Save before exit? " box.
  enum class SaveAnswer { kSave, kDiscard, kBackToField };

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
  // (F10, PgUp on the first field, PgDn on the last, or " Save before exit? " answered yes, which also sets
  // leaveAfterSave), false when the form was left without saving (Escape, "no" in the save box, or no
  // record to show). lastKey holds the key that left the form. Memos edited in the form are saved to the
  // memo file just before it answers true.
  bool run();
  // Makes the current record a new one (blanked first when `blankFirst`; its memo fields are always
  // blanked) and runs the form on it.
  bool runAppend(bool blankFirst);

  // Edits fields and handles keys until the page changes or the form must end.
  void formKeyLoop();
  // The help screen (F1); the form is drawn again afterwards.
  void showHelp();
  // F9: deletes or undeletes the record (see the class comment); on a new record only the buffer's mark
  // flips, and the mark is appended with the record.
  void toggleDeleted();

  // --- Field inputs ---
  // Edits the named field, whose value starts at (x, y), by its type.
  FieldInput editField(const std::string& name, int x, int y);
  void editTextField(FieldInput& field, int x, int y);
  void editDateField(FieldInput& field, int x, int y);
  void editLogicalField(FieldInput& field, int x, int y);
  void editNumericField(FieldInput& field, int n, int x, int y);
  void editMemoField(const std::string& name, int x, int y);
  // The " Save before exit? " box.
  SaveAnswer askSaveChanges();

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
  bool recordChanged = false;  // a field's text changed or a memo was edited during the last run
  // The last run ended through " Save before exit? " answered yes: the caller writes the record as for any
  // true answer, and then leaves instead of moving on.
  bool leaveAfterSave = false;
  // The record Ctrl+F found, 0 when none: the form ended answering true (so that a changed record is
  // written first), and the caller goes to this record instead of moving on.
  int32_t foundRecord = 0;

  // The line editor every field input runs.
  LineEditor editor;

 private:
  void drawForm();  // the whole screen: window, colours, clear, displayRecord
  // Writes a value at (x, y) padded to fieldWidth, cut to the room left on the line.
  void writeValue(const std::string& text, int x, int y);
  bool isFormField(int n);  // a field of a type the form edits
  // The nearest form field from `from` in `direction`, or the other way when there is none; 0 when the
  // table has no form field at all.
  int nearestFormField(int from, int direction);
  void placeFieldOnPage();
  // What the key that ended a field's input does; false when the loop ends (the page changes or the
  // form ends).
  bool handleFormKey();
  void endForm(bool answer);
  // Ctrl+F: asks for the start of a key and, when a record has it, ends the form with foundRecord set.
  void findFromForm();
  // The control characters that end a field's input as Enter does: Ctrl+F.
  static std::string fieldControlExitKeys();
  // The first and last field the cursor can stop on; 0 when there is none.
  int firstFormField();
  int lastFormField();
  // The next form field from `from` (itself included) in `direction`; 0 when there is none that way.
  int formFieldFrom(int from, int direction);
  bool recordDirty() const { return recordChanged || !pendingMemos_.empty(); }
  // F1, F9 and F10 end a field's input as Enter does (their scan codes as characters).
  static constexpr const char* kFieldExitKeys = ";CD";
  // An answer to a yes/no question: its first letter is one of T, Y (yes) or F, N (no), in either case.
  static bool isYesAnswer(const std::string& answer);
  static bool isNoAnswer(const std::string& answer);
  void storeField(int n, const FieldInput& field);
  // A refused field text: beeps, and the field is edited again (a save asked for does not go ahead).
  void refuseFieldText();
  // Escape on a field that was not changed while the record has been: the save box decides.
  bool confirmLeave();
  // The form without a record: says so and waits for Escape (or F10); answers false.
  void runWithoutRecord();
  bool memoWritable() const;
  std::string memoMarker(const std::string& name);
  void savePendingMemos();

  bool tableWritable_ = true;     // the table, its memo file and its indexes can be written
  bool noRecord_ = false;         // the form has no record to show (empty table, end of file)
  bool formDone_ = false;         // the form ends, answering formAnswer_
  bool formAnswer_ = false;
  int direction_ = 1;             // the way the cursor last moved: 1 down, -1 up
  // Memos edited in this run, by field number, waiting for the record to be written.
  std::map<int, std::unique_ptr<StringItemCollection>> pendingMemos_;
};

}  // namespace dbf
