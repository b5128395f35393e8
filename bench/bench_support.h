// What the table benchmarks share: a scratch directory for their files, and a mixing function that makes
// data look random while staying the same on every run.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "lists/sort_spill.h"
#include "util/dates.h"

namespace benchsupport {

// The directory <TMPDIR>/<pattern> (pattern ending in XXXXXX), made at the first call, which also starts
// the data-file layer and the date settings and puts the paged lists' spill file there. It is removed,
// with everything in it, when the program exits. Later calls answer the same directory.
inline const std::string& scratchDir(const char* pattern) {
  // The name outlives the statics: the exit handler below runs after they are destroyed (it is
  // registered while `dir` is being made), and must still know what to remove.
  static const std::string& dir = *new std::string([pattern] {
    std::string d = (std::filesystem::temp_directory_path() / pattern).string();
    if (!mkdtemp(d.data())) std::abort();
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    dbf::testing_hooks::setSpillDirectories(d, d);
    std::atexit([] {
      dbf::releaseSpillFile();
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return d;
  }());
  return dir;
}

inline uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

}  // namespace benchsupport
