// BrowseView: the grid, its keys, the help screen, F2 editing and finding a record.
//
// Every key draws the whole grid again (header slice, rule, the data lines, each line cleared to its end)
// and the status line, in the whole screen and the main area's colours, so whatever the form, its save
// box or a prompt drew is gone; the rows themselves are rebuilt only by the moves of BrowseRows, after an
// edit and when the screen's size changes. The status line describes the highlighted row (its record
// number, and "Deleted" when it is marked). The record number is padded to the width of the largest one,
// so the help mark and the file name keep their place on the line while the highlight moves, also with
// seven-digit numbers.
#include "app/browse_view.h"

#include <algorithm>

#include "app/find_record.h"
#include "app/status_line.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/help_screen.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

namespace key = platform::key;
using platform::KeyStroke;

constexpr int kFirstDataLine = 3;

enum BrowseAction : int {
  kLineUp, kLineDown, kPageUp, kPageDown, kColumnLeft, kColumnRight, kNextField, kPreviousField,
  kRecordStart, kRecordEnd, kTopOfFile, kEndOfFile, kEdit, kFind, kHelp, kQuit,
};

// A row slice, the header or the rule: the table's characters (with the column separators between
// them). Every piece of table text Browse shows goes through here.
void writeTableText(const std::u32string& text, int room) {
  platform::writeUnicode(std::u32string_view(text).substr(0, static_cast<size_t>(std::max(room, 0))));
}

}  // namespace

const KeyTable& BrowseView::browseKeys() {
  static const KeyTable table{
      {kLineUp, {key::kUp}, "Record Up", "Up"},
      {kLineDown, {key::kDown}, "Record Down", "Down"},
      {kPageUp, {key::kPgUp}, "Page Up", "PgUp"},
      {kPageDown, {key::kPgDn}, "Page Down", "PgDn"},
      {kColumnLeft, {key::kLeft}, "Scroll Left", "Left"},
      {kColumnRight, {key::kRight}, "Scroll Right", "Right"},
      {kNextField, {key::kTab}, "Next Field", "Tab"},
      {kPreviousField, {key::kShiftTab}, "Prev Field", "Shift-Tab"},
      {kRecordStart, {key::kHome}, "Record Start", "Home"},
      {kRecordEnd, {key::kEnd}, "Record End", "End"},
      {kTopOfFile, {key::kCtrlHome}, "Top of File", "Ctrl-Home, Ctrl-T"},
      {kEndOfFile, {key::kCtrlEnd}, "End of File", "Ctrl-End, Ctrl-E"},
      {kEdit, {key::functionKey(2)}, "Edit Record", "F2, Alt+2"},
      {kFind, {platform::keyForCharacter(kKeyFindRecord)}, "Find Record", "Ctrl-F"},
      {kHelp, {key::functionKey(1)}, "Help", "F1, Alt+1"},
      {kQuit, {key::functionKey(10), key::kEscape}, "Quit", "F10, Alt+0, Escape"},
  };
  return table;
}

// --- Layout ---

int BrowseView::statusLine() const { return platform::screenLines(); }

int BrowseView::dataLines() const { return std::max(statusLine() - kFirstDataLine, 1); }

// The last column stays free, as it always has: the grid never reaches the screen's edge.
int BrowseView::gridWidth() const { return std::max(platform::screenColumns() - 1, 1); }

void BrowseView::keepCursorOnRows() { cursorRow_ = std::clamp(cursorRow_, 1, std::max(rows_->rowCount(), 1)); }

void BrowseView::fitToScreen() {
  if (rows_->maxRows == dataLines() && rows_->visibleWidth == std::min(rows_->browseLineWidth(), gridWidth())) return;
  keepCursorOnRows();
  cursorRow_ = rows_->fit(dataLines(), gridWidth(), cursorRow_);
  viewColumn_ = std::min(viewColumn_, rows_->maxColumn());
}

// --- Drawing ---

void BrowseView::draw() {
  if (rows_ == nullptr) return;
  if (!formOpen_) fitToScreen();
  paint();
}

void BrowseView::paint() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  usePreset(colours::kMain);
  const int room = gridWidth();
  platform::moveCursor(1, 1);
  writeTableText(rows_->headerText(viewColumn_), room);
  platform::clearToEndOfLine();
  platform::moveCursor(1, 2);
  writeTableText(rows_->ruleText(viewColumn_), room);
  platform::clearToEndOfLine();

  keepCursorOnRows();
  // The rows are fitted to the screen but while F2's form is open: the highlighted row stays on it.
  const int first = std::max(cursorRow_ - dataLines() + 1, 1);
  for (int j = 0; j < dataLines(); ++j) {
    platform::moveCursor(1, kFirstDataLine + j);
    writeTableText(rows_->rowText(first + j, viewColumn_), room);
    platform::clearToEndOfLine();
  }
  paintStatus();

  const int line = kFirstDataLine + cursorRow_ - first;
  useAccentColours();
  platform::moveCursor(1, line);
  writeTableText(rows_->rowText(cursorRow_, viewColumn_), room);
  useNormalColours();
  platform::moveCursor(1, line);
}

void BrowseView::paintStatus() {
  platform::moveCursor(1, statusLine());
  platform::clearToEndOfLine();
  const int32_t recNo = rows_->rowRecNo(cursorRow_);
  const std::string count = std::to_string(areas::recCount());
  const std::string position = std::to_string(recNo) + "/" + count;
  drawStatusLine(statusLine(), "Browse " + padRight(position, static_cast<int>(2 * count.size() + 1)),
                 rows_->rowDeleted(cursorRow_), areas::currentTable().fileName);
  useNormalColours();
}

// --- The run ---

BrowseView::Result BrowseView::run(RecordForm& form) {
  form_ = &form;
  result_ = Result{};
  cursorRow_ = 1;
  viewColumn_ = 1;
  formOpen_ = false;
  rows_ = std::make_unique<BrowseRows>(dataLines(), gridWidth());
  rows_->loadRows(kMoveFirst);

  ViewScope view(*this);
  running_ = true;
  while (running_) {
    draw();
    handleKey(nextKey());
  }
  // Edit goes on from here: the highlighted record current, the index on its entry.
  keepCursorOnRows();
  if (rows_->rowRecNo(cursorRow_) != 0) {
    rows_->goToRow(cursorRow_);
    result_.highlighted = rows_->rowRecNo(cursorRow_);
  }
  rows_.reset();
  return result_;
}

void BrowseView::handleKey(KeyStroke k) {
  const std::optional<int> action = browseKeys().actionFor(k);
  if (!action) return;  // every other key, Enter and the characters among them, does nothing
  switch (*action) {
    case kLineUp: lineUp(); break;
    case kLineDown: lineDown(); break;
    case kPageUp: rows_->loadRows(BrowseRows::kPreviousPage); break;
    case kPageDown: rows_->loadRows(BrowseRows::kNextPage); break;
    case kColumnLeft: viewColumn_ = rows_->columnLeft(viewColumn_); break;
    case kColumnRight: viewColumn_ = rows_->columnRight(viewColumn_); break;
    case kNextField: viewColumn_ = rows_->nextFieldColumn(viewColumn_); break;
    case kPreviousField: viewColumn_ = rows_->previousFieldColumn(viewColumn_); break;
    case kRecordStart: viewColumn_ = 1; break;
    case kRecordEnd: viewColumn_ = rows_->maxColumn(); break;
    case kTopOfFile: rows_->loadRows(kMoveFirst); break;
    case kEndOfFile: rows_->loadRows(kMoveLast); break;
    case kEdit: editHighlighted(); break;
    case kFind: findRecord(); break;
    case kHelp: showHelp(browseKeys()); break;
    case kQuit: running_ = false; break;
    default: break;
  }
  keepCursorOnRows();
}

void BrowseView::lineUp() {
  if (cursorRow_ == 1)
    rows_->loadRows(kMovePrevious);
  else
    --cursorRow_;
}

void BrowseView::lineDown() {
  if (cursorRow_ >= rows_->maxRows)
    rows_->loadRows(kMoveNext);
  else
    ++cursorRow_;  // not past the last row held
}

void BrowseView::editHighlighted() {
  if (rows_->rowRecNo(cursorRow_) == 0) {  // an empty table: no record to edit, none to append
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  rows_->goToRow(cursorRow_);
  // The form saves what was typed, merged into the record as another program may have saved it
  // meanwhile; a record left unchanged is not written. A table that may not be written is only shown.
  formOpen_ = true;
  const RecordForm::Outcome outcome = form_->run(RecordForm::Mode::kEdit);
  formOpen_ = false;
  result_.written = result_.written || outcome.written;
  fitToScreen();  // the size may have changed while the form was open
  // Read again in any case: the form may have marked it deleted, and Escape leaves edits in the buffer.
  rows_->refreshRow(cursorRow_);
  if (outcome.moveOn && outcome.foundRecord != 0) {  // Ctrl+F in the form: the page that starts with it
    areas::goTo(outcome.foundRecord);
    cursorRow_ = rows_->loadRowsFromCurrent();
  }
}

void BrowseView::findRecord() {
  if (areas::currentTable().master() == nullptr) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  const std::string typed = askForKey(areas::currentTable().codePage.page);
  if (typed.empty()) return;
  if (!findRecordByKey(typed)) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  cursorRow_ = rows_->loadRowsFromCurrent();
}

}  // namespace dbf
