// TablePack: a table written anew without its deleted records (pack) or without any (zap), its memo
// file compacted to the memos the kept records name, and the named indexes rebuilt, all put into place
// together so that a failure or a kill at any moment leaves either the old files or the new ones.
//
// Ownership: a function over file names; it opens and closes everything it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

struct PackRequest {
  std::string table;                 // as the user gives it
  std::vector<std::string> indexes;  // as the user gives them (resolved beside the table)
  bool zap = false;                  // no record is kept
};

struct PackOutcome {
  std::string refusal;               // not empty: nothing was written, and this says why
  bool recovered = false;            // an interrupted earlier run was finished or undone first
  std::string tableFile, memoFile;   // memoFile empty when there is none
  int32_t kept = 0, removed = 0;
  int64_t memoBytesBefore = 0, memoBytesAfter = 0;
  int32_t unreadableMemos = 0;       // memo fields that named no readable memo: left blank
  std::vector<std::string> indexFiles;
};

// Packs (or zaps) as asked. An engine failure is reported as a run-time error, the new files removed
// and the old ones untouched.
PackOutcome packTable(const PackRequest& request);

// Finishes or undoes a run that was interrupted while it put its files into place (the table's journal
// file tells); true when there was one. packTable does this first itself.
bool recoverInterruptedPack(const std::string& tableFile);

}  // namespace dbf
