// Whole files for the fuzzers: an input written as a file, and a file read back whole, through the
// program's own file layer. Any failure of the scratch folder ends the run: it is no finding.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos_file.h"

namespace {

inline void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
  platform::DosFile file;
  if (file.create(path, platform::kOpenReadWriteCompat) != 0) std::abort();
  size_t put = 0;
  if (size > 0 && (file.writeAt(0, data, size, put) != 0 || put != size)) std::abort();
  file.close();
}

inline std::string readWhole(const std::string& path) {
  platform::DosFile file;
  if (file.open(path, platform::kOpenReadWriteDenyNone) != 0) std::abort();
  uint64_t size = 0;
  file.size(size);
  std::string bytes(size, '\0');
  size_t got = 0;
  file.readAt(0, bytes.data(), bytes.size(), got);
  file.close();
  return bytes;
}

}  // namespace
