// The record form's run: the key loop that moves the cursor from field to field and pages through the
// fields, the help screen, F9, and the form shown when there is no record.
//
// Keys after a field's input (a character that ended it by filling the field counts as Enter); they are
// the form's key table, from which its help screen is drawn:
//   Enter, Tab, Right, Down  next field; past the page's last line the page scrolls; the last field stays
//   Up                       previous field; above the page's first line the page scrolls; field 1 stays
//   PgUp / PgDn              to the page's first / last field; from there a page back / forward; on the
//                            first / last field the form ends, asking to move on (PgUp: to the previous
//                            record)
//   F1 help   F9 delete or undelete   F10 ends, asking to move on   Escape ends (a changed record asks)
//   Ctrl+F                   asks for the start of a key; when a record has it, the form ends asking to
//                            move on to that record
//   any other key            beeps, and the same field is edited again
// Fields of a type the form does not edit are passed over in the direction the cursor moves; a form with
// no field to edit still takes its keys.
#include <algorithm>
#include <vector>

#include "app/find_record.h"
#include "app/record_form.h"
#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "dbf/dbf_layout.h"
#include "dbf/field_value.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/help_screen.h"
#include "ui/key_table.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/view.h"

namespace dbf {

namespace {

namespace key = platform::key;
using platform::KeyStroke;

enum FormAction : int { kMove, kNextLine, kSave, kLeave, kDelete, kHelp, kFind };

const KeyTable& formKeys() {
  static const KeyTable table{
      {kMove, {key::kUp, key::kDown, key::kPgUp, key::kPgDn}, "Cursor Keys", "Up, Down, PgUp, PgDn"},
      {kNextLine, {key::kEnter, key::kTab}, "Next Line", "Return, Tab"},
      {kSave, {key::functionKey(10)}, "Quit", "F10, Alt+0"},
      {kLeave, {key::kEscape}, "Quit-No Save", "Escape"},
      {kDelete, {key::functionKey(9)}, "Delete/Undel", "F9, Alt+9"},
      {kHelp, {key::functionKey(1)}, "Help", "F1, Alt+1"},
      {kFind, {platform::keyForCharacter(kKeyFindRecord)}, "Find Record", "Ctrl-F"},
      {kNextLine, {key::kRight}},  // Right past a field's end moves on, as Enter does
  };
  return table;
}

}  // namespace

std::vector<KeyStroke> RecordForm::fieldExitKeys() {
  // The form's own keys that the line editor does not end on by itself.
  return {key::functionKey(1), key::functionKey(9), key::functionKey(10),
          platform::keyForCharacter(kKeyFindRecord)};
}

RecordForm::Outcome RecordForm::run(Mode mode) {
  AreaTable& table = areas::currentTable();
  mode_ = mode;
  editable_ = mode != Mode::kDisplay && table.writable();
  if (mode == Mode::kAppend) {
    table.blankRecord();
    // A new record never carries a memo block number of the record it was made from.
    for (int n = 1; n <= areas::fieldCount(); ++n)
      if (areas::fieldType(n) == 'M') table.storeMemoBlock(table.fields[static_cast<size_t>(n) - 1], 0);
    table.deleted = false;
    table.recNo = -1;
  }
  noRecord_ = !(table.recNo < 0 || (table.recNo >= 1 && !table.eof));
  outcome_ = Outcome{};
  formDone_ = false;
  pendingMemos_.clear();
  statusMessage_.clear();
  resumeInput_ = false;
  direction_ = 1;
  top_ = 1;
  field_ = 1;

  ViewScope view([this] { draw(); });
  if (noRecord_) {
    draw();
    runWithoutRecord();
  } else {
    takeBaseline();
    for (;;) {
      draw();
      keyLoop();
      if (!outcome_.moveOn || saveRecord()) break;
      // Not saved: the form goes on with what was typed.
      formDone_ = false;
      outcome_.moveOn = outcome_.leave = false;
      outcome_.foundRecord = 0;
    }
  }
  noRecord_ = false;
  pendingMemos_.clear();
  return outcome_;
}

// Empty table, or the end of the table reached: nothing to edit and nothing to write. Every key that
// leaves a form leaves it.
void RecordForm::runWithoutRecord() {
  for (;;) {
    const KeyStroke k = nextKey();
    const std::optional<int> action = formKeys().actionFor(k);
    if (action == kLeave || action == kSave || k == key::kPgUp || k == key::kPgDn) break;
    beep(kBeepMilliseconds, kBeepHertz);
  }
  outcome_.moveOn = false;
}

void RecordForm::endForm(bool moveOn) {
  formDone_ = true;
  outcome_.moveOn = moveOn;
}

bool RecordForm::isFormField(int n) const {
  const AreaTable& table = areas::currentTable();
  if (n < 1 || n > static_cast<int>(table.fields.size())) return false;
  const FieldDescriptor& f = table.fields[static_cast<size_t>(n) - 1];
  // FoxPro's fields that are only shown (system, autoincrement, OLE, picture, varying) are passed over.
  if (isShowOnlyField(f)) return false;
  if (isTypedField(f)) return true;  // FoxPro's binary numbers and date-times
  switch (f.type) {
    case 'C':
    case 'D':
    case 'L':
    case 'M':
    case 'N':
    case 'F': return true;
    default: return false;
  }
}

int RecordForm::formFieldFrom(int from, int direction) const {
  const int count = areas::fieldCount();
  for (int n = from; n >= 1 && n <= count; n += direction)
    if (isFormField(n)) return n;
  return 0;
}

int RecordForm::nearestFormField(int from, int direction) const {
  const int n = formFieldFrom(from, direction);
  return n != 0 ? n : formFieldFrom(from, -direction);
}

int RecordForm::lastFormField() const { return formFieldFrom(areas::fieldCount(), -1); }

void RecordForm::keyLoop() {
  while (!formDone_) {
    const int target = nearestFormField(field_, direction_);
    if (target == 0) {
      // No field the form can edit: the keys still page, help, delete and leave.
      platform::moveCursor(kValueColumn, lineOf(field_));
      const KeyStroke k = nextKey();
      if (!k.extended() && k.ch >= 32) {
        beep(kBeepMilliseconds, kBeepHertz);
        continue;
      }
      handleFormKey(k);
      continue;
    }
    if (target != field_) {
      field_ = target;
      const int before = top_;
      keepFieldOnPage();
      if (top_ != before) draw();  // the page moved
    }
    const FieldInput input = editField(field_);
    if (editable_ && input.changed) {
      storeField(field_, input);
      drawField(field_, lineOf(field_));
    }
    if (formDone_) return;
    handleFormKey(endKey_);
  }
}

void RecordForm::handleFormKey(KeyStroke k) {
  const std::optional<int> action = formKeys().actionFor(k);
  if (!action) {
    beep(kBeepMilliseconds, kBeepHertz);  // no key of the form: the same field again
    return;
  }
  switch (*action) {
    case kNextLine: nextField(); break;
    case kMove:
      if (k == key::kUp) previousField();
      else if (k == key::kDown) nextField();
      else if (k == key::kPgUp) pageUp();
      else pageDown();
      break;
    case kSave: endForm(true); break;
    case kLeave: confirmLeave(); break;
    case kDelete: toggleDeleted(); break;
    case kHelp: showFormHelp(); break;
    case kFind: findFromForm(); break;
    default: break;
  }
}

void RecordForm::nextField() {
  direction_ = 1;
  const int next = formFieldFrom(field_ + 1, 1);
  if (next == 0) return;  // the last field: the cursor stays
  field_ = next;
  const int before = top_;
  keepFieldOnPage();
  if (top_ != before) draw();
}

void RecordForm::previousField() {
  direction_ = -1;
  const int previous = formFieldFrom(field_ - 1, -1);
  if (previous == 0) return;  // the first field: the cursor stays
  field_ = previous;
  const int before = top_;
  keepFieldOnPage();
  if (top_ != before) draw();
}

void RecordForm::pageUp() {
  direction_ = -1;
  const int rows = pageRows();
  const int first = firstFormField();
  if (first == 0 ? top_ == 1 : field_ == first) {
    outcome_.direction = -1;
    endForm(true);
    return;
  }
  const int pageFirst = formFieldFrom(top_, 1);
  if (first == 0 || pageFirst == field_) {  // already on the page's first field: a page back
    top_ = std::max(top_ - rows, 1);
    field_ = std::min(field_, top_ + rows - 1);
    draw();
    return;
  }
  field_ = pageFirst;
}

void RecordForm::pageDown() {
  direction_ = 1;
  const int rows = pageRows();
  const int count = areas::fieldCount();
  const int last = lastFormField();
  const int pageBottom = std::min(top_ + rows - 1, count);
  if (last == 0 ? pageBottom >= count : field_ == last) {
    endForm(true);
    return;
  }
  const int pageLast = formFieldFrom(pageBottom, -1);
  if (last == 0 || pageLast == field_) {  // already on the page's last field: a page forward
    top_ = std::max(std::min(top_ + rows, count - rows + 1), 1);
    field_ = std::max(field_, top_);
    draw();
    return;
  }
  field_ = pageLast;
}

void RecordForm::confirmLeave() {
  if (!editable_ || !recordDirty()) {
    endForm(false);
    return;
  }
  switch (askSaveChanges()) {
    case SaveAnswer::kSave:
      outcome_.leave = true;
      endForm(true);
      break;
    case SaveAnswer::kDiscard: endForm(false); break;
    case SaveAnswer::kBackToField: break;
  }
  draw();
}

void RecordForm::findFromForm() {
  // Only a record of the table can be left for another: not a new one being appended.
  if (areas::currentTable().master() == nullptr || areas::recNo() < 1) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  const std::string typed = askForKey(areas::currentTable().codePage.page);
  drawStatusLine();
  if (typed.empty()) return;
  const int32_t recNo = findKeyRecord(typed);
  if (recNo == 0) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  outcome_.foundRecord = recNo;
  endForm(true);
}

void RecordForm::showFormHelp() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  usePreset(colours::kMain);
  showHelp(formKeys());
  draw();
}

void RecordForm::toggleDeleted() {
  AreaTable& table = areas::currentTable();
  if (!editable_) {
    if (mode_ == Mode::kDisplay && !table.writable()) {
      const std::string& reason = table.viewOnlyReason();
      showMessage({reason.empty() ? "The table is open read-only: records cannot be deleted or recalled." : reason});
      draw();
    } else {
      beep(kBeepMilliseconds, kBeepHertz);
    }
    return;
  }
  if (table.recNo < 0) {
    // A new record: only the buffer's mark flips; it is appended with the record.
    table.deleted = !table.deleted;
    table.recordBuffer[0] = table.deleted ? kDeletedMark : kActiveMark;
  } else {
    beforeWrite();
    // The record as it stands in the file now, with only its mark changed, written under the record's
    // lock through the indexed table (every open index stays current); what was typed stays pending in
    // the buffer.
    const std::vector<uint8_t> edited(table.recordBuffer);
    const int32_t n = table.recNo;
    const uint8_t mark = table.deleted ? kActiveMark : kDeletedMark;
    bool written = false;
    try {
      written = table.saveRecord(n, {}, [&](const std::vector<uint8_t>& stored) {
        std::copy(stored.begin(), stored.end(), table.recordBuffer.begin());
        table.recordBuffer[0] = mark;
        return true;
      });
    } catch (const RuntimeError& e) {
      std::copy(edited.begin(), edited.end(), table.recordBuffer.begin());
      table.recNo = n;
      showMessage({e.headline(), e.explanation(), "The record was not marked; nothing was changed."});
      draw();
      return;
    }
    std::copy(edited.begin(), edited.end(), table.recordBuffer.begin());
    table.recNo = n;
    if (!written) {
      beep(kBeepMilliseconds, kBeepHertz);
      return;
    }
    table.recordBuffer[0] = mark;
    if (!baseline_.empty()) baseline_[0] = mark;
    table.deleted = mark == kDeletedMark;
    outcome_.written = true;
  }
  drawStatusLine();
}

}  // namespace dbf
