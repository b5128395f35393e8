// Write faults on demand: a test hook of the file layer that makes file-changing operations fail as a
// full disk (or a failing disk) makes them fail, so tests can watch what the engine leaves behind after
// a failure at every point of an update. A normal run never sets a fault and pays one flag test per
// operation.
//
// Operations counted: block writes, commits (fsync), truncations and reservations of file space, of
// every DosFile in the process. Two kinds of fault:
//   - the k-th operation from now (of the kinds chosen) fails: a write puts down the first half of its
//     bytes and then answers 101, as a disk that fills in the middle of a write does; a commit answers 2,
//     a truncation or a reservation 101, having changed nothing. With `onward`, every later operation of
//     those kinds fails too (a disk that stays full or broken);
//   - a space budget: writes and reservations that would make files take more room than they take now
//     plus the budget fail with 101 (a write puts down what still fits first); truncation gives room
//     back. Room is counted per file as the larger of its size and the end of what was reserved for it.
//
// Single-threaded, like the engine. The hook points (namespace faultpoints) are called by DosFile only.
#pragma once

#include <cstdint>

namespace platform {

namespace testing_hooks {

enum FaultKind : unsigned {
  kFaultWrite = 1,
  kFaultCommit = 2,
  kFaultTruncate = 4,
  kFaultReserve = 8,
  kFaultAnyOperation = 15,
};

// The k-th operation (k >= 1) of the kinds in `kinds` from now fails; with `onward` every later one too.
void failOperation(int64_t k, bool onward = false, unsigned kinds = kFaultAnyOperation);
// From now on files may take at most `bytes` more room than they take now.
void limitDiskSpace(int64_t bytes);
// Makes reservations do nothing and answer success, as on a file system that cannot set room aside
// (kept until called again with false; not lifted by clearWriteFaults).
void setReservationsUnsupported(bool unsupported);
// Makes every block write commit its file at once (fsync), as updates were committed page by page
// before an update's files were committed once at its end: a benchmark's stand-in for that cost (kept
// until called again with false; not lifted by clearWriteFaults).
void setCommitEveryWrite(bool on);
// Lifts every fault and the budget.
void clearWriteFaults();
// Operations of the chosen kinds seen since the last failOperation, limitDiskSpace or clearWriteFaults.
int64_t operationsSeen();
// A fault fired since the last failOperation, limitDiskSpace or clearWriteFaults.
bool faultFired();

}  // namespace testing_hooks

namespace faultpoints {

// What an operation may do: `code` 0 lets it run as asked; otherwise it does `allowedBytes` of its work
// (writes only) and then answers `code`.
struct Verdict {
  int code = 0;
  uint64_t allowedBytes = 0;
};

bool active();
bool reservationsUnsupported();
bool commitsEveryWrite();
// `fd` names the file; `size` is its size now. Each call counts one operation.
Verdict beforeWrite(int fd, uint64_t size, uint64_t offset, uint64_t count);
Verdict beforeCommit();
Verdict beforeTruncate(int fd, uint64_t size, uint64_t length);
Verdict beforeReserve(int fd, uint64_t size, uint64_t offset, uint64_t length);
// After a write or reservation that ran (wholly or in part): the file now takes room up to `end`.
void grew(int fd, uint64_t end);

}  // namespace faultpoints

}  // namespace platform
