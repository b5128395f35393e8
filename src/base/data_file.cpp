// DataFile: block transfers at an absolute position, locks, and the registry of open data files.
//
// Sharing: every file opened in a sharing mode (open mode above 8) takes part in locking. At open a test
// lock of byte 0 tells whether the file system offers locks; where it answers 1 the file is treated as
// unshared, and every later lock answers 1. One region is held per object at a time: asking again for the
// same region succeeds without another lock call, asking for another answers 33.
#include "base/data_file.h"

#include <algorithm>

#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "platform/commit_together.h"

namespace dbf {

namespace {

// Never destroyed: data files held by other static objects (the paged lists' spill file) leave the
// registry during static destruction, after a destructible registry would already be gone.
std::vector<DataFile*>& registry() {
  static auto* files = new std::vector<DataFile*>;
  return *files;
}

bool gShareChecked = false;
bool gLockingEnabled = false;
bool gLocksUnsupported = false;  // test hook: the file system answers every lock with 1

// Test hook: files whose opens for writing are refused.
std::vector<std::string>& writeRefused() {
  static auto* names = new std::vector<std::string>;
  return *names;
}

int osOpen(platform::DosFile& file, const std::string& name, uint8_t openMode) {
  const auto& refused = writeRefused();
  if ((openMode & 7) != 0 && std::find(refused.begin(), refused.end(), name) != refused.end())
    return platform::kDosAccessDenied;
  return file.open(name, openMode);
}

// Sharing is taken as present from the first data file on; each file finds out at open whether the
// file system accepts locks for it.
bool shareCheck() {
  if (!gShareChecked) {
    gShareChecked = true;
    gLockingEnabled = true;
  }
  return true;
}

int osLock(platform::DosFile& file, int64_t offset, int64_t length) {
  if (gLocksUnsupported) return platform::kDosInvalidFunction;
  return file.lock(static_cast<uint64_t>(offset), static_cast<uint64_t>(length));
}

int osUnlock(platform::DosFile& file, int64_t offset, int64_t length) {
  if (gLocksUnsupported) return platform::kDosInvalidFunction;
  return file.unlock(static_cast<uint64_t>(offset), static_cast<uint64_t>(length));
}

}  // namespace

namespace testing_hooks {
void setLocksUnsupported(bool unsupported) { gLocksUnsupported = unsupported; }

void refuseWriteAccess(const std::string& fileName) {
  if (fileName.empty()) writeRefused().clear();
  else writeRefused().push_back(fileName);
}
}  // namespace testing_hooks

bool DataFile::lockingEnabled() { return gLockingEnabled; }

const std::vector<DataFile*>& DataFile::openFiles() { return registry(); }

void DataFile::initLayer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  installExitHook([] {
    for (DataFile* f : registry()) {
      if (f->locked) osUnlock(f->file_, f->lockOffset, f->lockLength);
    }
  });
}

DataFile::DataFile(const std::string& name, uint8_t mode) {
  openMode = mode;
  if (!shareCheck()) openMode &= 7;
  shared = openMode > 8;
  // The base assign: a descendant's replacement is not reachable from the constructor in C++, and none
  // of the engine's descendants replaces it.
  DataFile::assign(name);
  unitSize = 0;
  locked = false;
  flushMode = kFlushNever;
  registry().push_back(this);
}

DataFile::~DataFile() {
  try {
    closeBase();
  } catch (...) {
  }
  auto& files = registry();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

void DataFile::error(int code, int info) {
  std::string detail = std::move(errorDetail);
  errorDetail.clear();
  raiseRuntimeError(code, info, fileName, detail);
}

void DataFile::reportDamage(int code, int info, const std::string& detail) {
  errorDetail = detail;
  error(code, info);
  errorDetail.clear();
}

void DataFile::assign(const std::string& name) {
  // Names are kept whole: a Linux path may be longer than DOS allowed, and cutting it could name another file.
  fileName = name;
  exists = !fileName.empty() && platform::fileExists(fileName);
  position = 0;
}

// A file system without locks makes the file a private one.
void DataFile::probeSharing() {
  if (!shared || !file_.isOpen()) return;
  if (lock(0, 1) == 1) shared = false;
  else lastError = unlock();
}

void DataFile::openFile(int units) {
  constexpr uint8_t kAccessBits = 7;
  lastError = osOpen(file_, fileName, openMode);
  readOnly = (openMode & kAccessBits) == 0;
  if (lastError == platform::kDosAccessDenied && !readOnly) {
    // Not writable by this user, or on a read-only file system: read it at least.
    if (osOpen(file_, fileName, static_cast<uint8_t>(openMode & ~kAccessBits)) == 0) {
      lastError = 0;
      readOnly = true;
    }
  }
  if (lastError != 0) error(lastError, kInfoOpen);
  position = 0;
  unitSize = units;
  probeSharing();
}

void DataFile::createFile(int units) {
  readOnly = false;
  lastError = file_.create(fileName, openMode);
  if (lastError != 0) error(lastError, kInfoCreate);
  position = 0;
  unitSize = units;
  probeSharing();
}

bool DataFile::createNewFile(int units) {
  readOnly = false;
  lastError = file_.createNew(fileName, openMode);
  if (lastError == platform::kDosFileExists) return false;
  if (lastError != 0) error(lastError, kInfoCreate);
  position = 0;
  unitSize = units;
  probeSharing();
  return true;
}

void DataFile::closeBase() {
  if (!file_.isOpen()) return;
  if (locked) unlock();
  lastError = file_.close();
  if (lastError != 0) error(lastError, kInfoClose);
}

void DataFile::close() { closeBase(); }

void DataFile::erase() {
  if (shared) {
    lastError = 5;
    error(5, kInfoErase);
    return;
  }
  lastError = platform::deleteFile(fileName);
  if (lastError != 0) error(lastError, kInfoErase);
}

void DataFile::rename(const std::string& newName) {
  if (shared) {
    lastError = 5;
    error(5, kInfoRename);
    return;
  }
  lastError = platform::renameFile(fileName, newName);
  if (lastError != 0) {
    error(lastError, kInfoRename);
    return;
  }
  fileName = newName;
}

int64_t DataFile::fileSize() {
  uint64_t bytes = 0;
  lastError = file_.size(bytes);
  if (lastError != 0) {
    error(lastError, kInfoFileSize);
    return 0;
  }
  return static_cast<int64_t>(bytes) / unitBytes();
}

void DataFile::readBlock(int64_t offset, void* buffer, int64_t count) {
  if (offset == -1) offset = position;
  transferred = 0;
  if (offset < 0 || count < 0) {
    lastError = platform::kDosReadFault;
    error(lastError, kInfoRead);
    return;
  }
  size_t got = 0;
  lastError = file_.readAt(static_cast<uint64_t>(offset * unitBytes()), buffer,
                           static_cast<size_t>(count * unitBytes()), got);
  if (lastError != 0) {
    error(lastError, kInfoRead);
    return;
  }
  transferred = static_cast<int64_t>(got) / unitBytes();
  position = offset + count;
}

bool DataFile::mayWrite(int info) {
  if (!readOnly || !file_.isOpen()) return true;
  lastError = platform::kDosAccessDenied;
  error(lastError, info);
  return false;
}

void DataFile::writeBlock(int64_t offset, const void* buffer, int64_t count) {
  if (offset == -1) offset = position;
  transferred = 0;
  if (!mayWrite(kInfoWrite)) return;
  if (offset < 0 || count < 0) {
    lastError = platform::kDosWriteFault;
    error(lastError, kInfoWrite);
    return;
  }
  if (writeUnits(offset, buffer, count, kInfoWrite) && flushMode == kFlushAfterEveryWrite) flush();
}

bool DataFile::writeUnits(int64_t offset, const void* buffer, int64_t count, int info) {
  if (!keepBeforeImage(offset * unitBytes(), count * unitBytes())) {
    error(lastError, kInfoRead);
    return false;
  }
  size_t put = 0;
  lastError = file_.writeAt(static_cast<uint64_t>(offset * unitBytes()), buffer,
                            static_cast<size_t>(count * unitBytes()), put);
  if (lastError != 0) {
    error(lastError, info);
    return false;
  }
  transferred = static_cast<int64_t>(put) / unitBytes();
  position = offset + count;
  return true;
}

void DataFile::writeAtEnd(const void* buffer, int64_t count, int64_t back) {
  transferred = 0;
  if (!mayWrite(kInfoWriteAtEnd)) return;
  uint64_t bytes = 0;
  lastError = file_.size(bytes);
  if (lastError != 0) {
    error(lastError, kInfoWriteAtEnd);
    return;
  }
  int64_t offset = static_cast<int64_t>(bytes) / unitBytes() - back;
  if (offset < 0) offset = 0;
  if (writeUnits(offset, buffer, count, kInfoWriteAtEnd) &&
      (flushMode == kFlushAfterEveryWrite || flushMode == kFlushAfterAppend))
    flush();
}

void DataFile::truncate(int64_t offset) {
  if (shared) {
    lastError = 5;
    error(5, kInfoTruncate);
    return;
  }
  if (!mayWrite(kInfoTruncate)) return;
  if (offset == -1) offset = position;
  lastError = file_.truncate(static_cast<uint64_t>(offset * unitBytes()));
  if (lastError != 0) error(lastError, kInfoTruncate);
}

void DataFile::flush() {
  lastError = file_.commit();
  if (lastError != 0) {
    lastError = 2;
    error(lastError, kInfoFlush);
  }
}

bool DataFile::flushTogether(const std::vector<DataFile*>& files) {
  std::vector<platform::DosFile*> handles;
  handles.reserve(files.size());
  for (DataFile* file : files) handles.push_back(&file->file_);
  std::vector<int> results = platform::commitTogether(handles);
  for (size_t i = 0; i < files.size() && results[i] != platform::kNotCommitted; ++i) {
    files[i]->lastError = results[i];
    if (results[i] != 0) {
      files[i]->lastError = 2;
      files[i]->error(2, kInfoFlush);
      return false;
    }
  }
  return true;
}

int DataFile::lock(int64_t offset, int64_t length) {
  if (!shared) {
    lastError = 1;
    return 1;
  }
  if (locked) {
    lastError = (offset == lockOffset && length == lockLength) ? 0 : platform::kDosLockViolation;
    return lastError;
  }
  lockOffset = offset;
  lockLength = length;
  lastError = osLock(file_, offset, length);
  locked = lastError == 0;
  return lastError;
}

int DataFile::unlock() {
  if (!locked) return 0;
  int rc = osUnlock(file_, lockOffset, lockLength);
  locked = rc != 0;
  if (flushMode == kFlushAfterUnlock) flush();
  return rc;
}

int DataFile::lockFile() { return lock(0, fileSize() * unitBytes()); }

}  // namespace dbf
