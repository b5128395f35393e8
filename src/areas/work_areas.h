// The work areas: 40 numbered slots (1..40), each able to hold one open AreaTable, and the procedural
// interface the screens call. Every operation works on the table of the current area.
//
// Every operation except selectArea, useTable, closeAll, dateTextToDay and dayToDateText fetches the
// current table with currentTable(), which ends the program with run-time error 1008 when the current
// area is empty (getField, putField, readMemo and writeMemo included: there is no table to use).
//
// Process-wide state, all set by initWorkAreas(): the hooks through which every AreaTable reports
// errors and index-build progress, the read-cache settings for tables without and with an active index,
// and lastAreaError (220 after fieldName asked for a field that does not exist, else 0).
//
// Start-up and exit: initWorkAreas() runs once, after the data-file and paged-list layers have started;
// it installs the exit hook that closes every table (headers written, indexes and memo files closed),
// which therefore runs before theirs. The slots own their tables.
//
// Single-threaded, like the rest of the engine.
#pragma once

#include <cstdint>
#include <string>

#include "areas/area_table.h"
#include "util/dates.h"

namespace dbf::areas {

constexpr int kAreaCount = 40;
constexpr int kInfoWorkArea = 3101;      // the operation of run-time error 1008
constexpr int kNoSuchFieldNumber = 220;  // lastAreaError after fieldName of a field that does not exist

using AreaErrorHook = void (*)(int code, int info);
using AreaProgressHook = void (*)(int32_t phase, int32_t count, int32_t pass);

// Ends the program with run-time error `code` (naming the file of the table that reported it).
void defaultAreaError(int code, int info);
void ignoreProgress(int32_t phase, int32_t count, int32_t pass);

extern AreaErrorHook areaErrorHook;
extern AreaProgressHook areaProgressHook;
extern bool readCacheUnindexed;  // default true
extern bool readCacheIndexed;    // default false
extern int lastAreaError;

// Start-up routine of the work areas: hooks to their defaults, every slot empty, area 1 current, and
// the exit hook (closeAll) installed. Later calls reset the state and install nothing more.
void initWorkAreas();

// --- Areas ---
void selectArea(int n);       // ignored unless 1 <= n <= 40; puts the active index back on the record
int currentArea();
AreaTable* areaTable(int n);  // the table in area n, or null
// Replaces the current area's table; "" leaves the area empty. The name is a path with or without
// extension, as a file dialog gives it or a user types it (the naming rule of platform/file_names.h).
void useTable(const std::string& name);
void closeAll();
AreaTable& currentTable();    // run-time error 1008 when the current area is empty

// --- Indexes and the read cache ---
// Opens the comma-separated index names of `list` (each with or without extension; a list that is
// itself an existing file's path is that one index) on the current table; "" closes every index.
void setIndex(const std::string& list);
// Puts the one index file `name` into use as the master, the name taken whole: unlike a list for
// setIndex, blanks and commas are part of it and it may be of any length (a path chosen in a dialog).
// "" closes the indexes, as setIndex("") does.
void useIndex(const std::string& name);
// Opens the one index file `name` (taken whole, as useIndex does) on the current table and keeps it
// current on every write without making it the master: the order stays as it is.
void keepIndex(const std::string& name);
void applyIndexedCache();
void applyPlainCache();

// --- Records ---
void appendRecord();
void blankRecord();
void writeRecord();
void deleteRecord();
void undeleteRecord();
bool deleted();
bool eof();
int32_t recNo();
int32_t recCount();
void goTo(int32_t n);  // records 1..recordCount only; the active index is put on record n's entry
void goTop();
void skip(int32_t n);

// --- Fields ---
uint8_t fieldCount();
std::string fieldName(int n);
uint8_t fieldNumber(const std::string& name);  // 0 when the table has no such field
char fieldType(int n);
uint8_t fieldLen(int n);
uint8_t fieldDec(int n);
std::string getField(const std::string& name);
// Field n by its position: a table may hold two fields of one name (other programs write such tables), and
// the screens address every field by where it stands.
std::string getFieldAt(int n);
void putField(int n, const std::string& text);
void readMemo(const std::string& fieldName);
void readMemoAt(int n);
void writeMemo(const std::string& fieldName);

// --- Dates ---
DayNumber dateTextToDay(const std::string& text);  // 0 for a text that is no valid date
std::string dayToDateText(DayNumber day);

}  // namespace dbf::areas
