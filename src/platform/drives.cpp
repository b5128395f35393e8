/*
 * Serves drive and directory requests from the process's own working directory, turning a failed
 * change into a DOS result. One shared object answers unless a replacement is set.
 */
#include "platform/drives.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos_file.h"

namespace platform {

namespace {

class SystemDrives : public DriveService {
 public:
  int currentDrive() override { return 0; }
  int selectDrive(int) override { return 0; }

  std::string currentDirectory() override {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      // Sizes double from 4096; a failure at 2 MiB, the first size past the limit, gives ".".
      if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
      buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
  }

  int changeDirectory(const std::string& path) override {
    if (path.empty()) return kDosPathNotFound;
    if (chdir(resolveCaseBlind(path).c_str()) == 0) return kDosOk;
    if (errno == ENOENT || errno == ENOTDIR) return kDosPathNotFound;
    return dosResultFromErrno(errno, kDosPathNotFound);
  }
};

// Not owned: whoever sets it must keep the object alive while it is in use.
DriveService* gReplacement = nullptr;

}  // namespace

DriveService& drives() {
  static SystemDrives system;
  return gReplacement != nullptr ? *gReplacement : system;
}

void setDriveServiceForTesting(DriveService* service) { gReplacement = service; }

}  // namespace platform
