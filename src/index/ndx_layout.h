// The on-disk layout of an NDX index file, shared by the index, its checker and its tests.
//
// An NDX file is a B-tree in 512-byte pages; page n lies at byte n * 512. Page 0 is the header, every
// other page one node. All integers are little-endian.
//
//   Header (page 0)                         Node (page >= 1)
//   0   int32  root page                    0   int16  key count k
//   4   int32  next free page (page count)  2   --     not interpreted
//   8   --     preserved (some writers      4   entries, entry i at 4 + i * entry size:
//              keep a key count here)             0  int32  child page (0 in a leaf)
//   12  int16  key length (1..100)                4  int32  record number (0 in an interior node)
//   14  int16  maximum keys per node              8  key bytes (key length), then padding
//   16  int8   key type: 0 character, 1 numeric
//   18  int16  entry size (>= key length + 8)
//   24  text   key expression, NUL-ended (241)
//   all other bytes preserved
//
// A node is a leaf when the child page of its first entry is 0. A leaf holds k entries, one per record;
// an interior node k >= 1 keyed entries plus a trailing entry that only carries the rightmost child (a
// node with a trailing entry alone stops readers that follow keyed entries: none is written). The key
// of a keyed interior entry is the highest key in that entry's subtree. A full interior node's trailing
// child pointer ends exactly at byte 512 (k * entry size + 8 <= 512), so its key bytes are not stored.
// Bytes behind the last entry of a page are leftovers and are never interpreted.
#pragma once

#include <cstdint>

namespace dbf::ndx {

constexpr int kPageSize = 512;
constexpr int kRootOffset = 0;
constexpr int kNextFreeOffset = 4;
constexpr int kKeyLengthOffset = 12;
constexpr int kMaxKeysOffset = 14;
constexpr int kKeyTypeOffset = 16;
constexpr int kEntrySizeOffset = 18;
constexpr int kExpressionOffset = 24;
constexpr int kExpressionBytes = 241;

constexpr int kEntriesOffset = 4;
constexpr int kEntryChildOffset = 0;
constexpr int kEntryRecordOffset = 4;
constexpr int kEntryKeyOffset = 8;

constexpr int kMaxKeyLength = 100;
constexpr uint8_t kCharacterKeyType = 0;
constexpr uint8_t kNumericKeyType = 1;

inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void put16(uint8_t* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}
inline void put32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace dbf::ndx
