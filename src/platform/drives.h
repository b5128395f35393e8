// Drives and directories, as the DOS services report them: the current drive (0 is A), selecting a
// drive (which answers the number of logical drives), the current directory and changing it.
//
// Linux has no drive letters: the system's service reports 0 logical drives, drive 0 as current, and
// selecting a drive changes nothing. Directories are real ("/" separated, as absolute paths). Tests
// replace the whole service to act out a machine with drives.
#pragma once

#include <string>

namespace platform {

class DriveService {
 public:
  virtual ~DriveService() = default;
  virtual int currentDrive() = 0;
  // Makes `drive` current when it exists and answers the number of logical drives.
  virtual int selectDrive(int drive) = 0;
  // The current directory of the current drive, as an absolute path.
  virtual std::string currentDirectory() = 0;
  // Answers a DOS result: 0, or 3 when the path is not found.
  virtual int changeDirectory(const std::string& path) = 0;
};

DriveService& drives();

// Replaces the service (tests); nullptr puts the system's back.
void setDriveServiceForTesting(DriveService* service);

}  // namespace platform
