// IndexUpkeep: no index that fits the table is left stale by mistake. Before the first write to a table
// in a run (a save in Edit or Browse, an Append, F9), the indexes beside the table that fit it
// (index/index_fit.h) but are not open are asked about once, in a box: Yes opens them and keeps them
// current on every write (the order stays as it is); No goes on, and they stay "not kept" for the rest of
// the run (the main screen names them) and are not asked about again. Fitting indexes that may not be
// written cannot be kept: the box says so, and they count as not kept.
//
// The folder is looked at once per table and set of open indexes: File and Index call lookAgain(), and
// the next write looks again, asking only about indexes neither open nor already declined.
//
// Ownership: MainProgram owns one for the run (the answers belong to the run, not to the process); the
// record form reaches it through a pointer for the writes of Edit, Append, Browse's F2 and F9.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/runtime_error.h"

namespace dbf {

class IndexUpkeep {
 public:
  // The table or its open indexes changed: the next write looks at the folder again.
  void lookAgain() { looked_ = false; }
  // Called just before a write to the current table. Answers true when a box was shown (the caller
  // draws again what it covered).
  bool beforeWrite();
  // The indexes of the current table that fit it but the user chose not to keep in this run (or that
  // could not be kept), and that are still not open: whole paths.
  std::vector<std::string> notKept() const;

 private:
  bool looked_ = false;
  std::map<std::string, std::vector<std::string>> declined_;  // by the table's file name
};

// An error met while opening the index at `path` on the current table, told as the index's: one the table
// reported (a key expression that names none of its fields) names the index file first and the table in
// its reason. Others already name the index and are answered as they are.
RuntimeError asIndexError(const RuntimeError& error, const std::string& path);

// The paths of the indexes open on the current table, the master first; empty when no table is open.
std::vector<std::string> openIndexPaths();
// `path` is one of the indexes open on the current table.
bool isOpenIndex(const std::string& path);

}  // namespace dbf
