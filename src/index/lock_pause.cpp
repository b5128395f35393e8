/*
 * Blocks only the calling thread between lock attempts.
 */
#include "index/lock_pause.h"

#include <chrono>
#include <thread>

namespace dbf {

// The constant is a minimum; sleep_for may overrun.
void pauseAfterRefusedLock() { std::this_thread::sleep_for(std::chrono::microseconds(kLockPauseMicroseconds)); }

}  // namespace dbf
