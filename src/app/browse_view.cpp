// BrowseView: the grid, its keys, the help screen, F2 editing and finding a record.
//
// Every step draws the whole grid again (header slice, rule, the data lines, each line cleared to its
// end) in Browse's own window and colours, so whatever the form, its save box or a prompt drew is gone;
// the rows themselves are rebuilt only by the moves of BrowseRows and after an edit. The status line
// describes the highlighted row (its record number, and "Deleted" when it is marked) and is drawn again
// whenever the highlight reaches another record or something else drew over it. The record number is
// padded to the width of the largest one, so the help mark and the file name keep their place on the
// line while the highlight moves, also with seven-digit numbers.
#include "app/browse_view.h"

#include <algorithm>

#include "app/find_record.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/help_screen.h"
#include "util/text.h"

namespace dbf {

namespace {

constexpr int kFirstDataLine = 3;
constexpr int kBrowseWidth = 79;
constexpr int kHelpTitleLine = 7;

const char* const kHelpLines[] = {
    "Cursor Keys  - PgUp, PgDn, Up, Down,",
    "               Right, Left",
    "Next Field   - Tab",
    "Prev Field   - Shift-Tab",
    "Record Start - Home",
    "Record End   - End",
    "Top of File  - Ctrl-Home, Ctrl-T",
    "End of File  - Ctrl-End, Ctrl-E",
    "Edit Record  - F2, Esc 2",
    "Find Record  - Ctrl-F",
    "Quit         - F10, Esc 0, Escape",
};

}  // namespace

void BrowseView::useOwnWindowAndColours() {
  platform::setWindow(windowLeft_, windowTop_, windowRight_, windowBottom_);
  setColours(colours_.normalFg, colours_.accentFg, colours_.background, colours_.selectFg, colours_.selectBg);
  useNormalColours();
}

void BrowseView::browseTable() {
  form_.formEditable = false;
  form_.statusOnly = true;
  useNormalColours();
  form_.formActive = true;
  form_.recordChanged = false;
  colours_ = colourPreset;
  windowLeft_ = platform::windowLeft();
  windowTop_ = platform::windowTop();
  windowRight_ = platform::windowRight();
  windowBottom_ = platform::windowBottom();

  form_.formTop = 1;
  form_.formLine = 1;
  form_.statusLine = windowBottom_ - windowTop_ + 1;
  form_.formRows = form_.statusLine - 1;
  cursorLine = kFirstDataLine;
  lastShownRecord = -1;
  viewColumn = 1;
  running = true;

  platform::clearWindow();
  form_.displayRecord();
  rows = std::make_unique<BrowseRows>(dataLines(), kBrowseWidth);
  rows->loadRows(kMoveFirst);
  while (running) browseStep();

  rows.reset();
  form_.formActive = false;
  form_.formEditable = true;
  form_.statusOnly = false;
}

void BrowseView::drawGrid() {
  platform::moveCursor(1, 1);
  platform::writeText(rows->headerText(viewColumn));
  platform::clearToEndOfLine();
  platform::moveCursor(1, 2);
  platform::writeText(rows->ruleText(viewColumn));
  platform::clearToEndOfLine();
  int last = 2;
  for (int j = 1; j <= dataLines(); ++j) {
    platform::moveCursor(1, j + 2);
    const std::string text = rows->rowText(j, viewColumn);
    if (!text.empty()) {
      platform::writeText(text);
      last = j + 2;
    }
    platform::clearToEndOfLine();
  }
  if (cursorLine > last) cursorLine = std::max(last, kFirstDataLine);
}

void BrowseView::drawStatus() {
  const int row = cursorLine - 2;
  const int32_t recNo = rows->rowRecNo(row);
  if (recNo == lastShownRecord) return;
  const std::string count = std::to_string(areas::recCount());
  const std::string position = std::to_string(recNo) + "/" + count;
  form_.drawStatusLine("Browse " + padRight(position, static_cast<int>(2 * count.size() + 1)), rows->rowDeleted(row));
  lastShownRecord = recNo;
}

void BrowseView::browseStep() {
  useOwnWindowAndColours();
  drawGrid();
  drawStatus();
  useAccentColours();
  platform::moveCursor(1, cursorLine);
  platform::writeText(rows->rowText(cursorLine - 2, viewColumn));
  useNormalColours();

  getKey();
  if (!extendedKey && lastKey >= 32) lastKey = kKeyEnter;
  handleKey();
}

void BrowseView::handleKey() {
  if (!extendedKey) {
    switch (lastKey) {
      case kKeyTab: viewColumn = rows->nextFieldColumn(viewColumn); break;
      case kKeyEscape: running = false; break;
      case kKeyFindRecord: findRecord(); break;
      default: break;  // Enter, and every other key, does nothing
    }
    return;
  }
  switch (lastKey) {
    case kKeyShiftTab: viewColumn = rows->previousFieldColumn(viewColumn); break;
    case kKeyLeft: viewColumn = rows->columnLeft(viewColumn); break;
    case kKeyRight: viewColumn = rows->columnRight(viewColumn); break;
    case kKeyHome: viewColumn = 1; break;
    case kKeyEnd: viewColumn = rows->maxColumn(); break;
    case kKeyUp:
      if (cursorLine == kFirstDataLine)
        rows->loadRows(kMovePrevious);
      else
        --cursorLine;
      break;
    case kKeyDown:
      if (cursorLine >= form_.formRows)
        rows->loadRows(kMoveNext);
      else
        ++cursorLine;
      break;
    case kKeyPgUp: rows->loadRows(BrowseRows::kPreviousPage); break;
    case kKeyPgDn: rows->loadRows(BrowseRows::kNextPage); break;
    case kKeyCtrlHome: rows->loadRows(kMoveFirst); break;
    case kKeyCtrlEnd: rows->loadRows(kMoveLast); break;
    case kKeyF1: showHelp(); break;
    case kKeyF2: editHighlighted(); break;
    case kKeyF10: running = false; break;
    default: break;
  }
}

void BrowseView::showHelp() {
  showHelpScreen(kHelpTitleLine, kHelpLines);
  form_.displayRecord();
  lastShownRecord = -1;
}

void BrowseView::editHighlighted() {
  const int row = cursorLine - 2;
  if (rows->rowRecNo(row) == 0) {  // an empty table: no record to edit, none to append
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  // A table that may not be written is shown in the form, not edited (as Edit does).
  form_.formEditable = areas::currentTable().writable();
  form_.statusOnly = false;
  rows->goToRow(row);
  // A record left unchanged is not written: writing it back would undo what another program saved
  // meanwhile.
  const bool save = form_.run();
  if (save && form_.recordChanged) areas::writeRecord();
  // Read again in any case: the form may have marked it deleted, and Escape leaves edits in the buffer.
  rows->refreshRow(row);
  if (save && form_.foundRecord != 0) {  // Ctrl+F in the form: the page that starts with the record found
    areas::goTo(form_.foundRecord);
    cursorLine = rows->loadRowsFromCurrent() + 2;
  }
  form_.formLine = 0;
  form_.statusOnly = true;
  form_.formEditable = false;
  form_.formRows = form_.statusLine - 1;
  form_.formActive = true;
  lastShownRecord = -1;
}

void BrowseView::findRecord() {
  if (areas::currentTable().master() == nullptr) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  const std::string typed = askForKey(form_.statusLine);
  lastShownRecord = -1;  // the prompt took the status line
  if (typed.empty()) return;
  if (!findRecordByKey(typed)) {
    beep(kBeepMilliseconds, kBeepHertz);
    return;
  }
  cursorLine = rows->loadRowsFromCurrent() + 2;
}

}  // namespace dbf
