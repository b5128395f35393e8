// The record form's drawing: the status line and the page of field lines.
//
// Status line (selection colours, columns 2 to width - 1): "Deleted" at column 3 when the record is marked
// deleted, the mode and position at column 12 ("Update 3/120", "Append EOF/120", "Display 7/120"), then
// character 179, "F1-Help", character 179 at column 31 and the table's file name at column 40 (its last 36
// characters). A mode text too long to end before column 31 (seven-digit numbers) pushes the help mark and
// the name to the right, and the name is then cut from the front to what is left of the bar.
//
// Field lines: the name right-aligned to end in column 10, ":" and a space, the value from column 13 cut to
// the room left on the line (a wider field scrolls within its line while edited). A memo field shows
// "---MEMO---" when it names a memo or a memo was typed into it in this form, "---memo---" otherwise.
// When there is no record (an empty table, the end of the table) the position reads "EOF" and the first
// line says so instead of showing fields.
#include "app/record_form.h"

#include <algorithm>

#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

constexpr int kDeletedColumn = 3;
constexpr int kModeColumn = 12;
constexpr int kHelpColumn = 31;
constexpr int kNameColumn = 40;
constexpr int kNameRoom = 36;
const std::string kHelpMark = "\xB3" "F1-Help" "\xB3";
const std::string kNoRecordText = "There is no record here. Press Escape to leave.";

std::string modeText(const RecordForm& form, bool noRecord) {
  const std::string count = std::to_string(areas::recCount());
  const std::string position = noRecord ? "EOF" : std::to_string(areas::recNo());
  if (!form.formEditable) return "Display " + position + "/" + count;
  if (areas::recNo() < 0) return "Append EOF/" + count;
  return "Update " + position + "/" + count;
}

void writeAt(int column, int line, const std::string& text) {
  platform::moveCursor(column, line);
  platform::writeText(text);
}

// `text` cut to the room left on its line from column x of the window, short of the last column.
std::string fitLine(std::string text, int x) {
  const int room = std::max(platform::windowRight() - platform::windowLeft() + 1 - x, 0);
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
  return text;
}

}  // namespace

void RecordForm::resetFlags() {
  formEditable = true;
  statusOnly = false;
  formActive = false;
}

void RecordForm::drawStatusLine(const std::string& mode, bool deletedMark) {
  const int width = platform::windowRight() - platform::windowLeft() + 1;
  useSelectColours();
  writeAt(2, statusLine, std::string(static_cast<size_t>(std::max(width - 2, 0)), ' '));

  const int helpColumn = std::max(kHelpColumn, kModeColumn + static_cast<int>(mode.size()) + 1);
  const int nameColumn = helpColumn + (kNameColumn - kHelpColumn);
  std::string name = areas::currentTable().fileName;
  const int room = std::min(kNameRoom, width - nameColumn);
  if (static_cast<int>(name.size()) > room) name.erase(0, name.size() - static_cast<size_t>(std::max(room, 0)));
  if (!name.empty()) writeAt(nameColumn, statusLine, name);

  writeAt(kModeColumn, statusLine, mode);
  if (deletedMark) writeAt(kDeletedColumn, statusLine, "Deleted");
  writeAt(helpColumn, statusLine, kHelpMark);
}

void RecordForm::displayRecord() {
  drawStatusLine(modeText(*this, noRecord_), areas::deleted());
  useNormalColours();
  if (statusOnly) return;
  if (noRecord_) {
    writeAt(kValueColumn, 1, kNoRecordText);
    return;
  }
  const int fields = areas::fieldCount();
  if (fields < formRows) formRows = fields;
  for (int i = formTop, line = 1; i <= formTop + formRows - 1 && i <= fields; ++i, ++line) {
    const std::string name = areas::fieldName(i);
    displayField(name, padLeft(name, 10) + ": ", 1, line);
    platform::clearToEndOfLine();
  }
}

void RecordForm::displayField(const std::string& name, const std::string& label, int x, int y) {
  writeAt(x, y, label);
  const int valueColumn = platform::cursorColumn();
  const std::string text = trimRight(areas::getField(name));
  const int n = areas::fieldNumber(name);
  fieldWidth = areas::fieldLen(n);
  std::string shown;
  switch (areas::fieldType(n)) {
    case 'C':
    case 'L': shown = padRight(text, fieldWidth); break;
    case 'D': shown = areas::dayToDateText(areas::dateTextToDay(text)); break;
    case 'N':
    case 'F': shown = padLeft(text.empty() ? "0" : text, fieldWidth); break;
    case 'M': shown = memoMarker(name); break;
    default: return;  // a type the form cannot show: only the label
  }
  writeAt(valueColumn, y, fitLine(shown, valueColumn));
}

void RecordForm::writeValue(const std::string& text, int x, int y) {
  writeAt(x, y, fitLine(padRight(text, fieldWidth), x));
}

}  // namespace dbf
