/*
 * Shows a memo's lines on the whole screen, moves a cursor through them and, in the editor,
 * changes them. press() looks a key up in the screen's table, then ends the run or hands the key
 * to handle() or handleOther(), and a false answer becomes a beep. Moves set raw cursor and page
 * values, which scrollIntoView() brings into range during draw(). Edits go through the
 * WrappedLines object over the same list, and the place they return becomes the cursor before
 * drawing. The shared redrawLineOnly_ flag limits a drawing to the cursor's row.
 */
#include "ui/memo_editor.h"

#include <algorithm>

#include "memo/dbt_memo.h"
#include "platform/cell_width.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "ui/help_screen.h"
#include "ui/screen.h"
#include "ui/table_text.h"
#include "ui/view.h"
#include "util/code_page_names.h"
#include "util/text.h"

namespace dbf {

namespace {

namespace key = platform::key;
using platform::KeyStroke;

// A code page 437 byte, which the string form of writeAt() turns into its glyph.
constexpr char kDoubleLine = static_cast<char>(205);
const std::string kStatusText = " F10 to Quit    ESC to Abort";
const std::string kHelpHint = "F1-Help";
constexpr int kHelpHintColumn = 33;
constexpr int kModeColumn = 48;
constexpr int kColColumn = 55;
constexpr int kLineColumn = 65;
constexpr uint8_t kCtrlY = 25;

// The moves, shared by the viewer and the editor.
std::vector<KeyBinding> moves() {
  return {
      {MemoViewer::kCursor, {key::kUp, key::kDown, key::kLeft, key::kRight}, "Cursor Keys", "Up, Down, Left, Right"},
      {MemoViewer::kLineStart, {key::kHome}, "Line Start", "Home"},
      {MemoViewer::kLineEnd, {key::kEnd}, "Line End", "End"},
      {MemoViewer::kPage, {key::kPgUp, key::kPgDn}, "Page Up/Down", "PgUp, PgDn"},
      {MemoViewer::kTopOfPage, {key::kCtrlHome}, "Top of Page", "Ctrl-Home, Ctrl-T"},
      {MemoViewer::kEndOfPage, {key::kCtrlEnd}, "End of Page", "Ctrl-End, Ctrl-E"},
      {MemoViewer::kTopOfMemo, {key::kCtrlPgUp}, "Top of Memo", "Ctrl-PgUp, Ctrl-U"},
      {MemoViewer::kEndOfMemo, {key::kCtrlPgDn}, "End of Memo", "Ctrl-PgDn, Ctrl-D"},
  };
}

KeyTable withMoves(std::initializer_list<KeyBinding> more) {
  // The moves go in first, so both tables list them ahead of the screen's own keys.
  std::vector<KeyBinding> all = moves();
  all.insert(all.end(), more);
  return KeyTable(std::move(all));
}

const KeyTable& viewerKeys() {
  // Built on the first call and shared by every viewer. Escape is bound without words, as the Quit
  // row already names it, yet the two differ: F10 makes run() answer true, Escape false.
  static const KeyTable table = withMoves({
      {MemoViewer::kKeep, {key::functionKey(10)}, "Quit", "F10, Alt+0, Escape"},
      {MemoViewer::kAbort, {key::kEscape}},
      {MemoViewer::kHelp, {key::functionKey(1)}, "Help", "F1, Alt+1"},
  });
  return table;
}

const KeyTable& editorKeys() {
  static const KeyTable table = withMoves({
      {MemoViewer::kInsertMode, {key::kIns}, "Insert/Over", "Ins"},
      {MemoViewer::kDeleteChar, {key::kDel, key::kBackspace}, "Delete Char", "Del, Backspace"},
      {MemoViewer::kDeleteLine, {platform::keyForCharacter(kCtrlY)}, "Delete Line", "Ctrl-Y"},
      {MemoViewer::kSplitLine, {key::kEnter}, "Split Line", "Return"},
      {MemoViewer::kKeep, {key::functionKey(10)}, "Quit", "F10, Alt+0"},
      {MemoViewer::kAbort, {key::kEscape}, "Quit-No Save", "Escape"},
      {MemoViewer::kHelp, {key::functionKey(1)}, "Help", "F1, Alt+1"},
  });
  return table;
}

}  // namespace

// 80 columns give 70; the ends are held, so 6 columns give 1 and 300 give 254.
int memoWrapWidth(int columns) { return std::clamp(columns - 10, 1, 254); }

// ---- Viewer --------------------------------------------------------------------------------------------

MemoViewer::MemoViewer(StringItemCollection& list, int wrapWidth, const CodePage* codePage)
    : page(codePage), lines(list) {
  // Zero follows the window and a positive width stays fixed; both wrap the caller's list right
  // here. A negative width leaves the list alone and wrapped_ null.
  followWindow_ = wrapWidth == kFollowWindow;
  wrapWidth_ = followWindow_ ? memoWrapWidth(platform::screenColumns()) : wrapWidth;
  if (wrapWidth_ > 0) {
    wrapped_ = std::make_unique<WrappedLines>(lines, wrapWidth_, page);
    wrapped_->wrapAll();
  }
}

const KeyTable& MemoViewer::keys() const { return viewerKeys(); }

// The double line and the status line take two rows; a very low screen still counts one row of
// text, so page arithmetic never works with zero.
int MemoViewer::rows() const { return std::max(platform::screenLines() - 2, 1); }

const std::string& MemoViewer::currentLine() const {
  // Static, because a reference is returned and an empty list has no line to refer to.
  static const std::string kEmpty;
  if (lineIndex < 0 || lineIndex >= lines.count()) return kEmpty;
  return lines.at(lineIndex)->text;
}

bool MemoViewer::run() {
  // The lines are wrapped before draw(), which shows them as they stand in the list. The flag is
  // cleared because the frame and every row depend on the new size.
  ViewScope view([this] {
    if (followWindow_ && memoWrapWidth(platform::screenColumns()) != wrapWidth_)
      wrapAgain(memoWrapWidth(platform::screenColumns()));
    redrawLineOnly_ = false;
    draw();
  });
  draw();
  for (;;) {
    if (const std::optional<bool> answer = press(nextKey())) return *answer;
  }
}

std::optional<bool> MemoViewer::press(KeyStroke k) {
  const std::optional<int> action = keys().actionFor(k);
  // An empty action equals neither value, so a key outside the table falls through to
  // handleOther().
  if (action == kKeep) return true;
  if (action == kAbort) return false;
  const bool taken = action ? handle(k, *action) : handleOther(k);
  if (!taken) refuse();
  return std::nullopt;
}

void MemoViewer::scrollIntoView() {
  const int before = topLine;
  const int pageRows = rows();
  // On a page of 23 rows, a cursor stepping down to row 23 moves the page by one line and stays on
  // row 22.
  if (cursorRow > pageRows - 1) {
    topLine += cursorRow - (pageRows - 1);
    cursorRow = pageRows - 1;
  } else if (cursorRow < 0) {
    topLine += cursorRow;
    cursorRow = 0;
  }
  topLine = std::clamp(topLine, 0, std::max(lineCount() - 1, 0));
  lineIndex = std::clamp(topLine + cursorRow, 0, std::max(lineCount() - 1, 0));
  cursorRow = std::max(lineIndex - topLine, 0);
  const int lastColumn = platform::screenColumns() - 1;
  if (multiByte()) {
    // The start of a character of the line, on the screen.
    if (wantedShown_ >= 0) cursorCol = columnAtShown(wantedShown_);
    cursorCol = std::clamp(cursorCol, 0, static_cast<int>(currentLine().size()));
    // Asking for the character before the next byte finds the start of the one holding this byte:
    // in a three-byte character at 0, column 2 asks about 3 and gets 0.
    if (cursorCol < static_cast<int>(currentLine().size())) cursorCol = previousCharacter(cursorCol + 1);
    while (cursorCol > 0 && shownColumn(cursorCol) > lastColumn) cursorCol = previousCharacter(cursorCol);
  } else {
    cursorCol = std::clamp(cursorCol, 0, lastColumn);
    // The column never stands past the end of the line, so an edit always lands inside it.
    cursorCol = std::min(cursorCol, static_cast<int>(currentLine().size()));
  }
  // Serves one move only; left set, it would pull the cursor back after the next Left or Right.
  wantedShown_ = -1;
  editCol = cursorCol;
  // Once the page has moved, each row shows another line.
  if (topLine != before) redrawLineOnly_ = false;
}

void MemoViewer::drawText(bool lineOnly) {
  const int width = platform::screenColumns();
  for (int row = 0; row < rows(); ++row) {
    if (lineOnly && row != cursorRow) continue;
    const int line = topLine + row;
    static const std::string kEmpty;
    // Rows below the last line are written as blanks, which wipes what stood there.
    const std::string& text = line < lineCount() ? lines.at(line)->text : kEmpty;
    writeAt(1, row + 1, fitted(shownText(page, text), width));
  }
}

void MemoViewer::drawStatus() {
  const int last = platform::screenLines();
  // The trailing blanks wipe digits left by a longer line number.
  writeAt(kLineColumn, last, "Line: " + std::to_string(lineIndex + 1) + "    ");
}

void MemoViewer::draw() {
  const int width = platform::screenColumns(), height = platform::screenLines();
  platform::setWindow(1, 1, width, height);
  useNormalColours();
  // The frame is left standing when only the cursor's row is to change.
  if (!redrawLineOnly_) {
    platform::clearWindow();
    writeAt(1, height - 1, std::string(static_cast<size_t>(width), kDoubleLine));
    writeAt(1, height, kStatusText);
    writeAt(kHelpHintColumn, height, kHelpHint);
  }
  if (lineCount() > 0) {
    // Has to run before drawText(): it may move the page, and then it switches the flag passed
    // there to a full drawing.
    scrollIntoView();
    drawText(redrawLineOnly_);
  }
  // A full drawing is the default; a handler asks for the short one anew each time.
  redrawLineOnly_ = false;
  drawStatus();
  // Comes last, because the writes above move the screen's cursor.
  platform::moveCursor(shownColumn(cursorCol) + 1, cursorRow + 1);
}

int MemoViewer::shownColumn(int column) const {
  if (page == nullptr || !page->multiByte()) return column;
  const std::string& text = currentLine();
  // In UTF-8, a line starting with a two-byte é gives screen column 1 for byte 2. Columns past the
  // line's end are added one for one.
  const size_t end = std::min(static_cast<size_t>(std::max(column, 0)), text.size());
  return static_cast<int>(shownText(page, std::string_view(text).substr(0, end)).size()) +
         (column - static_cast<int>(end));
}

bool MemoViewer::handle(KeyStroke k, int action) {
  const int before = topLine;
  const int pageRows = rows();
  // A move to another line keeps the cursor's screen column.
  const bool toAnotherLine = action == kPage || action == kTopOfPage || action == kEndOfPage ||
                             action == kTopOfMemo || action == kEndOfMemo ||
                             (action == kCursor && (k == key::kUp || k == key::kDown));
  // Measured before the move, while currentLine() is still the line being left.
  if (toAnotherLine && multiByte()) wantedShown_ = shownColumn(cursorCol);
  switch (action) {
    case kCursor:
      // The row may leave the page by one here; scrollIntoView() turns that into a scroll.
      if (k == key::kUp) --cursorRow;
      else if (k == key::kDown) ++cursorRow;
      else if (k == key::kLeft) cursorCol = previousCharacter(cursorCol);
      else if (cursorCol < static_cast<int>(currentLine().size())) cursorCol = nextCharacter(cursorCol);
      break;
    case kLineStart: cursorCol = 0; break;
    case kLineEnd: cursorCol = static_cast<int>(currentLine().size()); break;
    // A page up shows the lines just above the page, as a page down shows those just below it: one line
    // of the old page stays in view either way.
    case kPage: topLine += (k == key::kPgUp ? -1 : 1) * (pageRows - 1); break;
    case kTopOfPage: cursorRow = 0; break;
    case kEndOfPage: cursorRow = pageRows - 1; break;
    case kTopOfMemo: topLine = 0; break;
    // scrollIntoView() cuts this to the last line, which then stands at the top of the page with
    // the cursor on it.
    case kEndOfMemo: topLine = lineCount(); break;
    case kHelp: showHelpScreen(); return true;
    default: return false;
  }
  // A move within the page needs only the cursor's row. If the row has run off the page,
  // scrollIntoView() calls for the full drawing after all.
  redrawLineOnly_ = topLine == before;
  draw();
  return true;
}

bool MemoViewer::handleOther(KeyStroke) { return false; }

void MemoViewer::wrapAgain(int width) {
  // With no lines there is no cursor to keep, only the width to change.
  if (lineCount() == 0) {
    wrapWidth_ = width;
    wrapped_ = std::make_unique<WrappedLines>(lines, width, page);
    return;
  }
  // The cursor's character: its paragraph (counted from the top) and its offset in that paragraph.
  int paragraph = 0;
  for (int i = 0; i < lineIndex; ++i)
    if (lines.at(i)->tag == kHardReturn) ++paragraph;
  // Walks back over soft returns to the paragraph's first line, then counts the bytes from there
  // to the cursor. The offset stays good because wrapping moves the soft breaks, not the
  // paragraph's text. It relies on editCol, which scrollIntoView() keeps equal to the cursor's
  // column.
  int start = lineIndex;
  while (start > 0 && lines.at(start - 1)->tag != kHardReturn) --start;
  size_t offset = static_cast<size_t>(editCol);
  for (int i = start; i < lineIndex; ++i) offset += lines.at(i)->text.size();

  wrapWidth_ = width;
  wrapped_ = std::make_unique<WrappedLines>(lines, width, page);
  wrapped_->wrapAll();

  int line = 0;
  // Stops just after as many hard returns as stood above the cursor, which is the first line of
  // its paragraph.
  for (int seen = 0; line < lineCount() && seen < paragraph; ++line)
    if (lines.at(line)->tag == kHardReturn) ++seen;
  // With offset 65 and new lines of 40 bytes, 65 is more than 40, leaving 25 on the next line. An
  // offset equal to the length stays at that line's end, and a hard return stops the walk from
  // leaving the paragraph.
  while (line + 1 < lineCount() && lines.at(line)->tag != kHardReturn && offset > lines.at(line)->text.size()) {
    offset -= lines.at(line)->text.size();
    ++line;
  }
  lineIndex = std::min(line, std::max(lineCount() - 1, 0));
  cursorCol = editCol = static_cast<int>(std::min(offset, currentLine().size()));
  // The page starts where it did when the cursor is still on it, else as near to that as shows it.
  topLine = std::clamp(topLine, std::max(lineIndex - rows() + 1, 0), lineIndex);
  cursorRow = lineIndex - topLine;
}

void MemoViewer::showHelpScreen() {
  platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
  useNormalColours();
  // keys() is virtual, so the editor's help lists the editor's table. Help takes over the screen,
  // hence the full drawing afterwards.
  showHelp(keys());
  redrawLineOnly_ = false;
  draw();
}

void MemoViewer::writeAt(int column, int row, const std::string& text) {
  std::u32string characters(text.size(), U' ');
  // Goes through uint8_t because a plain char may be signed, and bytes from 128 up, such as the
  // double line, would turn negative.
  std::transform(text.begin(), text.end(), characters.begin(),
                 [](char c) { return platform::cp437ToUnicode(static_cast<uint8_t>(c)); });
  writeAt(column, row, characters);
}

void MemoViewer::writeAt(int column, int row, const std::u32string& text) {
  const int width = platform::screenColumns(), height = platform::screenLines();
  if (column < 1 || row < 1 || column > width || row > height) return;
  // On 80 columns, text at column 65 has 16 cells, or 15 on the bottom row.
  int room = width - column + 1;
  if (row == height) room -= 1;
  if (room <= 0) return;
  platform::moveCursor(column, row);
  platform::writeUnicode(std::u32string_view(text).substr(0, static_cast<size_t>(room)));
}

int MemoViewer::nextCharacter(int column) const {
  const std::string& text = currentLine();
  // At or past the line's end there is no character to measure, so the step is one.
  if (page == nullptr || !page->multiByte() || column < 0 || static_cast<size_t>(column) >= text.size())
    return column + 1;
  return column + static_cast<int>(page->charLength(text, static_cast<size_t>(column)));
}

int MemoViewer::previousCharacter(int column) const {
  if (column <= 0) return 0;
  if (page == nullptr || !page->multiByte()) return column - 1;
  const std::string& text = currentLine();
  // Walks forward from the line's start, since character lengths are known only from their first
  // byte, and remembers the last character that begins before `column`. A column at the line's end
  // gives the last character.
  size_t start = 0;
  for (size_t at = 0; at < text.size() && at < static_cast<size_t>(column); at += page->charLength(text, at)) start = at;
  return static_cast<int>(start);
}

int MemoViewer::columnAtShown(int shown) const {
  const std::string& text = currentLine();
  if (!multiByte()) return std::min(shown, static_cast<int>(text.size()));
  int columns = 0;
  size_t at = 0;
  // Stops at the first character that reaches beyond `shown`: a wide one on columns 0 and 1 is
  // found for either, and the answer is its first byte.
  while (at < text.size()) {
    size_t length = 1;
    const char32_t ch = shownAsGlyph(page->decodeAt(text, at, length));
    columns += platform::isWide(ch) ? 2 : 1;
    if (columns > shown) break;
    at += std::max<size_t>(length, 1);
  }
  return static_cast<int>(at);
}

void MemoViewer::refuse() { beep(kBeepMilliseconds, kBeepHertz); }

// ---- Editor --------------------------------------------------------------------------------------------

MemoEditor::MemoEditor(StringItemCollection& list, int width, const CodePage* codePage)
    : MemoViewer(list, width == kFollowWindow ? kFollowWindow : std::max(width, 1), codePage) {
  // The base was given either kFollowWindow or a width of at least 1, so wrapped_ exists and the
  // edits use it without a check.
  if (lines.count() == 0) lines.insertText(kHardReturn, "");
}

const KeyTable& MemoEditor::keys() const { return editorKeys(); }

void MemoEditor::drawStatus() {
  MemoViewer::drawStatus();
  const int last = platform::screenLines();
  // Both marks are five cells long, so each fully covers the other.
  writeAt(kModeColumn, last, insertMode ? "[Ins]" : "[OvL]");
  // Two places at least; a wide window's columns past 99 are shown whole.
  const std::string column = std::to_string(shownColumn(cursorCol) + 1);
  writeAt(kColColumn, last, "Col: " + (column.size() < 2 ? " " + column : column));
}

template <class Operation>
bool MemoEditor::edit(Operation operation) {
  const int before = lineIndex;
  // The operation works on this copy of the place, so a refusal returns before the cursor members
  // are touched.
  WrappedLines::Place at{lineIndex, editCol};
  if (!operation(at)) return false;
  lineIndex = at.line;
  editCol = at.column;
  // Only the cursor's row needs writing when the edit changed no other line and the cursor stayed on it.
  const WrappedLines::Change& change = wrapped_->lastChange();
  const bool otherLines =
      change.linesMoved || (change.last >= change.first && (change.first < lineIndex || change.last > lineIndex));
  redrawLineOnly_ = !otherLines && lineIndex == before;
  return true;
}

void MemoEditor::afterEdit(bool acted) {
  if (!acted) return;
  modified = true;
  // Row and column must be set before draw(), where scrollIntoView() works out the current line
  // and edit column from them. The row may lie off the page until then.
  cursorRow = lineIndex - topLine;
  cursorCol = editCol;
  draw();
}

bool MemoEditor::handle(KeyStroke k, int action) {
  bool acted = false;
  switch (action) {
    case kInsertMode:
      insertMode = !insertMode;
      // No text changes, so only the status line is written and the cursor put back; `modified`
      // stays as it was.
      drawStatus();
      platform::moveCursor(shownColumn(cursorCol) + 1, cursorRow + 1);
      return true;
    case kDeleteChar:
      if (k == key::kDel) acted = edit([this](WrappedLines::Place& at) { return wrapped_->deleteUnder(at); });
      else acted = edit([this](WrappedLines::Place& at) { return wrapped_->deleteBefore(at); });
      break;
    case kSplitLine:
      if (insertMode) {
        acted = edit([this](WrappedLines::Place& at) { return wrapped_->splitParagraph(at); });
      } else {
        // Only moves the cursor, but counts as acting so that afterEdit() sets the row and draws.
        nextLineStart();
        acted = true;
      }
      break;
    case kDeleteLine:
      acted = edit([this](WrappedLines::Place& at) { return wrapped_->removeLine(at); });
      break;
    default: return MemoViewer::handle(k, action);
  }
  afterEdit(acted);
  return acted;
}

bool MemoEditor::handleOther(KeyStroke k) {
  if (k.extended() || k.ch < 32) return false;  // a control or extended key the editor has no use for
  if (multiByte()) {
    // The character's bytes in the page, all typed at once.
    const std::optional<std::string> bytes = page->encode(k.ch);
    // A first byte below 32 would put a control code into the memo's text.
    if (!bytes || bytes->empty() || static_cast<uint8_t>((*bytes)[0]) < 32) return false;
    const bool acted = edit([this, &bytes](WrappedLines::Place& at) {
      return insertMode ? wrapped_->insertChar(at, *bytes) : wrapped_->overwriteChar(at, *bytes);
    });
    afterEdit(acted);
    return acted;
  }
  // With the default page the key's own code page 437 byte is stored. Any other single-byte page
  // encodes the character itself, and its answer must be exactly one byte.
  uint8_t c = k.cp437();
  if (page != nullptr && page != &defaultCodePage()) {
    const std::optional<std::string> bytes = page->encode(k.ch);
    if (!bytes || bytes->size() != 1) return false;  // a character the memo's code page cannot hold
    c = static_cast<uint8_t>((*bytes)[0]);
  }
  if (c < 32) return false;  // a character the memo cannot hold
  const bool acted = edit([this, c](WrappedLines::Place& at) {
    return insertMode ? wrapped_->insertChar(at, c) : wrapped_->overwriteChar(at, c);
  });
  afterEdit(acted);
  return acted;
}

void MemoEditor::nextLineStart() {
  // Sets line and column only; afterEdit() derives the screen row from them.
  lineIndex = std::min(lineIndex + 1, lineCount() - 1);
  editCol = 0;
  redrawLineOnly_ = false;
}

}  // namespace dbf
