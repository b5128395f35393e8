// Files the way the engine expects DOS to provide them: a handle opened with an open-mode byte, block
// transfers at an absolute byte position, truncation, commit, and byte-range locks that belong to the open
// handle (two handles on one file, even in one process, exclude each other, as under DOS SHARE).
//
// Every operation answers a DOS-style result code (0 success, 2 file not found, 5 access denied,
// 33 lock violation, 1 locks not supported, 100 read fault, 101 write fault / disk full, ...), never throws.
// Locks are Linux open-file-description locks (F_OFD_SETLK), so they are per handle and never block.
// Names are case-blind for existing files: where no file has exactly the name given, one whose name
// matches without regard to case is the one opened (or erased, or renamed). A file is created under
// exactly the name given.
//
// Reservations (reserve) set room aside on the disk for bytes past the end of the file without changing
// its size (fallocate with FALLOC_FL_KEEP_SIZE), so an update can find out that the disk is full before
// it changes a byte. Test hooks can make writes, commits, truncations and reservations fail
// (write_faults.h).
//
// Mapped reads (opt-in, setMappedReads): reads are copied from a shared read-only mapping of the file
// instead of a system call each. Shared file pages are the page cache itself, so another process's write
// is seen by the next read exactly as with pread. The mapping covers the file size last seen; a read
// reaching past it asks for the size again and widens the mapping (capacity doubles, so appends rarely
// remap). A file cut shorter by another handle under the mapping makes the copy fault (SIGBUS): the
// fault is caught, the mapping dropped and the read done with pread, which reports the short read.
// Only often-read 64 KiB windows of the file (at most 32 of them) are read through the mapping, the rest
// with pread, so the mapping adds at most about 4 MiB to the resident set however large the file. The
// choice is made again every kMappedRoundReads reads: the windows read most in the round stay or come in,
// the others leave the mapping's resident set (an index's busy pages move as it grows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum DosResult : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,  // the file system offers no locks
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosLockViolation = 33,
  kDosFileExists = 80,
  kDosReadFault = 100,
  kDosWriteFault = 101,
  kDosFileNotOpen = 103,
};

// Open-mode byte: access in bits 0-2 (0 read, 1 write, 2 read/write), sharing in bits 4-6.
constexpr uint8_t kOpenReadWriteDenyNone = 0x42;
constexpr uint8_t kOpenReadWriteCompat = 0x02;

// One open handle. Not copyable; moving transfers the handle. Closing releases its locks.
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  int open(const std::string& path, uint8_t openMode);    // existing file
  int create(const std::string& path, uint8_t openMode);  // created or cut to 0 bytes, exactly this name
  int createNew(const std::string& path, uint8_t openMode);  // created, or 80 when the name is taken (in any case)
  int close();
  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }

  // `transferred` receives the bytes actually moved; a read at the end is no error.
  int readAt(uint64_t offset, void* buffer, size_t count, size_t& transferred);
  int writeAt(uint64_t offset, const void* buffer, size_t count, size_t& transferred);
  int size(uint64_t& bytes);
  int truncate(uint64_t length);
  int commit();  // forces the data to disk: 0, or 2 when the commit failed
  // Makes the file system hold room for [offset, offset + length) without changing the file's size, so
  // a later write there cannot find the disk full: 0, or 101 when the disk is full. A file system that
  // cannot reserve answers 0 too (its writes find out).
  int reserve(uint64_t offset, uint64_t length);

  // Serve reads from a shared mapping of the file (see above); kept across open and close.
  void setMappedReads(bool on);
  static constexpr uint32_t kMappedRoundReads = 65536;
  // True when reads of the 64 KiB window holding `offset` are served from the mapping.
  bool readsMapped(uint64_t offset) const;

  // Exclusive lock of [offset, offset + length) for this handle; 33 when another handle holds part of it.
  int lock(uint64_t offset, uint64_t length);
  int unlock(uint64_t offset, uint64_t length);
  // Shared lock of the region: any number of handles may hold one together, and it keeps others from an
  // exclusive lock of it (and this handle's own exclusive lock of it replaces it, when no other holds it).
  int lockShared(uint64_t offset, uint64_t length);

 private:
  int createWith(const std::string& path, uint8_t openMode, int createFlags);
  int writeAtUnchecked(uint64_t offset, const char* in, size_t count, size_t& transferred);
  bool readMapped(uint64_t offset, void* buffer, size_t count);
  bool hotWindow(uint64_t offset, size_t count);
  void unmap();
  void dropMapping();

  int fd_ = -1;
  bool mappedReads_ = false;
  char* map_ = nullptr;        // the mapping, or null
  size_t mapCapacity_ = 0;     // bytes mapped (may reach past the end of the file)
  uint64_t knownSize_ = 0;     // file size last seen: reads below it come from the mapping
  struct Window {
    uint16_t reads = 0;  // in this round
    bool hot = false;
  };
  void chooseHotWindows();
  void demote(uint32_t window);
  std::vector<Window> windows_;     // per 64 KiB window of the file, up to the last one read
  std::vector<uint32_t> hotList_;   // the hot windows
  uint32_t roundReads_ = 0;
};

// DOS result code for an errno value.
int dosResultFromErrno(int err, int fallback);

int deleteFile(const std::string& path);
int renameFile(const std::string& from, const std::string& to);
bool fileExists(const std::string& path);

// The path of the existing file whose last component matches `path`'s without regard to case
// (an exact match wins); `path` itself when none does. Directory parts are resolved the same way.
std::string resolveCaseBlind(const std::string& path);

}  // namespace platform
