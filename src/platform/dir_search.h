// Directory search as DOS find-first / find-next gives it: the entries of one directory whose names match
// a DOS wildcard (without regard to case) and whose attributes pass the mask.
//
// DirectorySearch walks the directory one entry at a time and holds nothing but the open directory, so a
// directory of any size is searched in constant memory; findFiles collects the whole answer for callers
// that want a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum FileAttribute : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DirEntry {
  std::string name;
  uint8_t attributes = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since the epoch
};

// DOS wildcard match of one name: the pattern and the name are each split at their last dot into a base
// and an extension; '*' matches the rest of its part, '?' one character or the end of the part.
bool matchesWildcard(const std::string& pattern, const std::string& name);

// The entries of the directory part of `pattern` whose names match its last component. Directories are
// found only when the mask has kAttrDirectory; regular files always (as DOS treats archive and read-only
// files); hidden files (a leading dot) only with kAttrHidden; nothing else (FIFOs, devices, sockets and
// dangling links are no files to open). Links count as what they point to. "." and ".." are found as
// directories where they match, except at the root. A directory that cannot be read finds nothing.
//
// The object owns the open directory from construction to destruction; not copyable.
class DirectorySearch {
 public:
  // kNamesAndTypes leaves size, date and the read-only bit out (0): the kind of each entry is then taken
  // from the directory itself where the file system records it, which spares a status call per entry
  // (links, and file systems that record no kinds, are still asked).
  enum class Details : uint8_t { kAll, kNamesAndTypes };

  DirectorySearch(const std::string& pattern, uint8_t attributeMask, Details details = Details::kAll);
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The next matching entry; false when there is none left.
  bool next(DirEntry& entry);

 private:
  void* dir_ = nullptr;  // the DIR of <dirent.h>
  bool atRoot_ = false;
  Details details_ = Details::kAll;
  std::string mask_;
  uint8_t attributeMask_ = 0;
};

// Every entry DirectorySearch finds, in the order the system reports them.
std::vector<DirEntry> findFiles(const std::string& pattern, uint8_t attributeMask);

// True when some entry matches (the `exists` test of data files).
bool findAny(const std::string& pattern, uint8_t attributeMask);

}  // namespace platform
