// DataFile: the root of every object that owns a disk file (tables, indexes, memo files, the spill file).
//
// It wraps one open handle and gives its descendants block transfers at an absolute position (in units
// of `unitSize` bytes: 1 for tables and indexes, 512 for memo files), size, erase, rename, truncate, a
// flush that commits the file, and one lockable byte region per file. Every failure goes through the
// virtual error(code, info) with a fixed info number for the operation (1101..1112); the default raises
// a run-time error naming the file. Lock operations report nothing: they return the DOS result.
//
// Read-only files: a file opened for writing that the system refuses to open so (no permission, a
// read-only file system) is opened for reading instead, and `readOnly` is set; so is a file opened with
// read access only. Block writes, appends and truncation of a read-only file report (5, info) without
// touching the file.
//
// Every live DataFile is in a process-wide registry; the data-file exit hook releases any region still
// locked when the program ends. Objects are owned by whoever created them; the destructor closes the file
// (reporting nothing) and leaves the registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file.h"

namespace dbf {

enum DataFileInfo : int {
  kInfoRead = 1101,
  kInfoWrite = 1102,
  kInfoClose = 1103,
  kInfoErase = 1104,
  kInfoFileSize = 1105,
  kInfoRename = 1106,
  kInfoOpen = 1107,
  kInfoCreate = 1108,
  kInfoTruncate = 1109,
  kInfoFlush = 1111,
  kInfoWriteAtEnd = 1112,
};

enum FlushMode : uint8_t {
  kFlushNever = 0,
  kFlushAfterEveryWrite = 1,
  kFlushAfterAppend = 2,
  kFlushAfterUnlock = 3,
};

class DataFile {
 public:
  DataFile(const std::string& name, uint8_t openMode);
  virtual ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Reports a failure; the default raises a RuntimeError naming this file (and `errorDetail` when set).
  virtual void error(int code, int info);

  virtual void writeAtEnd(const void* buffer, int64_t count, int64_t back);
  virtual void assign(const std::string& name);
  virtual void close();
  virtual void erase();
  virtual int64_t fileSize();
  virtual void flush();
  virtual int lockFile();
  virtual int lock(int64_t offset, int64_t length);
  virtual void readBlock(int64_t offset, void* buffer, int64_t count);
  virtual void rename(const std::string& newName);
  virtual void openFile(int unitSize);
  virtual void createFile(int unitSize);
  // Creates the file only when no file has its name: false (and nothing reported) when one has.
  bool createNewFile(int unitSize);
  virtual void setFlushMode(uint8_t mode) { flushMode = mode; }
  virtual void truncate(int64_t offset);
  virtual int unlock();
  virtual void writeBlock(int64_t offset, const void* buffer, int64_t count);

  bool isOpen() const { return file_.isOpen(); }

  // Reports a damaged file: `detail` says what is wrong (it becomes the error's second line).
  void reportDamage(int code, int info, const std::string& detail);

  // Fields, named as the rest of the engine reads them.
  int lastError = 0;
  bool exists = false;
  std::string fileName;
  int64_t position = 0;  // just after the last transfer, in units
  int unitSize = 0;
  bool shared = false;
  uint8_t openMode = 0;
  bool readOnly = false;  // the open handle may not write (set by openFile and createFile)
  uint8_t flushMode = kFlushNever;
  int64_t transferred = 0;  // units moved by the last block transfer
  bool locked = false;
  int64_t lockOffset = 0;
  int64_t lockLength = 0;
  std::string errorDetail;  // what was wrong, for the next error report

  // Process-wide state of the data-file layer.
  static bool lockingEnabled();     // record locking with retries is in force
  static const std::vector<DataFile*>& openFiles();
  // Start-up: creates the registry and installs the exit hook that releases locks still held.
  static void initLayer();

 protected:
  platform::DosFile file_;

 private:
  void closeBase();  // the base close, used by the destructor and never reporting through a descendant
  void probeSharing();
  int64_t unitBytes() const { return unitSize > 0 ? unitSize : 1; }
  // Reports (5, info) for a write to a read-only file; true when the write may go ahead.
  bool mayWrite(int info);
};

namespace testing_hooks {
// Makes the lock service answer 1 (no sharing on this file system) for files opened afterwards, or
// restores it (tests).
void setLocksUnsupported(bool unsupported);
// Makes opens for writing of the file named exactly `fileName` fail with access denied, as for a file
// the user may not write (tests run as root, whom permissions do not stop); an empty name lifts every
// such refusal.
void refuseWriteAccess(const std::string& fileName);
}  // namespace testing_hooks

}  // namespace dbf
