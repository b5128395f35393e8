// Replacing files whole (see file_replace.h): rename(2), link(2) and fsync of the folder.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"

namespace platform {

std::string folderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a.dbf" the part before the slash is empty, so the root is named explicitly.
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

int replaceFile(const std::string& from, const std::string& to) {
  // Both names must be on one file system, since rename does not copy across.
  if (::rename(from.c_str(), to.c_str()) != 0) return dosResultFromErrno(errno, kDosAccessDenied);
  return kDosOk;
}

int linkFile(const std::string& from, const std::string& to) {
  // Unlike rename, link never replaces an existing target, so that case gets its own result.
  if (::link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? 80 : dosResultFromErrno(errno, kDosAccessDenied);
  return kDosOk;
}

int syncFolder(const std::string& file) {
  // Syncing the folder commits its entries, not the contents of the files in it.
  int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dosResultFromErrno(errno, kDosPathNotFound);
  int rc = ::fsync(fd) == 0 ? kDosOk : 2;
  ::close(fd);
  return rc;
}

namespace testing_hooks {
void stopPoint(const char* step) {
  const char* wanted = std::getenv("DBFTOOL_TEST_STOP_AT");
  // SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs.
  if (wanted != nullptr && std::strcmp(wanted, step) == 0) ::kill(::getpid(), SIGKILL);
}
}  // namespace testing_hooks

}  // namespace platform
