// The record form's save: a new record appended, or a record of the table merged into what is stored.
//
// The merge runs under the record's lock (IndexedTable::saveRecord): the record as the file holds it now
// is the start, the fields typed into in this form replace theirs, and the memos edited here are saved
// for their fields; everything else (other fields, the deletion mark) stays as stored, since other
// programs may have saved them after this form read the record. A field typed here that another program
// also changed since the form read it (its stored bytes differ from the baseline and from what was typed)
// is not written on a guess: the lock is let go, the user chooses for each such field, and the merge runs
// again from the record as it then stands.
//
// A save that fails is shown in a box, and the form goes on with everything typed; the engine has left
// the files as they were, and memo fields are set again from the stored record on the next try, so no
// block number of a failed save is ever written.
#include <algorithm>

#include "app/record_form.h"
#include "app/save_conflict.h"
#include "areas/work_areas.h"
#include "base/runtime_error.h"
#include "dbf/dbf_layout.h"
#include "dbf/field_value.h"
#include "platform/console.h"
#include "ui/table_text.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "util/text.h"

namespace dbf {

namespace {

using Bytes = std::vector<uint8_t>;

bool sameField(const Bytes& a, const Bytes& b, const FieldDescriptor& f) {
  return std::equal(a.begin() + f.offset, a.begin() + f.offset + f.length, b.begin() + f.offset);
}

void copyField(const Bytes& from, std::vector<uint8_t>& to, const FieldDescriptor& f) {
  std::copy(from.begin() + f.offset, from.begin() + f.offset + f.length, to.begin() + f.offset);
}

// A field's stored bytes as the user reads them in the form (UTF-8, read in the table's code page).
std::string valueText(const FieldDescriptor& f, const Bytes& record) {
  const std::string stored(record.begin() + f.offset, record.begin() + f.offset + f.length);
  switch (f.type) {
    case 'D': return areas::dayToDateText(areas::dateTextToDay(trimRight(stored)));
    case 'N':
    case 'F': return trimLeft(trimRight(stored));
    default: return pageOrDefault(areas::currentTable().codePage.page).toUtf8(trimRight(stored));
  }
}

}  // namespace

void RecordForm::takeBaseline() {
  AreaTable& table = areas::currentTable();
  baseline_.assign(table.recordBuffer.begin(), table.recordBuffer.begin() + table.recordSize);
  typed_.assign(static_cast<size_t>(table.fieldCount) + 1, false);
}

bool RecordForm::recordDirty() const {
  return std::find(typed_.begin(), typed_.end(), true) != typed_.end() || !pendingMemos_.empty();
}

bool RecordForm::saveRecord() {
  if (!editable_) return true;
  if (areas::currentTable().recNo < 0) return appendNewRecord();
  if (!recordDirty()) return true;  // nothing typed: nothing to write over what others saved
  return mergeIntoStored();
}

void RecordForm::beforeWrite() {
  if (indexUpkeep != nullptr && indexUpkeep->beforeWrite()) draw();
}

void RecordForm::reportSaveFailure(const std::string& headline, const std::string& explanation) {
  showMessage({headline, explanation, "The record was not saved; what you typed is still in the form."});
  draw();
}

bool RecordForm::appendNewRecord() {
  beforeWrite();
  AreaTable& table = areas::currentTable();
  std::vector<IndexedTable::MemoText> memos;
  for (auto& [n, lines] : pendingMemos_) {
    table.storeMemoBlock(table.fields[static_cast<size_t>(n) - 1], 0);  // a new record has no memo yet, also after a failed try
    memos.push_back({n, lines.get()});
  }
  try {
    table.saveRecord(0, memos);
  } catch (const RuntimeError& e) {
    table.recNo = -1;  // still the new record
    reportSaveFailure(e.headline(), e.explanation());
    return false;
  }
  pendingMemos_.clear();
  takeBaseline();
  outcome_.written = true;
  return true;
}

bool RecordForm::mergeIntoStored() {
  beforeWrite();
  AreaTable& table = areas::currentTable();
  const int32_t n = table.recNo;
  for (;;) {
    const Bytes mine(table.recordBuffer.begin(), table.recordBuffer.begin() + table.recordSize);
    Bytes theirs;
    std::vector<FieldConflict> conflicts;
    std::vector<IndexedTable::MemoText> memos;
    for (auto& [field, lines] : pendingMemos_) memos.push_back({field, lines.get()});

    auto merge = [&](const Bytes& stored) {
      theirs = stored;
      for (const FieldDescriptor& f : table.fields) {
        const bool memoEdited = pendingMemos_.count(f.number) != 0;
        if (!typed_[f.number] && !memoEdited) continue;
        if (sameField(stored, baseline_, f)) continue;              // nobody else changed it
        if (!memoEdited && sameField(stored, mine, f)) continue;  // changed to what was typed here
        conflicts.push_back({f.number, pageOrDefault(table.codePage.page).toUtf8(f.name), memoEdited ? "a memo text saved there" : valueText(f, stored),
                             memoEdited ? "the memo text edited here" : valueText(f, mine)});
      }
      if (!conflicts.empty()) return false;
      std::copy(stored.begin(), stored.end(), table.recordBuffer.begin());
      for (const FieldDescriptor& f : table.fields) {
        // An edited memo's field keeps the stored block, which the save replaces.
        if (typed_[f.number] && pendingMemos_.count(f.number) == 0) {
          copyField(mine, table.recordBuffer, f);
          // Its null bit goes with it; the other fields' bits stay as stored.
          setNullValue(f, table.recordBuffer.data(), isNullValue(f, mine.data()));
        }
      }
      return true;
    };

    bool saved = false;
    try {
      saved = table.saveRecord(n, memos, merge);
    } catch (const RuntimeError& e) {
      std::copy(mine.begin(), mine.end(), table.recordBuffer.begin());
      table.recNo = n;
      reportSaveFailure(e.headline(), e.explanation());
      return false;
    }
    if (saved) {
      table.deleted = table.recordBuffer[0] == kDeletedMark;
      pendingMemos_.clear();
      takeBaseline();
      outcome_.written = true;
      return true;
    }
    std::copy(mine.begin(), mine.end(), table.recordBuffer.begin());
    table.recNo = n;
    if (conflicts.empty()) {
      reportSaveFailure("The record could not be read back from the table.",
                        "Another program may have shortened the table.");
      return false;
    }
    for (const FieldConflict& conflict : conflicts) {
      const FieldDescriptor& f = table.fields[static_cast<size_t>(conflict.field) - 1];
      const ConflictAnswer answer = askConflict(conflict);
      if (answer == ConflictAnswer::kBackToForm) {
        draw();
        return false;
      }
      copyField(theirs, baseline_, f);  // their value is known now: only a later change asks again
      if (answer == ConflictAnswer::kTakeTheirs) {
        copyField(theirs, table.recordBuffer, f);
        typed_[f.number] = false;
        pendingMemos_.erase(f.number);
      }
    }
    draw();
  }
}

}  // namespace dbf
