// Index maintenance for tools: making a new NDX file for a key expression, rebuilding an index from its
// table, and checking that an index agrees with its table.
//
// Rebuild: the index is emptied and bulk-built bottom-up from a sort list filled with one (record number,
// key) item per record, deleted records included, read in record order through the read cache. Numeric
// and date keys are filed so that the list's order is the order of their values, negative numbers
// included (TableIndex::sortText). The rebuild holds the index's header-page lock from start to end, so
// a cooperating program's update waits (and after its retries gives up) instead of writing into a
// half-built tree; programs that only read do not lock and should not use the index meanwhile.
//
// New files: the header is the one dBASE writes: key length (the sum of the field lengths of a
// character key, 8 for a numeric or date key), entry size = key length + 8 rounded up to a multiple of 4,
// keys per node = 504 div entry size, key type byte (0 character, 1 numeric; date keys are doubles of
// the day number, type 1), the expression, root page 1.
//
// Check: the tree must be well formed (see ndx_check.h) and hold exactly one entry per record, each
// under the key the record's key expression gives now (computed as the rebuild computes it).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "index/indexed_table.h"
#include "index/table_index.h"

namespace dbf {

// Reasons a new index cannot be made for an expression (no runtime error: a caller's mistake).
class IndexDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header and empty root leaf of a new index file for `expression` compiled on `table`.
struct NewIndexShape {
  int keyLength = 0;
  int entrySize = 0;
  int maxKeys = 0;
  uint8_t typeByte = 0;
};
NewIndexShape shapeForKey(const KeyDescriptor& descriptor);

// Why `expression` cannot key a new index on `table`, in one line; empty when it can (see
// key_expression_check.cpp). Opening an existing index compiles its expression leniently instead.
std::string keyExpressionProblem(IndexedTable& table, const std::string& expression);

// Writes the index file `indexName` (named as platform::fileNameToCreate says: with an extension exactly that file,
// without one the file the name means for this table; a file of that name is replaced) for `expression` on the open
// `table`, then opens it and builds it from the table. Throws IndexDefinitionError, before any file is touched, for an
// expression that cannot key an index (see keyExpressionProblem; a character key longer than 100 bytes, a text over 240
// bytes) and for an index name that is the table's own file or its memo file. Answers the index file's name.
std::string createIndex(IndexedTable& table, const std::string& indexName, const std::string& expression);

// Empties `index` and builds it again from the records of `table` (its owner). False when the header
// page could not be locked (reported as (5, 5103)) or the index file may not be written (5, 1102).
bool rebuildIndex(IndexedTable& table, TableIndex& index);

struct IndexCheckResult {
  std::string problem;  // the first difference; empty when the index agrees with the table
  int64_t entries = 0;
  int depth = 0;
  bool ok() const { return problem.empty(); }
};

// Checks `index` against the records of `table`. Reads every entry and the record it names.
IndexCheckResult checkIndex(IndexedTable& table, TableIndex& index);

}  // namespace dbf
