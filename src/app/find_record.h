// Finding a record by its key: the screens (Browse and the record form) ask for the start of a key and
// make the first record in the active index whose key begins with it the current record.
//
// Character keys match the typed text as the start of a key, byte for byte (the key's case included):
// the text is typed in the table's code page, and keys stay the bytes the table stores.
// Numeric keys take the number as typed and date keys the date as the form shows dates (or as its 8
// stored digits); each matches the keys of exactly that value. One search reads one page per level of the
// index; nothing is read when the text is no number or date an index could hold.
#pragma once

#include <cstdint>
#include <string>

#include "util/code_page.h"

namespace dbf {

// The key that asks for a key to find: Ctrl+F, which every terminal sends and nobody types as data.
constexpr uint8_t kKeyFindRecord = 6;

// Asks for the start of a key on the screen's last line (the status line of the form and of Browse):
// "Find: " and an input in the selection colours; answers the text typed, empty when the prompt was left
// with Escape or nothing was typed. The caller redraws its status line. What is typed is the table's
// text: it is shown and kept in `page` (the table's code page; null: 437), so the answer is the bytes a
// key of that table holds, and a character the page lacks beeps.
std::string askForKey(const CodePage* page);

// The first record whose key in the active index begins with `typed` (character keys) or has its value
// (numeric and date keys), with the index on its entry; no record is read. 0, with the index where it
// was, when there is none, when `typed` is no value the key can hold, or when no index is active.
int32_t findKeyRecord(const std::string& typed);

// Makes the first record whose key in the active index begins with `typed` (character keys) or has its
// value (numeric and date keys) the table's current record, with the index on its entry. False, with the
// table's current record, its record buffer and the index's position as they were, when there is no such
// record, when `typed` is no value the key can hold, or when no index is active.
bool findRecordByKey(const std::string& typed);

}  // namespace dbf
