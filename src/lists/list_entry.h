// Reading and writing the fields of a paged-list entry (tag little-endian at 0, length at 4, text at 5).
#pragma once

#include <cstdint>

namespace dbf::entry {

inline int32_t tagOf(const uint8_t* e) {
  return static_cast<int32_t>(static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 |
                              static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[3]) << 24);
}

inline void setTag(uint8_t* e, int32_t tag) {
  uint32_t v = static_cast<uint32_t>(tag);
  for (int i = 0; i < 4; ++i) e[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace dbf::entry
