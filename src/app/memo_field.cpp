// A memo field in the record form: the question "  Edit ? " (or "  View ? "), then the full-screen memo
// editor (or viewer) over the memo's lines.
//
// An edited memo is kept aside, by field number, until the form ends: the memo file is written only when
// the form answers true, right before the caller writes or appends the record, so leaving without saving
// (Escape, "no" in the save box, the form shown at the end of the table) leaves the memo file exactly as
// it was and the record on disk never points at blocks a save freed or reused. Editing the same memo
// again in the same form goes on from the text kept aside.
//
// A memo is only viewed when the form shows the record without editing it, when the table cannot be
// written, when it has no memo file it can use (a table of version 0xF5, say), and when the memo was too
// large to load whole: no edit is offered that could not be saved.
#include <utility>

#include "app/record_form.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/memo_editor.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

const std::string kNoMemo = "---memo---";
const std::string kHasMemo = "---MEMO---";

// An empty memo line list, made as the memo object makes its own.
std::unique_ptr<StringItemCollection> newLineList() {
  return std::make_unique<StringItemCollection>(50, 10, DbtMemo::kMaxMemoLines);
}

}  // namespace

bool RecordForm::memoWritable() const {
  if (!tableWritable_) return false;
  const DbtMemo* memo = areas::currentTable().memo();
  return memo != nullptr && memo->memoState == kMemoOpen && memo->lines != nullptr;
}

std::string RecordForm::memoMarker(const std::string& name) {
  if (pendingMemos_.count(areas::fieldNumber(name)) != 0) return kHasMemo;
  const std::string block = trimLeft(trimRight(areas::getField(name)));
  return block.empty() || block == "0" ? kNoMemo : kHasMemo;
}

void RecordForm::editMemoField(const std::string& name, int x, int y) {
  const int n = areas::fieldNumber(name);
  bool canEdit = formEditable && memoWritable();

  useSelectColours();
  platform::moveCursor(x, y);
  platform::writeText(canEdit ? "  Edit ? " : "  View ? ");
  std::string answer = "N";
  editor.viewWidth = 0;
  for (;;) {
    editor.editExitKeys = kFieldExitKeys;
    editor.controlExitKeys = fieldControlExitKeys();
    answer = editor.lineInput(answer, x + 9, y, 1);
    if (isYesAnswer(answer) || isNoAnswer(answer)) break;
    beep(kBeepMilliseconds, kBeepHertz);
  }
  useNormalColours();
  platform::moveCursor(x, y);
  platform::writeText(memoMarker(name));
  if (!isYesAnswer(answer)) return;  // the key that ended the answer goes to the key loop

  // The lines to show: the memo kept aside from an earlier edit in this form, or the memo as stored.
  DbtMemo* memo = areas::currentTable().memo();
  std::unique_ptr<StringItemCollection> loaded;
  StringItemCollection* lines = nullptr;
  if (auto kept = pendingMemos_.find(n); kept != pendingMemos_.end()) {
    lines = kept->second.get();
  } else {
    areas::readMemo(name);
    if (memo != nullptr && memo->lines != nullptr) {
      if (memo->truncated) {
        canEdit = false;
        showMessage({"This memo is too large to edit here: it is shown read-only."});
      }
      if (canEdit) {  // the editor works on its own list, so the memo object can load others meanwhile
        loaded = std::exchange(memo->lines, newLineList());
        lines = loaded.get();
      } else {
        lines = memo->lines.get();
      }
    } else {
      loaded = newLineList();
      lines = loaded.get();
    }
  }

  bool keep = false;
  bool modified = false;
  for (;;) {
    platform::setWindow(1, 1, platform::kScreenColumns, platform::kScreenLines);
    useNormalColours();
    platform::clearWindow();
    if (!canEdit) {
      MemoViewer viewer(*lines);
      viewer.runView();
      break;
    }
    MemoEditor memoEditor(*lines, memo->lineWidth);
    const bool finished = memoEditor.runView();
    modified = modified || memoEditor.modified;
    if (finished || !modified) {
      keep = modified;
      break;
    }
    const SaveAnswer save = askSaveChanges();
    if (save == SaveAnswer::kBackToField) continue;  // back into the editor, the text as it was
    if (save == SaveAnswer::kSave) {
      keep = true;
      leaveAfterSave = true;
      endForm(true);
    } else {
      endForm(false);
    }
    break;
  }
  if (keep) {
    if (loaded) pendingMemos_[n] = std::move(loaded);
    recordChanged = true;
  }

  drawForm();
  if (formDone_) {
    lastKey = kKeyEscape;
  } else {
    lastKey = kKeyEnter;  // on to the next field
  }
  extendedKey = false;
}

void RecordForm::savePendingMemos() {
  if (pendingMemos_.empty()) return;
  DbtMemo* memo = areas::currentTable().memo();
  for (auto& [n, lines] : pendingMemos_) {
    std::swap(memo->lines, lines);
    areas::writeMemo(areas::fieldName(n));
  }
  pendingMemos_.clear();
}

}  // namespace dbf
