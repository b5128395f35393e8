#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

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

DosFile::~DosFile() { close(); }

DosFile::DosFile(DosFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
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

int DosFile::create(const std::string& path, uint8_t openMode) {
  close();
  int flags = (accessFlags(openMode) == O_RDONLY ? O_RDWR : accessFlags(openMode)) | O_CREAT | O_TRUNC | O_CLOEXEC;
  int fd = ::open(resolveCaseBlind(path).c_str(), flags, 0666);
  if (fd < 0) return dosResultFromErrno(errno, kDosAccessDenied);
  fd_ = fd;
  return kDosOk;
}

int DosFile::close() {
  if (fd_ < 0) return kDosOk;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? kDosOk : dosResultFromErrno(errno, kDosInvalidHandle);
}

int DosFile::readAt(uint64_t offset, void* buffer, size_t count, size_t& transferred) {
  transferred = 0;
  if (fd_ < 0) return kDosFileNotOpen;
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
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return dosResultFromErrno(errno, kDosWriteFault);
  return kDosOk;
}

int DosFile::commit() {
  if (fd_ < 0) return kDosFileNotOpen;
  return ::fsync(fd_) == 0 ? kDosOk : 2;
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
