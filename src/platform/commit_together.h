// Committing several files at once. An update that wrote to a table, its memo file and its indexes must
// have every one of them on the disk before its locks are released. Committed one after another, each
// commit waits for its own flush of the disk's cache; on a busy disk each of those waits is long. Run
// side by side, the commits' flushes are served together, and the update waits about as long as for one.
//
// commitTogether commits the files given and answers each one's result as DosFile::commit does. The
// test hooks of the file layer (write_faults.h) are consulted on the caller's thread, in the files'
// order: when one says a commit fails, the files before it are committed, it answers 2, and the files
// after it are not committed (kNotCommitted), exactly as committing them in turn and stopping at the
// first failure would. The commits themselves run on a few worker threads the file layer keeps for
// this (made on first use, never ended; they take no signals and touch nothing but the descriptors).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/dos_file.h"

namespace platform {

constexpr int kNotCommitted = -1;

// Each file's result, in the order given (a closed file answers kDosFileNotOpen, as commit does).
std::vector<int> commitTogether(const std::vector<DosFile*>& files);

}  // namespace platform
