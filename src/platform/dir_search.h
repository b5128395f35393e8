// Directory search as DOS find-first / find-next gives it: the entries of one directory whose names match
// a DOS wildcard (without regard to case) and whose attributes pass the mask.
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
// returned only when the mask has kAttrDirectory; ordinary files always (as DOS treats archive and
// read-only files); hidden files (a leading dot) only with kAttrHidden. "." and ".." are returned as
// directories where they match, except at the root.
std::vector<DirEntry> findFiles(const std::string& pattern, uint8_t attributeMask);

// True when some entry matches (the `exists` test of data files).
bool findAny(const std::string& pattern, uint8_t attributeMask);

}  // namespace platform
