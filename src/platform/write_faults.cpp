// Write faults on demand (see write_faults.h). The budget keeps, per file (device and inode), the room
// the file is known to take; a file first seen takes what its size says.
#include "platform/write_faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/dos_file.h"

namespace platform {

namespace {

struct FaultState {
  bool active = false;
  unsigned kinds = 0;
  int64_t failAt = 0;  // 0: no counted fault
  bool onward = false;
  int64_t seen = 0;
  bool fired = false;
  bool limited = false;
  int64_t remaining = 0;  // room files may still take
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> room;
};

bool gReservationsUnsupported = false;
bool gCommitEveryWrite = false;

FaultState& state() {
  static auto* s = new FaultState;  // never destroyed: files may be written during static destruction
  return *s;
}

std::pair<uint64_t, uint64_t> fileId(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {0, 0};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

uint64_t& roomOf(int fd, uint64_t size) {
  uint64_t& room = state().room[fileId(fd)];
  room = std::max(room, size);
  return room;
}

// Counts an operation of `kind`; true when it is the one (or one of those) to fail.
bool countedFault(unsigned kind) {
  FaultState& s = state();
  if ((s.kinds & kind) == 0) return false;
  ++s.seen;
  if (s.failAt <= 0) return false;
  bool fails = s.seen == s.failAt || (s.onward && s.seen > s.failAt);
  if (fails) s.fired = true;
  return fails;
}

// The bytes of [offset, offset + count) that still fit the budget, or count when all of it fits.
uint64_t fittingBytes(int fd, uint64_t size, uint64_t offset, uint64_t count, bool& fits) {
  FaultState& s = state();
  fits = true;
  if (!s.limited) return count;
  uint64_t room = roomOf(fd, size);
  uint64_t end = offset + count;
  if (end <= room || static_cast<int64_t>(end - room) <= s.remaining) return count;
  fits = false;
  s.fired = true;
  uint64_t limit = room + static_cast<uint64_t>(std::max<int64_t>(s.remaining, 0));
  return limit > offset ? limit - offset : 0;
}

void reset(FaultState& s) {
  s.active = false;
  s.kinds = 0;
  s.failAt = 0;
  s.onward = false;
  s.seen = 0;
  s.fired = false;
  s.limited = false;
  s.remaining = 0;
  s.room.clear();
}

}  // namespace

namespace testing_hooks {

void failOperation(int64_t k, bool onward, unsigned kinds) {
  FaultState& s = state();
  reset(s);
  s.active = true;
  s.kinds = kinds;
  s.failAt = k;
  s.onward = onward;
}

void limitDiskSpace(int64_t bytes) {
  FaultState& s = state();
  reset(s);
  s.active = true;
  s.kinds = kFaultAnyOperation;
  s.limited = true;
  s.remaining = bytes;
}

void clearWriteFaults() { reset(state()); }

void setReservationsUnsupported(bool unsupported) { gReservationsUnsupported = unsupported; }

void setCommitEveryWrite(bool on) { gCommitEveryWrite = on; }

int64_t operationsSeen() { return state().seen; }

bool faultFired() { return state().fired; }

}  // namespace testing_hooks

namespace faultpoints {

using namespace testing_hooks;

bool active() { return state().active; }

bool reservationsUnsupported() { return gReservationsUnsupported; }

bool commitsEveryWrite() { return gCommitEveryWrite; }

Verdict beforeWrite(int fd, uint64_t size, uint64_t offset, uint64_t count) {
  if (countedFault(kFaultWrite)) return {kDosWriteFault, count / 2};
  bool fits = true;
  uint64_t allowed = fittingBytes(fd, size, offset, count, fits);
  if (!fits) return {kDosWriteFault, allowed};
  return {};
}

Verdict beforeCommit() {
  if (countedFault(kFaultCommit)) return {2, 0};
  return {};
}

Verdict beforeTruncate(int fd, uint64_t size, uint64_t length) {
  if (countedFault(kFaultTruncate)) return {kDosWriteFault, 0};
  FaultState& s = state();
  if (s.limited) {
    uint64_t& room = roomOf(fd, size);
    if (length < room) {
      s.remaining += static_cast<int64_t>(room - length);
      room = length;
    }
  }
  return {};
}

Verdict beforeReserve(int fd, uint64_t size, uint64_t offset, uint64_t length) {
  if (countedFault(kFaultReserve)) return {kDosWriteFault, 0};
  bool fits = true;
  fittingBytes(fd, size, offset, length, fits);
  if (!fits) return {kDosWriteFault, 0};
  return {};
}

void grew(int fd, uint64_t end) {
  FaultState& s = state();
  if (!s.limited) return;
  uint64_t& room = roomOf(fd, 0);
  if (end > room) {
    s.remaining -= static_cast<int64_t>(end - room);
    room = end;
  }
}

}  // namespace faultpoints

}  // namespace platform
