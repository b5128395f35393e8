// The record form's drawing: the status line and the page of field lines, laid out for the screen's size.
//
// Status line (the last line, src/app/status_line.h): "Deleted" when the record is marked deleted, the
// mode and position ("Update 3/120", "Append EOF/120", "Display 7/120"), "F1-Help" and the table's file
// name. While a refused input is corrected, its reason stands there instead.
//
// Field lines (every line above it): the name right-aligned to end in column 10, ":" and a space, the
// value from column 13 cut to the room left on the line (a wider field scrolls within its line while
// edited), never reaching the last column. A memo field shows "---MEMO---" when it names a memo or a memo
// was edited in this form, "---memo---" otherwise. When there is no record (an empty table, the end of
// the table) the position reads "EOF" and the first line says so instead of showing fields.
#include "app/record_form.h"

#include <algorithm>

#include "app/field_display.h"
#include "app/status_line.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/table_text.h"
#include "util/text.h"

namespace dbf {

namespace {

const std::string kNoRecordText = "There is no record here. Press Escape to leave.";

void writeAt(int column, int line, const std::string& text) {
  platform::moveCursor(column, line);
  platform::writeText(text);
}

void writeAt(int column, int line, const std::u32string& text) {
  platform::moveCursor(column, line);
  platform::writeUnicode(text);
}

}  // namespace

int RecordForm::statusLine() const { return platform::screenLines(); }

int RecordForm::pageRows() const { return std::max(statusLine() - 1, 1); }

int RecordForm::valueRoom() const { return std::max(platform::screenColumns() - kValueColumn, 1); }

void RecordForm::keepFieldOnPage() {
  const int fields = areas::fieldCount();
  const int rows = pageRows();
  if (field_ < top_) top_ = field_;
  if (field_ >= top_ + rows) top_ = field_ - rows + 1;
  // A page never ends short of the last field when the fields would fill it.
  top_ = std::max(std::min(top_, fields - rows + 1), 1);
}

void RecordForm::drawStatusLine() {
  if (!statusMessage_.empty()) {
    const int width = platform::screenColumns();
    useSelectColours();
    writeAt(2, statusLine(), padRight(statusMessage_.substr(0, static_cast<size_t>(width - 2)), width - 2));
    useNormalColours();
    return;
  }
  const std::string count = std::to_string(areas::recCount());
  const std::string position = noRecord_ ? "EOF" : std::to_string(areas::recNo());
  std::string mode;
  if (!editable_) mode = "Display " + position + "/" + count;
  else if (mode_ == Mode::kAppend) mode = "Append EOF/" + count;
  else mode = "Update " + position + "/" + count;
  ::dbf::drawStatusLine(statusLine(), mode, !noRecord_ && areas::deleted(), areas::currentTable().fileName);
  useNormalColours();
}

void RecordForm::showStatusMessage(const std::string& text) {
  statusMessage_ = text;
  drawStatusLine();
}

void RecordForm::drawField(int n, int line) {
  AreaTable& table = areas::currentTable();
  const CodePage* page = table.codePage.page;
  std::u32string label = shownText(page, areas::fieldName(n));
  if (label.size() < 10) label.insert(0, 10 - label.size(), U' ');
  writeAt(1, line, label + U": ");
  if (editor_.running() && n == field_) {  // the input in progress, with what was typed so far
    useSelectColours();
    writeAt(kValueColumn, line, inputPrefix_);
    editor_.moveTo(inputColumn_, line, platform::screenColumns() - inputColumn_);
    editor_.draw();
    useNormalColours();
    return;
  }
  // The value in the table's code page: a character may take more than one byte, so the field's
  // width in bytes is room enough for its characters.
  std::u32string shown;
  if (shownInput_ && n == field_) {
    shown = fitted(shownText(page, *shownInput_), std::max<int>(table.fieldLen(n), 0));
  } else if (table.fieldType(n) == 'M') {
    shown = shownText(page, memoMarker(n));
  } else {
    const FieldDescriptor& field = table.fields[static_cast<size_t>(n) - 1];
    const std::string aligned = alignedDisplayText(field, table.recordBuffer.data());
    shown = fitted(shownText(page, aligned), static_cast<int>(aligned.size()));
  }
  if (highlightField_ && n == field_) useSelectColours();
  writeAt(kValueColumn, line, fitted(shown, std::min(static_cast<int>(shown.size()), valueRoom())));
  useNormalColours();
  platform::clearToEndOfLine();
  if (highlightField_ && n == field_) platform::moveCursor(kValueColumn, line);
}

void RecordForm::draw() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  usePreset(colours::kMain);
  platform::clearWindow();
  drawStatusLine();
  if (noRecord_) {
    writeAt(kValueColumn, 1, kNoRecordText);
    return;
  }
  keepFieldOnPage();
  const int fields = areas::fieldCount();
  for (int n = top_, line = 1; line <= pageRows() && n <= fields; ++n, ++line) {
    if (n != field_) drawField(n, line);
  }
  // The field under the cursor last, so that the cursor is left on it.
  if (field_ >= top_ && field_ < top_ + pageRows() && field_ <= fields) drawField(field_, lineOf(field_));
  drawnOnce_ = true;
}

}  // namespace dbf
