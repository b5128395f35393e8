// The Edit and Append commands: the record form over the table's records, and blank forms appended.
//
// Edit walks the records from the current one (the first when there is none): every form the user leaves
// asking to move on is written when it was changed, then the next record (PgUp: the previous one) is
// shown; Escape leaves. A table that cannot be written is shown, not edited ("Display").
// Append shows a blank new record again and again, appending each one the user leaves asking to move on;
// Escape leaves without appending the form shown. Afterwards the last record of the table is current.
// In both, " Save before exit? " answered yes writes (or appends) the record and leaves. Ctrl+F in Edit
// writes the record when it was changed and shows the record found instead of the next one.
#include "app/main_program.h"
#include "areas/work_areas.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace dbf {

void MainProgram::editRecords() {
  drawMainScreen();
  form.formEditable = areas::currentTable().writable();
  if (areas::recNo() < 1) {
    areas::goTop();
  } else {
    areas::goTo(areas::recNo());
  }
  for (;;) {
    // The form answers false at the end of the table (or on an empty one): nothing is written there.
    if (!form.run() || areas::eof()) break;
    if (form.recordChanged) areas::writeRecord();
    if (form.leaveAfterSave) break;
    if (form.foundRecord != 0)
      areas::goTo(form.foundRecord);  // Ctrl+F: the first record with the key typed
    else
      areas::skip(extendedKey && lastKey == kKeyPgUp ? -1 : 1);
  }
  form.formEditable = true;
  drawMainScreen();
}

void MainProgram::appendRecords() {
  if (!areas::currentTable().writable()) {
    showMessage({"The table is open read-only: records cannot be appended."});
    drawMainScreen();
    return;
  }
  areas::applyIndexedCache();
  drawMainScreen();
  // An end of the table reached by an earlier command must not end the loop before its first form.
  areas::currentTable().eof = false;
  for (;;) {
    if (!form.runAppend(true) || areas::eof()) break;
    areas::appendRecord();
    if (form.leaveAfterSave) break;
  }
  drawMainScreen();
  areas::applyPlainCache();
  areas::goTo(areas::recCount());
  if (areas::recNo() < 0) areas::currentTable().recNo = 0;  // an empty table: no record is current
}

}  // namespace dbf
