// The work areas: the slots, the current area, and the interface that forwards to its table.
#include "areas/work_areas.h"

#include <array>
#include <memory>

#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "util/text.h"

namespace dbf::areas {

// AreaTable reads both hooks at each report, so a replacement also takes effect for tables already
// open.
AreaErrorHook areaErrorHook = defaultAreaError;
AreaProgressHook areaProgressHook = ignoreProgress;
// These two are only settings: a table takes one over when applyIndexedCache or applyPlainCache
// runs, not when the flag changes.
bool readCacheUnindexed = true;
bool readCacheIndexed = false;
int lastAreaError = 0;

namespace {

std::array<std::unique_ptr<AreaTable>, kAreaCount + 1> gAreas;  // slot 0 unused
int gCurrentArea = 1;
// Borrowed pointer to the table in slot gCurrentArea, null when that slot is empty. Code that
// fills or empties the current slot must set it too, or currentTable() would hand out a destroyed
// table.
AreaTable* gCurrent = nullptr;

}  // namespace

void ignoreProgress(int32_t /*phase*/, int32_t /*count*/, int32_t /*pass*/) {}

void initWorkAreas() {
  static bool installed = false;
  // A later call skips the hook but still closes every table and resets the state below.
  if (!installed) {
    installed = true;
    installExitHook([] { closeAll(); });
  }
  areaErrorHook = defaultAreaError;
  areaProgressHook = ignoreProgress;
  closeAll();
  gCurrentArea = 1;
  lastAreaError = 0;
}

// --- Areas ---

void selectArea(int n) {
  if (n < 1 || n > kAreaCount) return;
  gCurrentArea = n;
  // An empty slot may be selected: the pointer is then null, and only the next currentTable()
  // raises the error.
  gCurrent = gAreas[static_cast<size_t>(n)].get();
  if (gCurrent != nullptr && gCurrent->master() != nullptr) gCurrent->master()->locateRecord(gCurrent->recNo);
}

int currentArea() { return gCurrentArea; }

AreaTable* areaTable(int n) {
  if (n < 1 || n > kAreaCount) return nullptr;
  return gAreas[static_cast<size_t>(n)].get();
}

void useTable(const std::string& name) {
  auto& slot = gAreas[static_cast<size_t>(gCurrentArea)];
  if (gCurrent != nullptr) {
    // Cleared before the table is destroyed, so nothing reaches it through gCurrent while it
    // closes.
    gCurrent = nullptr;
    slot.reset();  // the destructor closes the indexes, the memo file and the table
  }
  slot.reset();
  if (name.empty()) return;
  // The old table is already closed here. The new one enters the slot only after open() returns;
  // if the constructor or open() throws, the area stays empty.
  auto table = std::make_unique<AreaTable>(name);
  table->open();
  slot = std::move(table);
  gCurrent = slot.get();
}

// gCurrentArea keeps its number, so the same area is current afterwards, but empty.
void closeAll() {
  gCurrent = nullptr;
  for (int n = 1; n <= kAreaCount; ++n) gAreas[static_cast<size_t>(n)].reset();
}

// The reference holds until the table's slot is emptied by useTable or closeAll; selecting another
// area does not end it.
AreaTable& currentTable() {
  if (gCurrent == nullptr)
    raiseRuntimeError(kErrEmptyWorkArea, kInfoWorkArea, "work area " + std::to_string(gCurrentArea),
                      "no table is open in it");
  return *gCurrent;
}

// --- Indexes and the read cache ---

void setIndex(const std::string& list) {
  AreaTable& table = currentTable();
  // The cache setting is switched before the indexes open. An empty list leaves it alone; going
  // back to the unindexed setting takes a call of applyPlainCache.
  if (!list.empty()) applyIndexedCache();
  table.openIndexList(list);
}

void useIndex(const std::string& name) {
  AreaTable& table = currentTable();
  // The open indexes go first, so the new one is added to an empty list. If opening it then
  // throws, the earlier ones stay closed.
  table.openIndexList("");
  if (name.empty()) return;
  applyIndexedCache();
  table.addIndex(std::make_unique<TableIndex>(table, name));
}

void keepIndex(const std::string& name) {
  AreaTable& table = currentTable();
  // Unlike useIndex, this closes no index and leaves the read cache as it is.
  if (!name.empty()) table.keepIndex(std::make_unique<TableIndex>(table, name));
}

void applyIndexedCache() { currentTable().setReadCache(readCacheIndexed); }

void applyPlainCache() {
  AreaTable& table = currentTable();
  // With a master index active the call changes nothing, so the indexed setting stays in force.
  if (table.master() == nullptr) table.setReadCache(readCacheUnindexed);
}

// --- Records ---

void appendRecord() { currentTable().appendRecord(); }
void blankRecord() { currentTable().blankRecord(); }
void writeRecord() { currentTable().writeCurrent(); }
void deleteRecord() { currentTable().deleteRecord(); }
void undeleteRecord() { currentTable().undeleteRecord(); }
bool deleted() { return currentTable().deleted; }
bool eof() { return currentTable().eof; }
int32_t recNo() { return currentTable().recNo; }
int32_t recCount() { return currentTable().countRecords(); }

void goTo(int32_t n) {
  AreaTable& table = currentTable();
  if (n < 1 || n > table.recordCount) return;
  // Must come before indexKeyText, which is given no record number and builds the key from the
  // record the table stands on.
  table.goTo(n);
  TableIndex* index = table.master();
  if (index == nullptr) return;
  // Put the index on record n's own entry, not merely the first entry of its key. One descent finds it
  // when it is the last of its key's run (where updates file entries); only otherwise is the run walked.
  const std::string key = table.indexKeyText(*index);
  if (index->locateEntryQuickly(key, n)) return;
  // If records 4, 9 and 12 share a key in that order, goTo(9) starts at 4 and stops after one
  // skip. A result of 0 ends the walk when n is not met.
  int32_t r = index->find(key);
  while (r != n && r != 0) r = index->skipKey(kSkipNext);
}

void goTop() { currentTable().goTo(kMoveFirst); }
void skip(int32_t n) { currentTable().skip(n); }

// --- Fields ---

uint8_t fieldCount() { return static_cast<uint8_t>(currentTable().fieldCount & 0xFF); }

std::string fieldName(int n) {
  std::string name = currentTable().fieldName(n);
  // Set on success too, so a valid field number clears an earlier 220.
  lastAreaError = name.empty() ? kNoSuchFieldNumber : 0;
  return name;
}

uint8_t fieldNumber(const std::string& name) {
  FieldDescriptor* field = currentTable().fieldByName(name);
  return field == nullptr ? 0 : static_cast<uint8_t>(field->number & 0xFF);
}

char fieldType(int n) { return currentTable().fieldType(n); }
uint8_t fieldLen(int n) { return currentTable().fieldLen(n); }
uint8_t fieldDec(int n) { return currentTable().fieldDec(n); }
std::string getField(const std::string& name) { return currentTable().getField(name); }
std::string getFieldAt(int n) { return currentTable().getFieldAt(n); }
void putField(int n, const std::string& text) { currentTable().putFieldAt(n, text); }
void readMemo(const std::string& fieldName) { currentTable().readMemoField(fieldName); }
void readMemoAt(int n) { currentTable().readMemoFieldAt(n); }
void writeMemo(const std::string& fieldName) { currentTable().writeMemoField(fieldName); }

// --- Dates ---

DayNumber dateTextToDay(const std::string& text) {
  // Zero and negative results both come back as 0, so callers have one value to test for.
  DayNumber day = textToDay(text);
  return day > 0 ? day : 0;
}

std::string dayToDateText(DayNumber day) { return dayToDisplay(day); }

}  // namespace dbf::areas
