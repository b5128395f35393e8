#include "ui/memo_editor.h"

#include <algorithm>

#include "memo/dbt_memo.h"
#include "platform/console.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

namespace scan = platform::scan;

constexpr uint16_t codeOf(uint8_t scanCode) { return static_cast<uint16_t>(scanCode << 8); }

constexpr uint16_t kCodeUp = codeOf(scan::kUp);
constexpr uint16_t kCodeDown = codeOf(scan::kDown);
constexpr uint16_t kCodeLeft = codeOf(scan::kLeft);
constexpr uint16_t kCodeRight = codeOf(scan::kRight);
constexpr uint16_t kCodeHome = codeOf(scan::kHome);
constexpr uint16_t kCodeEnd = codeOf(scan::kEnd);
constexpr uint16_t kCodePgUp = codeOf(scan::kPgUp);
constexpr uint16_t kCodePgDn = codeOf(scan::kPgDn);
constexpr uint16_t kCodeCtrlHome = codeOf(scan::kCtrlHome);
constexpr uint16_t kCodeCtrlEnd = codeOf(scan::kCtrlEnd);
constexpr uint16_t kCodeCtrlPgUp = codeOf(scan::kCtrlPgUp);
constexpr uint16_t kCodeCtrlPgDn = codeOf(scan::kCtrlPgDn);
constexpr uint16_t kCodeF1 = codeOf(scan::kF1);
constexpr uint16_t kCodeF10 = codeOf(scan::kF10);
constexpr uint16_t kCodeIns = codeOf(scan::kIns);
constexpr uint16_t kCodeDel = codeOf(scan::kDel);

// Ordinary keys are told by their character code whatever scan code came with it (Ctrl+H is a
// Backspace, Ctrl+M an Enter, Ctrl+[ an Escape, as DOS programs have them).
constexpr uint8_t kCharBackspace = 8;
constexpr uint8_t kCharEnter = 13;
constexpr uint8_t kCharEscape = 27;
constexpr uint8_t kCharCtrlY = 25;
constexpr uint8_t kFirstTypedChar = 32;

constexpr char kDoubleLine = static_cast<char>(205);
const std::string kStatusText = " F10 to Quit    ESC to Abort";
const std::string kHelpHint = "F1-Help";
constexpr int kHelpHintColumn = 33;
constexpr int kModeColumn = 48;
constexpr int kColColumn = 55;
constexpr int kLineColumn = 65;

const std::string kHelpTitle = "The following commands are available:";

uint8_t charOf(uint16_t code) { return static_cast<uint8_t>(code & 0xFF); }

// The most lines the list can hold. A collection built with a larger maximum than the engine's usual
// one tells it; any other holds kMaxCollectionSize.
template <class List>
int lineCapacity(const List& list) {
  if constexpr (requires { list.maxSize(); }) {
    return list.maxSize();
  } else {
    return kMaxCollectionSize;
  }
}

}  // namespace

// ---- Viewer --------------------------------------------------------------------------------------------

MemoViewer::MemoViewer(StringItemCollection& lines) : MemoViewer(lines, true) {}

MemoViewer::MemoViewer(StringItemCollection& list, bool showFirstPage) : lines(list) {
  viewWidth = platform::windowRight() - platform::windowLeft() + 1;
  viewHeight_ = platform::windowBottom() - platform::windowTop() + 1;
  viewRows = std::max(viewHeight_ - 2, 1);
  lineTotal = lines.count();
  lineTag = kHardReturn;
  drawFrame();
  platform::moveCursor(1, 1);
  if (showFirstPage && lineTotal > 0) {
    loadLine(0);
    redraw();
  }
}

bool MemoViewer::runView() {
  for (;;) {
    uint16_t code = readKeyCode();
    const bool keep = code == kCodeF10;
    const bool abort = charOf(code) == kCharEscape;
    handleKey(code);
    if (keep) return true;
    if (abort) return false;
    if (code != 0) refuse();
  }
}

uint16_t MemoViewer::readKeyCode() { return translateSecondKey(platform::readBiosKey()); }

void MemoViewer::loadLine(int n) {
  n = std::clamp(n, 0, std::max(lines.count() - 1, 0));
  if (lines.count() == 0) return;
  const StringItem* item = lines.at(n);
  lineText = item->text;
  lineTag = item->tag;
  lineIndex = n;
}

void MemoViewer::storeLine() {
  if (lines.count() == 0) return;
  // The item is rewritten where it stands: replacing it would move every pointer after it twice.
  StringItem* item = lines.at(lineIndex);
  item->tag = lineTag;
  item->text = lineText;
}

void MemoViewer::scrollIntoView() {
  const int before = topLine;
  if (cursorRow > viewRows - 1) {
    topLine += cursorRow - (viewRows - 1);
    cursorRow = viewRows - 1;
  } else if (cursorRow < 0) {
    topLine += cursorRow;
    cursorRow = 0;
  }
  topLine = std::clamp(topLine, 0, std::max(lineTotal - 1, 0));
  cursorCol = std::clamp(cursorCol, 0, viewWidth - 1);
  loadLine(topLine + cursorRow);
  cursorRow = std::max(lineIndex - topLine, 0);
  // The column never stands past the end of the line, so an edit always lands inside it.
  cursorCol = std::min(cursorCol, static_cast<int>(lineText.size()));
  editCol = cursorCol;
  if (topLine != before) redrawLineOnly = false;
}

void MemoViewer::redraw() {
  scrollIntoView();
  for (int row = 0; row < viewRows; ++row) {
    if (redrawLineOnly && row != cursorRow) continue;
    const int line = topLine + row;
    static const std::string kEmpty;
    const std::string& text = redrawLineOnly ? lineText : (line < lines.count() ? lines.at(line)->text : kEmpty);
    writeAt(1, row + 1, padRight(text, viewWidth));
  }
  redrawLineOnly = false;
  writeAt(kLineColumn, viewHeight_, "Line: " + std::to_string(lineIndex + 1) + "    ");
  platform::moveCursor(1, cursorRow + 1);
}

void MemoViewer::handleKey(uint16_t& keyCode) {
  const int before = topLine;
  switch (keyCode) {
    case kCodeUp: --cursorRow; break;
    case kCodeDown: ++cursorRow; break;
    case kCodeLeft:
      if (cursorCol > 0) --cursorCol;
      break;
    case kCodeRight:
      if (cursorCol < static_cast<int>(lineText.size())) ++cursorCol;
      break;
    case kCodeHome: cursorCol = 0; break;
    case kCodeEnd: cursorCol = static_cast<int>(lineText.size()); break;
    // A page up shows the lines just above the page, as a page down shows those just below it: one line
    // of the old page stays in view either way.
    case kCodePgUp: topLine -= viewRows - 1; break;
    case kCodePgDn: topLine += viewRows - 1; break;
    case kCodeCtrlHome: cursorRow = 0; break;
    case kCodeCtrlEnd: cursorRow = viewRows - 1; break;
    case kCodeCtrlPgUp: topLine = 0; break;
    case kCodeCtrlPgDn: topLine = lineTotal; break;
    case kCodeF10: break;
    case kCodeF1:
      showHelp();
      keyCode = 0;
      return;
    default:
      if (charOf(keyCode) != kCharEscape) return;  // not a key of the viewer
      break;
  }
  redrawLineOnly = topLine == before;
  if (lines.count() > 0) redraw();
  keyCode = 0;
}

void MemoViewer::drawFrame() {
  if (viewHeight_ >= 2) writeAt(1, viewHeight_ - 1, std::string(static_cast<size_t>(viewWidth), kDoubleLine));
  writeAt(1, viewHeight_, kStatusText);
  writeAt(kHelpHintColumn, viewHeight_, kHelpHint);
}

std::vector<std::string> MemoViewer::helpLines() const {
  return {
      "Cursor Keys  - Up, Down, Left, Right",
      "Line Start   - Home",
      "Line End     - End",
      "Page Up/Down - PgUp, PgDn",
      "Top of Page  - Ctrl-Home, Ctrl-T",
      "End of Page  - Ctrl-End, Ctrl-E",
      "Top of Memo  - Ctrl-PgUp, Ctrl-U",
      "End of Memo  - Ctrl-PgDn, Ctrl-D",
      "Quit         - F10, Esc 0, Escape",
  };
}

void MemoViewer::showHelp() {
  const std::vector<std::string> help = helpLines();
  platform::clearWindow();
  const int height = static_cast<int>(help.size()) + 2;
  const int titleColumn = std::max((viewWidth - static_cast<int>(kHelpTitle.size())) / 2 + 1, 1);
  int row = std::max((viewHeight_ - height) / 2 + 1, 1);
  writeAt(titleColumn, row, kHelpTitle);
  row += 2;
  for (const std::string& line : help) writeAt(titleColumn + 4, row++, line);
  platform::readBiosKey();

  platform::clearWindow();
  drawFrame();
  platform::moveCursor(1, 1);
  if (lines.count() > 0) {
    redrawLineOnly = false;
    redraw();
  }
}

void MemoViewer::writeAt(int column, int row, const std::string& text) {
  if (column < 1 || row < 1 || column > viewWidth || row > viewHeight_) return;
  int room = viewWidth - column + 1;
  if (row == viewHeight_) room -= 1;
  if (room <= 0) return;
  platform::moveCursor(column, row);
  platform::writeText(std::string_view(text).substr(0, static_cast<size_t>(room)));
}

void MemoViewer::refuse() { beep(kBeepMilliseconds, kBeepHertz); }

// ---- Editor --------------------------------------------------------------------------------------------

MemoEditor::MemoEditor(StringItemCollection& list, int width) : MemoViewer(list, false) {
  modified = false;
  wrapWidth = std::clamp(width, 1, viewWidth);
  insertMode = true;
  if (lines.count() == 0) {
    insertEmptyLine();
    return;
  }
  loadLine(0);
  redraw();
}

void MemoEditor::redraw() {
  storeLine();
  MemoViewer::redraw();
  writeAt(kModeColumn, viewHeight_, insertMode ? "[Ins]" : "[OvL]");
  writeAt(kColColumn, viewHeight_, "Col: " + padLeft(std::to_string(cursorCol + 1), 2));
  platform::moveCursor(cursorCol + 1, cursorRow + 1);
}

void MemoEditor::handleKey(uint16_t& keyCode) {
  MemoViewer::handleKey(keyCode);
  if (keyCode == 0) return;

  const uint8_t ch = charOf(keyCode);
  bool acted = false;
  if (keyCode == kCodeIns) {
    insertMode = !insertMode;
  } else {
    if (keyCode == kCodeDel) {
      acted = deleteCharKey();
    } else if (ch == kCharBackspace) {
      acted = backspaceKey();
    } else if (ch == kCharEnter) {
      acted = enterKey();
    } else if (ch == kCharCtrlY) {
      acted = removeLine();
    } else if (ch >= kFirstTypedChar) {
      acted = typeChar(ch);
    } else {
      return;  // a control or extended key the editor has no use for
    }
    keyCode = 0;
    if (!acted) {
      refuse();
      return;
    }
    modified = true;
  }
  keyCode = 0;
  cursorRow = lineIndex - topLine;
  cursorCol = editCol;
  redraw();
}

std::vector<std::string> MemoEditor::helpLines() const {
  std::vector<std::string> help = MemoViewer::helpLines();
  help.pop_back();
  help.insert(help.end(), {
                              "Insert/Over  - Ins",
                              "Delete Char  - Del, Backspace",
                              "Delete Line  - Ctrl-Y",
                              "Split Line   - Return",
                              "Quit         - F10, Esc 0",
                              "Quit-No Save - Escape",
                          });
  return help;
}

bool MemoEditor::hasRoomForLine() const { return lines.count() < lineCapacity(lines); }

bool MemoEditor::typeChar(uint8_t c) {
  // The memo file ends a wrapped line with this byte: typed into the text it would break the line there
  // when the memo is read again.
  if (c == kSoftReturn) return false;
  const bool grows = insertMode || editCol >= static_cast<int>(lineText.size());
  if (grows && lineText.size() >= kMaxLineLength) return false;
  if (insertMode) {
    lineText.insert(static_cast<size_t>(editCol), 1, static_cast<char>(c));
  } else if (editCol < static_cast<int>(lineText.size())) {
    lineText[static_cast<size_t>(editCol)] = static_cast<char>(c);
  } else {
    lineText.push_back(static_cast<char>(c));  // overwriting at the end of the line appends
  }
  editCol += 1;
  if (static_cast<int>(lineText.size()) >= wrapWidth) {
    rewrap();
  } else {
    redrawLineOnly = true;
  }
  return true;
}

bool MemoEditor::backspaceKey() {
  if (editCol > 0) {
    lineText.erase(static_cast<size_t>(editCol - 1), 1);
    editCol -= 1;
    return true;
  }
  if (lineIndex == 0) return false;
  // A join that would not fit one line is refused rather than cut.
  if (lines.at(lineIndex - 1)->text.size() + lineText.size() > kMaxLineLength) return false;

  const uint8_t tag = lineTag;
  spareLine = lineText;
  const int removed = lineIndex;
  StringItem* item = lines.at(removed);
  lines.atDelete(removed);
  lines.freeItem(item);
  lineTotal = lines.count();
  loadLine(removed - 1);
  editCol = static_cast<int>(lineText.size());
  lineText += spareLine;
  lineTag = tag;
  rewrap();
  redrawLineOnly = false;
  return true;
}

bool MemoEditor::deleteCharKey() {
  if (editCol < static_cast<int>(lineText.size())) {
    lineText.erase(static_cast<size_t>(editCol), 1);
    return true;
  }
  if (lineIndex + 1 >= lines.count()) return false;
  if (lineText.size() + lines.at(lineIndex + 1)->text.size() > kMaxLineLength) return false;
  // The next line is joined onto this one, as Backspace at its start would.
  storeLine();
  loadLine(lineIndex + 1);
  editCol = 0;
  return backspaceKey();
}

bool MemoEditor::enterKey() {
  if (insertMode) {
    if (!hasRoomForLine()) return false;
    spareLine = lineText.substr(0, static_cast<size_t>(editCol));
    lineText.erase(0, static_cast<size_t>(editCol));
    storeLine();  // the rest keeps the line's tag
    insertEmptyLine();
    lineTag = kHardReturn;
    lineText = spareLine;
  }
  storeLine();
  loadLine(lineIndex + 1);
  editCol = 0;
  return true;
}

bool MemoEditor::removeLine() {
  if (lines.count() <= 1) {
    if (lineText.empty()) return false;  // nothing left to remove
    lineText.clear();
    return true;
  }
  StringItem* item = lines.at(lineIndex);
  lines.atDelete(lineIndex);
  lines.freeItem(item);
  lineTotal = lines.count();
  loadLine(std::min(lineIndex, lineTotal - 1));
  return true;
}

bool MemoEditor::insertEmptyLine() {
  if (!hasRoomForLine()) return false;
  lineText.clear();
  lineTag = kHardReturn;
  if (!lines.atInsertText(kHardReturn, lineText, lineIndex)) return false;
  lineTotal = lines.count();
  return true;
}

bool MemoEditor::spareNeedsNewLine(size_t length) {
  if (lineTag == kHardReturn || lineIndex + 1 >= lines.count() || wrapDepth_ >= kMaxRewrapLines) return true;
  return length + lines.at(lineIndex + 1)->text.size() > kMaxLineLength;
}

bool MemoEditor::splitLine() {
  const int length = static_cast<int>(lineText.size());
  if (length < wrapWidth) return false;
  // The break: the last space or hyphen within the width, which stays at the end of the line; a word
  // with no break is cut at the width.
  auto isBreak = [this](int position) {
    const char c = lineText[static_cast<size_t>(position - 1)];
    return c == ' ' || c == '-';
  };
  int k = wrapWidth;
  if (lineText[static_cast<size_t>(k - 1)] != ' ') {
    k -= 1;
    while (k > 0 && !isBreak(k)) --k;
  }
  if (k == 0) k = wrapWidth;

  // The cursor goes with the text after the break, and only from the line it stands on.
  const bool cursorGoes = cursorInWrap_ && editCol >= k;
  if (k >= length && !cursorGoes) return false;  // the line ends at its break: nothing moves
  if (spareNeedsNewLine(static_cast<size_t>(length - k)) && !hasRoomForLine()) {
    wrapRefused_ = true;
    return false;
  }
  spareLine = lineText.substr(static_cast<size_t>(k));
  lineText.resize(static_cast<size_t>(k));
  if (cursorGoes) {
    editCol -= k;
    wrapReturnLine_ += 1;
  } else {
    cursorInWrap_ = false;
  }
  return true;
}

void MemoEditor::rewrap() {
  wrapReturnLine_ = lineIndex;
  cursorInWrap_ = true;
  wrapRefused_ = false;
  wrapDepth_ = 0;
  bool moved = false;
  while (splitLine()) {
    moved = true;
    if (lineTag == kHardReturn) {
      // The line ended its paragraph: it now continues on a new line, which ends the paragraph.
      lineTag = kSoftReturn;
      storeLine();
      lineIndex += 1;
      insertEmptyLine();
    } else {
      // The paragraph goes on: the split-off text goes in front of its next line, or on a line of its
      // own when the two would not fit one line or the push has gone far enough.
      const bool ownLine = spareNeedsNewLine(spareLine.size());
      const bool lastLine = lineIndex + 1 >= lines.count();
      storeLine();
      lineIndex += 1;
      if (ownLine) {
        insertEmptyLine();
        if (!lastLine) lineTag = kSoftReturn;
      } else {
        loadLine(lineIndex);
      }
    }
    lineText = spareLine + lineText;
    wrapDepth_ += 1;
  }
  if (wrapRefused_) refuse();  // the list is full: the line stays longer than the width
  if (!moved) {
    redrawLineOnly = true;
  } else {
    storeLine();
    loadLine(wrapReturnLine_);
  }
}

}  // namespace dbf
