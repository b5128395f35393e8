// Which index files fit a table. An index that lies beside a table but is not open goes stale with every
// write to the table, so the program asks about such indexes and the tools check and rebuild them; both
// find them here.
//
// An NDX file fits a table when its header is sound (as opening it would check), its key expression
// compiles on the table's fields by the engine's own rules with every part naming a field (no part
// empty, unknown or left unread), the key type byte matches the type the expression gives (numeric keys
// in a numeric file, character keys in a character file; date keys either way), and the key length is
// what the expression gives (the sum of the field lengths of a character key, 8 for a numeric or date
// key). Anything else (another table's index, a damaged or unreadable file) does not fit and is never
// opened on a guess. Only the header is read, and nothing is reported: looking at a damaged file does
// not end the program.
#pragma once

#include <string>
#include <vector>

#include "index/indexed_table.h"

namespace dbf {

// One index file beside a table.
struct IndexBesideTable {
  std::string path;       // the file: the table's folder followed by its name
  std::string misfit;     // why it does not fit the table, in one line; empty when it fits
  bool readOnly = false;  // it may only be read (so it cannot be kept current)
  bool fits() const { return misfit.empty(); }
};

// Why the NDX file at `path` does not fit `table`; empty when it fits. `readOnly` (when given) is set
// when the file could only be opened for reading.
std::string indexMisfit(IndexedTable& table, const std::string& path, bool* readOnly = nullptr);

// Every file named *.NDX (in any case) in the folder of the table's file, in the byte order of their
// names, each with whether it fits the table.
std::vector<IndexBesideTable> indexesBesideTable(IndexedTable& table);

// The paths of those that fit.
std::vector<std::string> fittingIndexes(IndexedTable& table);

}  // namespace dbf
