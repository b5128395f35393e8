#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/write_faults.h"

namespace platform {

int dosResultFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case EEXIST: return kDosFileExists;
    case EAGAIN: return kDosLockViolation;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP: return kDosInvalidFunction;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDosWriteFault;
    default: return fallback;
  }
}

// --- Mapped reads -------------------------------------------------------------------------------------
// A copy from the mapping runs with tMappedCopy pointing at its jump buffer; a bus error (the file was cut
// under the mapping) then returns to the copy's caller instead of killing the process. Any other bus error
// goes to the handler that was installed before ours. The handler runs with SA_NODEFER, so jumping out
// leaves the signal mask as it was and the copy needs no mask-saving system call.
namespace {

// volatile, and fenced around the copy: the compiler must not drop or move the stores around memcpy.
thread_local sigjmp_buf* volatile tMappedCopy = nullptr;
struct sigaction gPreviousBusAction {};

void onBusError(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = tMappedCopy) {
    tMappedCopy = nullptr;
    siglongjmp(*jump, 1);
  }
  const struct sigaction& previous = gPreviousBusAction;
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  } else {
    // Not ours: back to the default action, which the faulting access meets again on return.
    signal(SIGBUS, SIG_DFL);
  }
}

void installBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPreviousBusAction);
  });
}

// False when the source faulted.
bool copyFromMapping(void* to, const void* from, size_t count) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) return false;
  tMappedCopy = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tMappedCopy = nullptr;
  return true;
}

// The mapping serves only hot 64 KiB windows of the file: a window is promoted after kPromotionReads
// reads in a round, and at most kMaxHotWindows are hot at once. A page fault maps up to 64 KiB of cached
// pages around the page touched, so touching only hot windows bounds the mapping's resident share near
// kMaxHotWindows * 128 KiB (4 MiB) however large the file, while pages read once (an index's leaves) keep
// going through pread and never enter the resident set. At the end of each round the windows read most
// are chosen afresh; a window that leaves has its pages dropped from the mapping (the file's cached pages
// stay, only this process's view of them goes).
constexpr int kWindowShift = 16;
constexpr size_t kMaxWindows = size_t{1} << 20;  // files beyond 64 GiB read the rest with pread
constexpr uint16_t kPromotionReads = 8;
constexpr unsigned kMaxHotWindows = 32;
constexpr size_t kMinimumMapping = size_t{1} << 20;

}  // namespace

DosFile::~DosFile() { close(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mappedReads_(other.mappedReads_),
      map_(std::exchange(other.map_, nullptr)),
      mapCapacity_(std::exchange(other.mapCapacity_, 0)),
      knownSize_(std::exchange(other.knownSize_, 0)),
      windows_(std::move(other.windows_)),
      hotList_(std::move(other.hotList_)),
      roundReads_(std::exchange(other.roundReads_, 0)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    mappedReads_ = other.mappedReads_;
    map_ = std::exchange(other.map_, nullptr);
    mapCapacity_ = std::exchange(other.mapCapacity_, 0);
    knownSize_ = std::exchange(other.knownSize_, 0);
    windows_ = std::move(other.windows_);
    hotList_ = std::move(other.hotList_);
    roundReads_ = std::exchange(other.roundReads_, 0);
  }
  return *this;
}

void DosFile::setMappedReads(bool on) {
  if (on) installBusHandler();
  if (!on) dropMapping();
  mappedReads_ = on;
}

void DosFile::unmap() {
  if (map_ != nullptr) munmap(map_, mapCapacity_);
  map_ = nullptr;
  mapCapacity_ = 0;
  knownSize_ = 0;
}

void DosFile::dropMapping() {
  unmap();
  windows_.clear();
  hotList_.clear();
  roundReads_ = 0;
}

// True when the window of [offset, offset + count) is hot: it was read often and a slot was free.
bool DosFile::hotWindow(uint64_t offset, size_t count) {
  uint64_t window = offset >> kWindowShift;
  if (window != (offset + count - 1) >> kWindowShift || window >= kMaxWindows) return false;
  if (window >= windows_.size()) windows_.resize(static_cast<size_t>(window) + 1);
  Window& w = windows_[static_cast<size_t>(window)];
  if (w.reads < UINT16_MAX) ++w.reads;
  bool hot = w.hot;
  if (!hot && w.reads >= kPromotionReads && hotList_.size() < kMaxHotWindows) {
    w.hot = hot = true;
    hotList_.push_back(static_cast<uint32_t>(window));
  }
  if (++roundReads_ >= kMappedRoundReads) chooseHotWindows();
  return hot;
}

// The kMaxHotWindows windows read most in the round just ended (and at least kPromotionReads times) are
// hot in the next; a hot window wins a tie, so equal windows do not take turns.
void DosFile::chooseHotWindows() {
  roundReads_ = 0;
  std::vector<uint32_t> ranked;
  for (size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].reads >= kPromotionReads) ranked.push_back(static_cast<uint32_t>(i));
  }
  auto rank = [this](uint32_t w) { return 2 * uint32_t{windows_[w].reads} + (windows_[w].hot ? 1 : 0); };
  if (ranked.size() > kMaxHotWindows) {
    std::nth_element(ranked.begin(), ranked.begin() + kMaxHotWindows, ranked.end(),
                     [&](uint32_t a, uint32_t b) { return rank(a) > rank(b); });
    ranked.resize(kMaxHotWindows);
  }
  for (uint32_t w : hotList_) windows_[w].hot = false;
  for (uint32_t w : ranked) windows_[w].hot = true;
  for (uint32_t w : hotList_) {
    if (!windows_[w].hot) demote(w);
  }
  hotList_ = std::move(ranked);
  for (Window& w : windows_) w.reads = 0;
}

void DosFile::demote(uint32_t window) {
  uint64_t start = uint64_t{window} << kWindowShift;
  if (map_ == nullptr || start >= mapCapacity_) return;
  size_t length = std::min<uint64_t>(uint64_t{1} << kWindowShift, mapCapacity_ - start);
  madvise(map_ + start, length, MADV_DONTNEED);
}

bool DosFile::readsMapped(uint64_t offset) const {
  uint64_t window = offset >> kWindowShift;
  return mappedReads_ && window < windows_.size() && windows_[static_cast<size_t>(window)].hot;
}

// True when the whole read was served from the mapping; false sends it to pread.
bool DosFile::readMapped(uint64_t offset, void* buffer, size_t count) {
  uint64_t end = offset + count;
  if (end < offset || !hotWindow(offset, count)) return false;
  if (end > knownSize_) {  // the file may have grown since we last looked
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    knownSize_ = static_cast<uint64_t>(st.st_size);
    if (end > knownSize_) return false;  // a read at the end: pread reports the short count
  }
  if (knownSize_ > mapCapacity_) {
    if (knownSize_ > SIZE_MAX / 4) return false;
    size_t capacity = std::max(static_cast<size_t>(knownSize_) * 2, kMinimumMapping);
    uint64_t size = knownSize_;
    unmap();
    void* mapping = mmap(nullptr, capacity, PROT_READ, MAP_SHARED, fd_, 0);
    if (mapping == MAP_FAILED) {  // a file or handle that cannot be mapped: read it the ordinary way
      dropMapping();
      mappedReads_ = false;
      return false;
    }
    map_ = static_cast<char*>(mapping);
    mapCapacity_ = capacity;
    knownSize_ = size;
  }
  if (!copyFromMapping(buffer, map_ + offset, count)) {
    unmap();  // the file was cut under the mapping; the next read past the new end maps again
    return false;
  }
  return true;
}

static int accessFlags(uint8_t openMode) {
  switch (openMode & 7) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
  }
}

int DosFile::open(const std::string& path, uint8_t openMode) {
  close();
  int fd = ::open(resolveCaseBlind(path).c_str(), accessFlags(openMode) | O_CLOEXEC);
  if (fd < 0) return dosResultFromErrno(errno, kDosFileNotFound);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  fd_ = fd;
  return kDosOk;
}

int DosFile::create(const std::string& path, uint8_t openMode) { return createWith(path, openMode, O_TRUNC); }

// O_EXCL makes it one atomic step, so two programs picking the same new name cannot both think they made
// the file.
int DosFile::createNew(const std::string& path, uint8_t openMode) { return createWith(path, openMode, O_EXCL); }

int DosFile::createWith(const std::string& path, uint8_t openMode, int createFlags) {
  close();
  int flags = (accessFlags(openMode) == O_RDONLY ? O_RDWR : accessFlags(openMode)) | O_CREAT | createFlags | O_CLOEXEC;
  // Created under exactly the name given: a file whose name differs only in case is another file. A new
  // file must not take a name that some file already has in any case, though.
  if ((createFlags & O_EXCL) != 0 && resolveCaseBlind(path) != path) return kDosFileExists;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return dosResultFromErrno(errno, kDosAccessDenied);
  fd_ = fd;
  return kDosOk;
}

int DosFile::close() {
  dropMapping();
  if (fd_ < 0) return kDosOk;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? kDosOk : dosResultFromErrno(errno, kDosInvalidHandle);
}

int DosFile::readAt(uint64_t offset, void* buffer, size_t count, size_t& transferred) {
  transferred = 0;
  if (fd_ < 0) return kDosFileNotOpen;
  if (mappedReads_ && count > 0 && readMapped(offset, buffer, count)) {
    transferred = count;
    return kDosOk;
  }
  auto* out = static_cast<char*>(buffer);
  while (transferred < count) {
    ssize_t n = ::pread(fd_, out + transferred, count - transferred, static_cast<off_t>(offset + transferred));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosResultFromErrno(errno, kDosReadFault);
    }
    if (n == 0) break;
    transferred += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosFile::writeAt(uint64_t offset, const void* buffer, size_t count, size_t& transferred) {
  transferred = 0;
  if (fd_ < 0) return kDosFileNotOpen;
  const auto* in = static_cast<const char*>(buffer);
  if (faultpoints::active()) {
    uint64_t bytes = 0;
    size(bytes);
    faultpoints::Verdict verdict = faultpoints::beforeWrite(fd_, bytes, offset, count);
    if (verdict.code != kDosOk) {
      size_t part = 0;
      if (verdict.allowedBytes > 0) writeAtUnchecked(offset, in, static_cast<size_t>(verdict.allowedBytes), part);
      transferred = part;
      if (part > 0) faultpoints::grew(fd_, offset + part);
      return verdict.code;
    }
    int result = writeAtUnchecked(offset, in, count, transferred);
    if (transferred > 0) faultpoints::grew(fd_, offset + transferred);
    return result;
  }
  int result = writeAtUnchecked(offset, in, count, transferred);
  if (result == kDosOk && faultpoints::commitsEveryWrite()) ::fdatasync(fd_);
  return result;
}

int DosFile::writeAtUnchecked(uint64_t offset, const char* in, size_t count, size_t& transferred) {
  transferred = 0;
  while (transferred < count) {
    ssize_t n = ::pwrite(fd_, in + transferred, count - transferred, static_cast<off_t>(offset + transferred));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosResultFromErrno(errno, kDosWriteFault);
    }
    if (n == 0) return kDosWriteFault;
    transferred += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosFile::size(uint64_t& bytes) {
  bytes = 0;
  if (fd_ < 0) return kDosFileNotOpen;
  struct stat st;
  if (fstat(fd_, &st) != 0) return dosResultFromErrno(errno, kDosReadFault);
  bytes = static_cast<uint64_t>(st.st_size);
  return kDosOk;
}

int DosFile::truncate(uint64_t length) {
  if (fd_ < 0) return kDosFileNotOpen;
  if (faultpoints::active()) {
    uint64_t bytes = 0;
    size(bytes);
    if (int code = faultpoints::beforeTruncate(fd_, bytes, length).code; code != kDosOk) return code;
  }
  dropMapping();
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return dosResultFromErrno(errno, kDosWriteFault);
  return kDosOk;
}

int DosFile::commit() {
  if (fd_ < 0) return kDosFileNotOpen;
  if (faultpoints::active() && faultpoints::beforeCommit().code != kDosOk) return 2;
  // The data and what it takes to read it back (the size): the times of last change need no commit.
  return ::fdatasync(fd_) == 0 ? kDosOk : 2;
}

int DosFile::reserve(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return kDosFileNotOpen;
  if (length == 0 || faultpoints::reservationsUnsupported()) return kDosOk;
  if (faultpoints::active()) {
    uint64_t bytes = 0;
    size(bytes);
    if (int code = faultpoints::beforeReserve(fd_, bytes, offset, length).code; code != kDosOk) return code;
  }
  int rc;
  do {
    rc = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // A file system that cannot set room aside (or a file it cannot be done for) leaves it to the writes.
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL || errno == ENODEV || errno == ESPIPE) return kDosOk;
    return dosResultFromErrno(errno, kDosWriteFault);
  }
  if (faultpoints::active()) faultpoints::grew(fd_, offset + length);
  return kDosOk;
}

static int setLock(int fd, short type, uint64_t offset, uint64_t length) {
  if (fd < 0) return kDosInvalidHandle;
  if (length == 0) return kDosOk;  // an empty region excludes nobody
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kDosLockViolation;
    return kDosInvalidFunction;
  }
  return kDosOk;
}

int DosFile::lock(uint64_t offset, uint64_t length) { return setLock(fd_, F_WRLCK, offset, length); }

int DosFile::unlock(uint64_t offset, uint64_t length) { return setLock(fd_, F_UNLCK, offset, length); }

int DosFile::lockShared(uint64_t offset, uint64_t length) { return setLock(fd_, F_RDLCK, offset, length); }

int deleteFile(const std::string& path) {
  if (::unlink(resolveCaseBlind(path).c_str()) != 0) return dosResultFromErrno(errno, kDosAccessDenied);
  return kDosOk;
}

int renameFile(const std::string& from, const std::string& to) {
  std::string target = resolveCaseBlind(to);
  if (fileExists(target)) return kDosAccessDenied;  // DOS never renames over an existing file
  if (::rename(resolveCaseBlind(from).c_str(), target.c_str()) != 0)
    return dosResultFromErrno(errno, kDosAccessDenied);
  return kDosOk;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(resolveCaseBlind(path).c_str(), &st) == 0;
}

static std::string matchInDirectory(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (name.empty() || name == "." || name == ".." || ::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return exact;
  std::string found = exact;
  while (dirent* e = ::readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = dir.empty() ? e->d_name : (dir == "/" ? std::string("/") + e->d_name : dir + "/" + e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string resolveCaseBlind(const std::string& path) {
  if (path.empty()) return path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return path;  // the common case costs one stat
  std::string result = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    if (!part.empty()) result = matchInDirectory(result == "/" ? "/" : result, part);
    i = slash + 1;
  }
  return result.empty() ? path : result;
}

}  // namespace platform
