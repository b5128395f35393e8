// A memo field in the record form: the question "  Edit ? " (or "  View ? "), then the full-screen memo
// editor (or viewer) over the memo's lines.
//
// An edited memo is kept aside, by field number, until the record is saved with it (record_save.cpp), so
// leaving without saving (Escape, "no" in the save box, the form shown at the end of the table) leaves the
// memo file exactly as it was and the record on disk never points at blocks a save freed or reused.
// Editing the same memo again in the same form goes on from the text kept aside.
//
// A memo is only viewed when the form shows the record without editing it, when the table cannot be
// written, when it has no memo file it can use (a table of version 0xF5, say), and when the memo was too
// large to load whole: no edit is offered that could not be saved. The memo is loaded, shown and typed
// in the table's code page, whatever bytes its characters take.
#include <algorithm>
#include <utility>
#include <vector>

#include "app/field_display.h"
#include "app/record_form.h"
#include "areas/work_areas.h"
#include "platform/console.h"
#include "ui/memo_editor.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {


// A count with its thousands grouped: 161,319.
std::string grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

// A size as people read it: "560 bytes", "96 KB", "25 MB".
std::string sizeText(int64_t bytes) {
  if (bytes < 10000) return grouped(bytes) + " bytes";
  if (bytes < 10000 * 1024) return grouped((bytes + 1023) / 1024) + " KB";
  return grouped((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

// What the viewer of a memo loaded only in part shows: how much of it that is.
std::vector<std::string> truncatedMemoMessage(DbtMemo& memo) {
  int64_t shownBytes = 0;
  for (int i = 0; i < memo.lineCount(); ++i)
    if (const StringItem* line = memo.lines->at(i)) shownBytes += static_cast<int64_t>(line->text.size()) + 2;
  const int64_t storedBytes = memo.blocksOf(memo.firstBlock) * memo.blockSize;
  return {"This memo is larger than the memory can hold.",
          "Only its first " + grouped(memo.lineCount()) + " lines are shown (" + sizeText(shownBytes) +
              " of about " + sizeText(std::max(storedBytes, shownBytes)) +
              "), read-only: the rest of the memo is not shown."};
}

// An empty memo line list, made as the memo object makes its own.
std::unique_ptr<StringItemCollection> newLineList() {
  return std::make_unique<StringItemCollection>(50, 10, DbtMemo::kMaxMemoLines);
}

}  // namespace

bool RecordForm::memoWritable() const {
  if (!editable_) return false;
  const DbtMemo* memo = areas::currentTable().memo();
  return memo != nullptr && memo->memoState == kMemoOpen && memo->lines != nullptr;
}

std::string RecordForm::memoMarker(int n) const {
  if (pendingMemos_.count(n) != 0) return std::string(kMemoMarker);
  return std::string(namesMemo(areas::getFieldAt(n)) ? kMemoMarker : kNoMemoMarker);
}

void RecordForm::editMemoField(int n) {
  const CodePage* page = areas::currentTable().codePage.page;
  bool canEdit = memoWritable();
  std::string answer = "N";
  for (;;) {
    inputPrefix_ = canEdit ? "  Edit ? " : "  View ? ";
    useSelectColours();
    platform::moveCursor(kValueColumn, lineOf(n));
    platform::writeText(inputPrefix_);
    answer = runInput(answer, 1, kValueColumn + 9, false, false).text;
    if (isYesAnswer(answer) || isNoAnswer(answer)) break;
    beep(kBeepMilliseconds, kBeepHertz);
  }
  if (!isYesAnswer(answer)) return;  // the key that ended the answer goes to the key loop

  // The lines to show: the memo kept aside from an earlier edit in this form, or the memo as stored.
  DbtMemo* memo = areas::currentTable().memo();
  std::unique_ptr<StringItemCollection> loaded;
  StringItemCollection* lines = nullptr;
  if (auto kept = pendingMemos_.find(n); kept != pendingMemos_.end()) {
    lines = kept->second.get();
  } else {
    if (memo != nullptr) memo->setLineWidth(memoWrapWidth(platform::screenColumns()));
    areas::readMemoAt(n);
    if (memo != nullptr && memo->lines != nullptr) {
      if (memo->truncated) {
        canEdit = false;
        showMessage(truncatedMemoMessage(*memo));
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
    platform::setWindow(1, 1, platform::screenColumns(), platform::screenLines());
    useNormalColours();
    platform::clearWindow();
    if (!canEdit) {
      MemoViewer viewer(*lines, kFollowWindow, page);
      viewer.run();
      break;
    }
    MemoEditor memoEditor(*lines, kFollowWindow, page);
    const bool finished = memoEditor.run();
    modified = modified || memoEditor.modified;
    if (finished || !modified) {
      keep = modified;
      break;
    }
    const SaveAnswer save = askSaveChanges();
    if (save == SaveAnswer::kBackToField) continue;  // back into the editor, the text as it was
    if (save == SaveAnswer::kSave) {
      keep = true;
      outcome_.leave = true;
      endForm(true);
    } else {
      endForm(false);
    }
    break;
  }
  if (keep && loaded) pendingMemos_[n] = std::move(loaded);

  draw();
  endKey_ = formDone_ ? platform::key::kEscape : platform::key::kEnter;  // Enter: on to the next field
}

}  // namespace dbf
