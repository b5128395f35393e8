// The Edit and Append commands: the record form over the table's records, and blank forms appended.
//
// Edit walks the records from the current one (the first when there is none): every form the user leaves
// asking to move on has saved its changes (the form merges them into the record as stored), then the next
// record (PgUp: the previous one) is shown; Escape leaves. A table that cannot be written is shown, not
// edited ("Display").
// Append shows a blank new record again and again; each one the user leaves asking to move on has been
// appended by the form; Escape leaves without appending the form shown. Afterwards the last record of the
// table is current. In both, " Save before exit? " answered yes saves (or appends) the record and leaves.
// Ctrl+F in Edit saves a changed record and shows the record found instead of the next one.
#include "app/main_program.h"
#include "areas/work_areas.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace dbf {

void MainProgram::editRecords() {
  drawMainScreen();
  if (const std::string& reason = areas::currentTable().viewOnlyReason(); !reason.empty()) {
    showMessage({reason});
    drawMainScreen();
  }
  if (areas::recNo() < 1) {
    areas::goTop();
  } else {
    areas::goTo(areas::recNo());
  }
  for (;;) {
    // The form answers "no move" at the end of the table (or on an empty one): nothing is written there.
    const RecordForm::Outcome outcome = form.run(RecordForm::Mode::kEdit);
    if (!outcome.moveOn || areas::eof() || outcome.leave) break;
    if (outcome.foundRecord != 0) {
      areas::goTo(outcome.foundRecord);  // Ctrl+F: the first record with the key typed
    } else {
      const int32_t from = areas::recNo();
      areas::skip(outcome.direction);
      // PgUp on the first record: there is no previous one, so it is shown again.
      if (outcome.direction < 0 && areas::currentTable().bof) areas::goTo(from);
    }
  }
  drawMainScreen();
}

void MainProgram::appendRecords() {
  if (!areas::currentTable().writable()) {
    const std::string& reason = areas::currentTable().viewOnlyReason();
    showMessage({reason.empty() ? "The table is open read-only: records cannot be appended." : reason});
    drawMainScreen();
    return;
  }
  areas::applyIndexedCache();
  drawMainScreen();
  // An end of the table reached by an earlier command must not end the loop before its first form.
  areas::currentTable().eof = false;
  for (;;) {
    const RecordForm::Outcome outcome = form.run(RecordForm::Mode::kAppend);  // appended when it moves on
    if (!outcome.moveOn || areas::eof() || outcome.leave) break;
  }
  drawMainScreen();
  areas::applyPlainCache();
  areas::goTo(areas::recCount());
  if (areas::recNo() < 0) areas::currentTable().recNo = 0;  // an empty table: no record is current
}

}  // namespace dbf
