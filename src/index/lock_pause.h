// A short pause after a lock attempt that another program refused.
//
// Writers retry a refused lock up to 1000 more times. Under DOS every attempt itself took time (the
// sharing service retried and waited before answering); a lock call here answers in about a microsecond,
// so a burst of retries would give up long before another program finishes an index update that commits
// its pages to disk. Pausing after each refused attempt makes the retries span up to about a second.
#pragma once

namespace dbf {

constexpr int kLockPauseMicroseconds = 1000;

void pauseAfterRefusedLock();

}  // namespace dbf
