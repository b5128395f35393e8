// RecordForm: the record form. It shows the current record of the current work area on the whole screen,
// one line per field (the name as a label, the value as the field's display text) with a highlighted
// status line on the last line (mode, record number, record count, the deleted mark, the table's file
// name), as many consecutive fields at a time as fit above it; runs its keys (field to field, paging,
// help, F9 delete/undelete, Ctrl+F find); and has each field edited by the input for its type. Edit and
// Append run it; Browse runs it for F2. Fields are addressed by their position throughout: a table may
// hold two fields of one name.
//
// Saving: when the form ends asking to move on (F10, PgUp/PgDn past the ends, Ctrl+F, " Save before
// exit? " answered yes) it saves the record itself before it answers:
//   - a new record (Append) is appended with its memos;
//   - a record of the table is saved only when something was typed, and then as a merge: under the
//     record's lock the record is read as it stands in the file now, and only the fields typed into in
//     this form (and the memos edited here) replace what is stored; the deletion mark stays as stored
//     (F9 writes it at once). So two users editing one record never undo each other's fields.
//     When another program changed a field that was also typed into here since the form read it, the
//     form asks before overwriting (both values shown: keep mine, take theirs, or back to the form).
//   - a save that fails (a full disk, an I/O error) is shown in a box and the form goes on with what was
//     typed, so it can be saved again or left; the engine leaves every file as it was.
// Memos edited in the form are kept aside until that save, so leaving without saving leaves the memo
// file exactly as it was.
//
// A field is stored back into the record buffer only when the user changed it, so passing through a field
// never reformats a number, fills a blank number or logical, or rewrites a date. What a field shows is
// what the record holds (src/app/field_display.h).
//
// Sizes and resizes: the page holds as many field lines as the screen has lines above the status line;
// values start in column 13 and take the rest of the line, a wider field scrolling sideways within it.
// While the form runs it is a view (ui/view.h): after a change of the window's size it draws itself
// again from its state (the page moved so the field under the cursor stays on it, the text typed into
// that field so far, a refusal's message) before the key loop goes on.
//
// Ownership: MainProgram owns one RecordForm for the whole run. The object holds only screen state, what
// was typed and the memos being edited; the table belongs to the work area.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/index_upkeep.h"
#include "app/index_upkeep.h"
#include "base/collection.h"
#include "platform/keys.h"
#include "ui/line_input.h"

namespace dbf {

class RecordForm {
 public:
  enum class Mode {
    kEdit,     // the current record, editable when the table may be written ("Update")
    kAppend,   // a new blank record, appended when saved ("Append")
    kDisplay,  // the current record, shown only ("Display")
  };

  // What a run of the form ended with.
  struct Outcome {
    bool moveOn = false;      // it ended asking to move on; a changed or new record has been saved
    bool leave = false;       // ... and then to leave: " Save before exit? " was answered yes
    int direction = 1;        // where to move on: -1 after PgUp on the first field
    int32_t foundRecord = 0;  // Ctrl+F: the record to show next instead
    bool written = false;     // a record was written or appended (a save, or F9)
  };

  // Column where every value starts (after the 10-character name, ":" and a space).
  static constexpr int kValueColumn = 13;

  // Runs the form on the current record (kAppend: on a new blank record, its memo fields empty). An edit
  // of a table that may not be written runs as kDisplay. The status line of the record found and the
  // keys are as the class comment says.
  Outcome run(Mode mode);

  // The program's question about indexes that fit the table but are not kept, asked before the first
  // write (null: none is asked, as when the form runs without the program).
  IndexUpkeep* indexUpkeep = nullptr;

 private:
  // A field's text while it is edited: `original` as shown when the field was entered, `text` as the
  // input left it, `changed` when it is to be stored back.
  struct FieldInput {
    std::string original;
    std::string text;
    bool changed = false;
  };
  enum class SaveAnswer { kSave, kDiscard, kBackToField };

  // --- Layout and drawing (record_form.cpp) ---
  int statusLine() const;
  int pageRows() const;  // field lines on a page
  int valueRoom() const;  // columns a value may take on its line
  int lineOf(int field) const { return field - top_ + 1; }
  // The whole screen: window, colours, clear, the status line, the page of fields, and the input in
  // progress with the text typed so far.
  void draw();
  void drawStatusLine();
  void drawField(int n, int line);
  // What the status line says after a refusal, until the field's input ends.
  void showStatusMessage(const std::string& text);
  // The page moved so that the field under the cursor is on it (after a change of size, say).
  void keepFieldOnPage();

  // --- Keys (record_form_keys.cpp) ---
  // The form's keys that end a field's input besides the line editor's own (F1, F9, F10, Ctrl+F).
  static std::vector<platform::KeyStroke> fieldExitKeys();
  void keyLoop();
  // What the key that ended a field's input does.
  void handleFormKey(platform::KeyStroke key);
  void nextField();
  void previousField();
  void pageUp();
  void pageDown();
  void endForm(bool moveOn);
  void findFromForm();
  void showFormHelp();
  void toggleDeleted();
  // Escape on a field that was not changed while the record has been: the save box decides.
  void confirmLeave();
  // The form without a record: says so and waits for a key that leaves.
  void runWithoutRecord();
  bool isFormField(int n) const;  // a field of a type the form edits
  // The next form field from `from` (itself included) in `direction`; 0 when there is none that way.
  int formFieldFrom(int from, int direction) const;
  int nearestFormField(int from, int direction) const;
  int firstFormField() const { return formFieldFrom(1, 1); }
  int lastFormField() const;

  // --- Field inputs (field_inputs.cpp) ---
  FieldInput editField(int n);
  void editTextField(FieldInput& field, int n);
  void editDateField(FieldInput& field, int n);
  void editLogicalField(FieldInput& field, int n);
  void editNumericField(FieldInput& field, int n);
  // FoxPro's binary numbers and date-times (I, Y, B, O, T): typed as text, checked by storing it.
  void editTypedField(FieldInput& field, int n);
  void editMemoField(int n);
  // Runs one input of the field under the cursor through the line editor; answers its result.
  LineInputResult runInput(const std::string& text, int width, int column, bool templateMode, bool holdAtEnd);
  void storeField(int n, const FieldInput& field);
  // A refused field text: beeps, and the field is edited again from what was typed.
  void refuseFieldText();
  // The " Save before exit? " box.
  SaveAnswer askSaveChanges();
  static bool isYesAnswer(const std::string& answer);
  static bool isNoAnswer(const std::string& answer);

  // --- Memos (memo_field.cpp) ---
  bool memoWritable() const;
  std::string memoMarker(int n) const;

  // --- Saving (record_save.cpp) ---
  // Every write (a save, an Append, F9) asks this first; the form is drawn again after a question.
  void beforeWrite();
  // Saves the record as the class comment says; false (the form goes on) when it was not saved.
  bool saveRecord();
  bool appendNewRecord();
  bool mergeIntoStored();
  // The record as read when the form started on it, or as last saved: what "changed by another program"
  // is measured against.
  void takeBaseline();
  // Something typed (or a memo edited) since the baseline: a save has something to write.
  bool recordDirty() const;
  // A save failed: the error in a box.
  void reportSaveFailure(const std::string& headline, const std::string& explanation);

  // --- State of a run ---
  Mode mode_ = Mode::kEdit;
  bool editable_ = true;       // fields can be edited (not Display, and the table may be written)
  bool noRecord_ = false;      // the form has no record to show (empty table, end of file)
  bool formDone_ = false;      // the form ends
  Outcome outcome_;
  int top_ = 1;                // first field on the page (1-based)
  int field_ = 1;              // field under the cursor
  int direction_ = 1;          // the way the cursor last moved: 1 down, -1 up
  bool drawnOnce_ = false;
  LineEditor editor_;          // the input of the field under the cursor, while one runs
  int inputColumn_ = kValueColumn;  // where that input starts on its line
  std::string inputPrefix_;    // shown before it (a memo field's question)
  bool highlightField_ = false;  // the field under the cursor shows highlighted (Display waits on it)
  bool templateInput_ = false;   // the input under way is a date template
  std::optional<std::string> shownInput_;  // typed into the field under the cursor, not yet stored
  platform::KeyStroke endKey_;      // the key that ended the last field's input
  std::string statusMessage_;  // what a refusal said, shown until the input ends
  bool resumeInput_ = false;   // the next field input goes on from its text (after a refusal)
  // Memos edited in this run, by field number, waiting for the record to be written.
  std::map<int, std::unique_ptr<StringItemCollection>> pendingMemos_;
  std::vector<uint8_t> baseline_;  // see takeBaseline
  std::vector<bool> typed_;        // by field number: typed into since the baseline
};

}  // namespace dbf
