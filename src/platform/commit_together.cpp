// Committing several files at once (see commit_together.h). The caller's thread commits the first file
// while workers commit the others; the caller returns when all are through. Workers are made as they
// are first needed (one fewer than the most files committed together, at most kMaxWorkers) and wait on
// a condition variable between updates. A worker that cannot be made leaves its commits to the caller's
// thread, one after another, as they were always made.
#include "platform/commit_together.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/write_faults.h"

namespace platform {

namespace {

constexpr int kMaxWorkers = 8;

int syncData(int fd) {
  int rc;
  do {
    rc = ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  // The data and what it takes to read it back (the size): the times of last change need no commit.
  return rc == 0 ? kDosOk : 2;
}

class SyncWorkers {
 public:
  // Commits every descriptor; each one's result lands in `results` (same order).
  void run(const std::vector<int>& fds, std::vector<int>& results) {
    std::lock_guard<std::mutex> oneCallerAtATime(callers_);
    results.assign(fds.size(), kNotCommitted);
    if (fds.empty()) return;
    size_t helped = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      addWorkers(static_cast<int>(fds.size()) - 1);
      for (size_t i = 1; i < fds.size() && static_cast<int>(helped) < workers_; ++i, ++helped)
        jobs_.push_back({fds[i], &results[i]});
      pending_ = static_cast<int>(helped);
    }
    if (helped > 0) work_.notify_all();
    results[0] = syncData(fds[0]);
    for (size_t i = 1 + helped; i < fds.size(); ++i) results[i] = syncData(fds[i]);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  struct Job {
    int fd;
    int* result;
  };

  // Called with mutex_ held.
  void addWorkers(int wanted) {
    if (wanted > kMaxWorkers) wanted = kMaxWorkers;
    while (workers_ < wanted) {
      // Workers take no signals: the program's handlers run on its own thread.
      sigset_t all, old;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &old);
      bool made = true;
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        made = false;
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      if (!made) return;
      ++workers_;
    }
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !jobs_.empty(); });
      Job job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      int result = syncData(job.fd);
      lock.lock();
      *job.result = result;
      if (--pending_ == 0) finished_.notify_all();
    }
  }

  std::mutex callers_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable finished_;
  std::deque<Job> jobs_;
  int pending_ = 0;
  int workers_ = 0;
};

SyncWorkers& workers() {
  static auto* w = new SyncWorkers;  // never destroyed: its threads outlive static destruction
  return *w;
}

}  // namespace

std::vector<int> commitTogether(const std::vector<DosFile*>& files) {
  std::vector<int> results(files.size(), kNotCommitted);
  std::vector<int> fds;
  std::vector<size_t> slots;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->isOpen()) {
      results[i] = kDosFileNotOpen;
      break;
    }
    if (faultpoints::active() && faultpoints::beforeCommit().code != kDosOk) {
      results[i] = 2;
      break;
    }
    fds.push_back(files[i]->handle());
    slots.push_back(i);
  }
  std::vector<int> synced;
  workers().run(fds, synced);
  for (size_t k = 0; k < slots.size(); ++k) results[slots[k]] = synced[k];
  return results;
}

}  // namespace platform
