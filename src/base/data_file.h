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
// Failed updates (data_file_undo.cpp): an update that changes several places of a file keeps an undo
// record while it runs (beginUndo .. endUndo, or an UndoScope): every block write first keeps the bytes
// it is about to overwrite, the first time each byte is written, and the file's size before the update.
// When a later write of the same update fails, undoWrites puts those bytes back and cuts the file to
// its old size, while the lock that covers the update is still held, so no other program's change is
// undone. Undoing uses the raw file calls only and reports nothing: it runs while a failure unwinds.
// Room first: reserveRoom sets disk space aside for bytes an update will write past the end of the
// file, without changing its size, so a full disk is found before the first byte changes.
//
// Every live DataFile is in a process-wide registry; the data-file exit hook releases any region still
// locked when the program ends. Objects are owned by whoever created them; the destructor closes the file
// (reporting nothing) and leaves the registry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
  // Commits the files' writes side by side (platform/commit_together.h), each failure reported as flush
  // reports it, in the files' order; false when one failed (the files after it are not committed).
  static bool flushTogether(const std::vector<DataFile*>& files);
  // Commits the file's writes without reporting anything (for a failure unwinding); true when it held.
  bool commitQuietly() { return !file_.isOpen() || file_.commit() == 0; }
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

  // --- Room and undo (data_file_undo.cpp) ---
  // Sets disk room aside for the bytes [byteOffset, byteOffset + bytes) without changing the file's
  // size; a full disk is reported as (101, info) and answers false. A file system that cannot set room
  // aside answers true (its writes find out).
  bool reserveRoom(int64_t byteOffset, int64_t bytes, int info);
  // Starts keeping an undo record (nested calls share the outermost one); endUndo stops at the outermost.
  void beginUndo();
  void endUndo();
  bool keepsUndo() const { return undoDepth_ > 0; }
  // Before the first write of an update, a caller that knows spares the record a question to the file
  // system: the file's size in bytes, or that every write of the update lies inside the file as it is
  // (nothing will be cut back then).
  void setUndoSize(int64_t bytes);
  void undoInsideFile();
  // Puts back every byte kept since the undo record started and cuts the file to its size then, through
  // the raw file calls; reports nothing. The record starts afresh. True when all of it went back.
  bool undoWrites();
  // What an undo record kept: taken out of the object, to put the file back later (restoreImage) under a
  // fresh lock, once the rest of an update has failed.
  struct UndoImage {
    struct Range {
      int64_t offset;  // in the file
      size_t at;       // of its bytes in `bytes`
      size_t length;
    };
    int64_t sizeBefore = -1;  // -1: nothing was written
    int64_t sizeAfter = -1;   // the size when the image was taken
    std::vector<Range> ranges;
    std::vector<uint8_t> bytes;  // the bytes before, of every range
    void clear() {  // keeps the room, so an update allocates nothing once warm
      sizeBefore = sizeAfter = -1;
      ranges.clear();
      bytes.clear();
    }
  };
  UndoImage takeUndoImage();
  // Writes an image's bytes back and, when the file still has the size it had when the image was taken,
  // cuts it to its old size (raw calls, nothing reported); true when all of it went back.
  bool restoreImage(const UndoImage& image);

  // The last update of this object (a record write or append, an index update, a memo save) failed: the
  // failure was reported, and what it had written was taken back.
  bool writeFailed = false;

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

  // The bytes the file holds at [byteOffset, byteOffset + count) now, for the undo record (a descendant
  // that holds them in memory answers from there); answers a DOS result.
  virtual int readBeforeImage(int64_t byteOffset, uint8_t* buffer, size_t count);
  // Called after undoWrites or restoreImage put bytes back: copies of the file's contents are stale.
  virtual void afterUndo() {}

 private:
  void closeBase();  // the base close, used by the destructor and never reporting through a descendant
  void probeSharing();
  int64_t unitBytes() const { return unitSize > 0 ? unitSize : 1; }
  // Reports (5, info) for a write to a read-only file; true when the write may go ahead.
  bool mayWrite(int info);
  // Keeps, in the undo record, the bytes of [byteOffset, byteOffset + count) not kept yet; false (and the
  // write must not go ahead) when they could not be read.
  bool keepBeforeImage(int64_t byteOffset, int64_t count);
  // Writes `count` units at unit `offset` after keeping what they cover; a failure is reported as
  // (code, info) and answers false.
  bool writeUnits(int64_t offset, const void* buffer, int64_t count, int info);
  bool keepRange(int64_t from, int64_t to);
  bool putBack(const UndoImage& image, bool cutAlways);

  int undoDepth_ = 0;
  UndoImage undo_;
};

// An undo record for the lifetime of a scope: unless committed, what the file's writes changed in it is
// put back when the scope ends (a failure unwinding, or one answered by an error() that returned).
class UndoScope {
 public:
  explicit UndoScope(DataFile& file) : file_(file) { file_.beginUndo(); }
  ~UndoScope() {
    if (!committed_) file_.undoWrites();
    file_.endUndo();
  }
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;
  void commit() { committed_ = true; }

 private:
  DataFile& file_;
  bool committed_ = false;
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
