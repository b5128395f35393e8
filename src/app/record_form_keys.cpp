// The record form's run: the key loop that moves the cursor from field to field and pages through the
// fields, the help screen, F9, and the form shown when there is no record.
//
// Keys after a field's input (an ordinary character that ended it by filling the field counts as Enter):
//   Enter, Tab, Right, Down  next field; past the page's last line the page scrolls; the last field stays
//   Up                       previous field; above the page's first line the page scrolls; field 1 stays
//   PgUp / PgDn              to the page's first / last field; from there a page back / forward; on the
//                            first / last field the form ends, answering true
//   F1 help   F9 delete or undelete   F10 ends, answering true   Escape ends, answering false
//   Ctrl+F                   asks for the start of a key; when a record has it, the form ends answering
//                            true with foundRecord set (the caller writes a changed record, then goes there)
//   any other key            beeps, and the same field is edited again
// Fields of a type the form does not edit are passed over in the direction the cursor moves; a form with
// no field to edit still takes its keys.
#include <algorithm>
#include <vector>

#include "app/find_record.h"
#include "app/record_form.h"
#include "areas/work_areas.h"
#include "dbf/dbf_layout.h"
#include "platform/console.h"
#include "ui/help_screen.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace dbf {

namespace {

// The colours of the main area, which the form shares.
constexpr ColourPreset kFormColours{14, 11, 1, 1, 7};

constexpr int kHelpTitleLine = 10;
const char* const kHelpLines[] = {
    "Cursor Keys  - Up, Down, PgUp, PgDn",
    "Next Line    - Return, Tab",
    "Quit         - F10, Esc 0",
    "Quit-No Save - Escape",
    "Delete/Undel - F9, Esc 9",
    "Help         - F1, Esc 1",
    "Find Record  - Ctrl-F",
};

bool isExtended(uint8_t code) { return extendedKey && lastKey == code; }
bool isOrdinary(uint8_t code) { return !extendedKey && lastKey == code; }

}  // namespace

void RecordForm::drawForm() {
  platform::setWindow(1, 1, platform::kScreenColumns, platform::kScreenLines);
  setColours(kFormColours.normalFg, kFormColours.accentFg, kFormColours.background, kFormColours.selectFg,
             kFormColours.selectBg);
  useNormalColours();
  platform::clearWindow();
  displayRecord();
}

bool RecordForm::run() {
  AreaTable& table = areas::currentTable();
  tableWritable_ = table.writable();
  noRecord_ = !(table.recNo < 0 || (table.recNo >= 1 && !table.eof));
  formActive = true;
  recordChanged = false;
  leaveAfterSave = false;
  foundRecord = 0;
  formDone_ = false;
  formAnswer_ = false;
  pendingMemos_.clear();
  direction_ = 1;
  platform::setWindow(1, 1, platform::kScreenColumns, platform::kScreenLines);
  statusLine = platform::windowBottom() - platform::windowTop() + 1;
  formRows = statusLine - 1;
  formTop = 1;
  formField = 1;

  if (noRecord_) {
    drawForm();
    runWithoutRecord();
  } else {
    do {
      drawForm();
      formKeyLoop();
    } while (!formDone_);
  }
  formActive = false;
  noRecord_ = false;
  if (formAnswer_) savePendingMemos();
  pendingMemos_.clear();
  return formAnswer_;
}

bool RecordForm::runAppend(bool blankFirst) {
  AreaTable& table = areas::currentTable();
  if (blankFirst) table.blankRecord();
  // A new record never carries a memo block number of the record it was made from.
  for (int n = 1; n <= areas::fieldCount(); ++n)
    if (areas::fieldType(n) == 'M') areas::putField(n, "");
  table.recordBuffer[0] = ' ';
  table.deleted = false;
  table.recNo = -1;
  return run();
}

// Empty table, or the end of the table reached: nothing to edit and nothing to write.
void RecordForm::runWithoutRecord() {
  for (;;) {
    getKey();
    if (isOrdinary(kKeyEscape) || isExtended(kKeyF10)) break;
    beep(kBeepMilliseconds, kBeepHertz);
  }
  endForm(false);
}

void RecordForm::endForm(bool answer) {
  formDone_ = true;
  formAnswer_ = answer;
}

bool RecordForm::isFormField(int n) {
  switch (areas::fieldType(n)) {
    case 'C':
    case 'D':
    case 'L':
    case 'M':
    case 'N':
    case 'F': return true;
    default: return false;
  }
}

int RecordForm::formFieldFrom(int from, int direction) {
  const int count = areas::fieldCount();
  for (int n = from; n >= 1 && n <= count; n += direction)
    if (isFormField(n)) return n;
  return 0;
}

int RecordForm::nearestFormField(int from, int direction) {
  const int n = formFieldFrom(from, direction);
  return n != 0 ? n : formFieldFrom(from, -direction);
}

int RecordForm::firstFormField() { return formFieldFrom(1, 1); }

int RecordForm::lastFormField() { return formFieldFrom(areas::fieldCount(), -1); }

void RecordForm::placeFieldOnPage() {
  if (formField < formTop) formField = formTop;
  if (formField >= formTop + formRows) formField = formTop + formRows - 1;
  formLine = formField - formTop + 1;
  if (formLine < 1 || formLine > formRows) formLine = 1;
}

void RecordForm::formKeyLoop() {
  placeFieldOnPage();
  while (!formDone_) {
    const int target = nearestFormField(formField, direction_);
    if (target == 0) {
      // No field the form can edit: the keys still page, help, delete and leave.
      platform::moveCursor(kValueColumn, formLine);
      getKey();
      if (!extendedKey && lastKey >= 32) {
        beep(kBeepMilliseconds, kBeepHertz);
        continue;
      }
      if (!handleFormKey()) return;
      placeFieldOnPage();
      continue;
    }
    if (target != formField) {
      formField = target;
      if (formField < formTop || formField >= formTop + formRows) {
        formTop = formField < formTop ? formField : formField - formRows + 1;
        return;  // the page moves: it is drawn again
      }
      formLine = formField - formTop + 1;
    }

    const FieldInput input = editField(areas::fieldName(formField), kValueColumn, formLine);
    if (formEditable && input.changed) storeField(formField, input);
    if (formDone_) return;
    if (!extendedKey && lastKey >= 32) lastKey = kKeyEnter;  // a character that filled the field
    if (!handleFormKey()) return;
    placeFieldOnPage();
  }
}

// Answers false when the key loop ends (the page is drawn again, or the form ends).
bool RecordForm::handleFormKey() {
  const int last = lastFormField();
  if (!extendedKey) {
    if (lastKey == kKeyEscape) return confirmLeave();
    if (lastKey == kKeyFindRecord) {
      findFromForm();
      return false;  // the form is drawn again (or left for the record found)
    }
    if (lastKey != kKeyEnter && lastKey != kKeyTab) {
      beep(kBeepMilliseconds, kBeepHertz);  // no key of the form: the same field again
      return true;
    }
  } else {
    switch (lastKey) {
      case kKeyF1:
        showHelp();
        return false;
      case kKeyF9:
        toggleDeleted();
        return true;
      case kKeyF10:
        endForm(true);
        return false;
      case kKeyPgUp: {
        direction_ = -1;
        const int first = firstFormField();
        if (first == 0 ? formTop == 1 : formField == first) {
          endForm(true);
          return false;
        }
        const int pageFirst = formFieldFrom(formTop, 1);
        if (first == 0 || pageFirst == formField) {  // already on the page's first field: a page back
          formTop = std::max(formTop - formRows, 1);
          return false;
        }
        formField = pageFirst;
        return true;
      }
      case kKeyPgDn: {
        direction_ = 1;
        const int count = areas::fieldCount();
        const int pageBottom = std::min(formTop + formRows - 1, count);
        if (last == 0 ? pageBottom >= count : formField == last) {
          endForm(true);
          return false;
        }
        const int pageLast = formFieldFrom(pageBottom, -1);
        if (last == 0 || pageLast == formField) {  // already on the page's last field: a page forward
          formTop = std::max(std::min(formTop + formRows, count - formRows + 1), 1);
          return false;
        }
        formField = pageLast;
        return true;
      }
      case kKeyUp: {
        direction_ = -1;
        const int previous = formFieldFrom(formField - 1, -1);
        if (previous == 0) return true;  // the first field: the cursor stays
        formField = previous;
        if (formField >= formTop) return true;
        formTop = formField;
        return false;
      }
      case kKeyRight:
      case kKeyDown: break;
      default:  // Shift-Tab, Ctrl-Home, Ctrl-End: no key of the form; the same field again
        beep(kBeepMilliseconds, kBeepHertz);
        return true;
    }
  }
  // Enter, Tab, Right, Down: the next field.
  direction_ = 1;
  const int next = formFieldFrom(formField + 1, 1);
  if (next == 0) return true;  // the last field: the cursor stays
  formField = next;
  if (formField < formTop + formRows) return true;
  formTop = formField - formRows + 1;
  return false;
}

bool RecordForm::confirmLeave() {
  if (!formEditable || !recordDirty()) {
    endForm(false);
    return false;
  }
  switch (askSaveChanges()) {
    case SaveAnswer::kSave:
      leaveAfterSave = true;
      endForm(true);
      break;
    case SaveAnswer::kDiscard:
      endForm(false);
      break;
    case SaveAnswer::kBackToField: break;
  }
  lastKey = kKeyEscape;
  extendedKey = false;
  return false;  // the form is drawn again (or left)
}

std::string RecordForm::fieldControlExitKeys() { return std::string(1, static_cast<char>(kKeyFindRecord)); }

void RecordForm::findFromForm() {
  // Only a record of the table can be left for another: not a new one being appended.
  if (areas::currentTable().master() == nullptr || areas::recNo() < 1) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  const std::string typed = askForKey(statusLine);
  if (typed.empty()) return;
  const int32_t recNo = findKeyRecord(typed);
  if (recNo == 0) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  foundRecord = recNo;
  endForm(true);
}

void RecordForm::showHelp() {
  useNormalColours();
  showHelpScreen(kHelpTitleLine, kHelpLines);
  displayRecord();
}

void RecordForm::toggleDeleted() {
  AreaTable& table = areas::currentTable();
  if (!formActive) {
    beep(kBeepMilliseconds, kBeepHertz);
  } else if (!tableWritable_) {
    showMessage({"The table is open read-only: records cannot be deleted or recalled."});
    drawForm();
    return;
  } else if (table.recNo < 0) {
    // A new record: only the buffer's mark flips; it is appended with the record.
    table.deleted = !table.deleted;
    table.recordBuffer[0] = table.deleted ? kDeletedMark : ' ';
  } else {
    // The record as it stands in the file, with only its mark changed, written through the indexed
    // table (every open index stays current); what was typed stays pending in the buffer.
    std::vector<uint8_t> edited(table.recordBuffer);
    table.DataFile::readBlock(table.recordOffset(table.recNo), table.recordBuffer.data(), table.recordSize);
    if (table.transferred < table.recordSize) {
      std::copy(edited.begin(), edited.end(), table.recordBuffer.begin());
      beep(kBeepMilliseconds, kBeepHertz);
      return;
    }
    const bool deleteIt = !table.deleted;
    table.recordBuffer[0] = deleteIt ? kDeletedMark : ' ';
    table.writeRecordAt(table.recNo);
    edited[0] = table.recordBuffer[0];
    std::copy(edited.begin(), edited.end(), table.recordBuffer.begin());
    table.deleted = deleteIt;
  }
  useSelectColours();
  platform::moveCursor(3, statusLine);
  platform::writeText(table.deleted ? "Deleted" : std::string(8, ' '));
  useNormalColours();
}

}  // namespace dbf
