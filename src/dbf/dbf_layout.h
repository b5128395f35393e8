// The DBF file layout: constants shared by the table engine, the writer and the tools, and the checks
// that tell a sound table header from a damaged one.
//
// On disk (all numbers little-endian):
//   bytes 0-31   header: version (0), date of last update (1-3: year - 1900, month, day), record count
//                (4-7, written but never trusted), header size (8-9), record size (10-11), language
//                driver ID (29: the code page of the text, 0 for none), the rest kept
//   32 ..        one 32-byte descriptor per field, (header size - 33) / 32 of them: name (0-10, zero
//                padded), type letter (11), length (16), decimals (17); the other bytes are kept as read
//   header size  record 1; record n at header size + (n - 1) x record size; byte 0 of a record is the
//                deletion mark ("*" deleted, " " not), the fields follow in descriptor order
//   after them   one end-of-file mark 0x1A
//
// Lock regions (taken by every program that shares the table): a record at kLockBase + its byte offset,
// the append region at kLockBase + the file size (record size + 1 bytes), the whole table at kLockBase
// (length kLockBase - 1), the header update at bytes 0-7; the in-use mark at kInUseByte, held shared
// while the table is open.
#pragma once

#include <cstdint>
#include <string>

namespace dbf {

constexpr int64_t kLockBase = 0x40000000;
constexpr int64_t kInUseByte = 2 * kLockBase - 1;  // held shared by every program that has the table open
constexpr int kDbfLockRetries = 1000;  // further attempts after a failed first lock attempt
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr uint8_t kDeletedMark = '*';
constexpr uint8_t kActiveMark = ' ';

constexpr int kDbfHeaderBytes = 32;
constexpr int kFieldDescriptorBytes = 32;
constexpr int kMinHeaderSize = 33;
constexpr int kLanguageDriverByte = 29;  // the 32-byte header and the terminator byte

enum DbfVersion : uint8_t {
  kDbfPlain = 0x03,
  kDbfMemo3 = 0x83,  // memo file in the dBASE III layout
  kDbfMemo4 = 0x8B,  // memo file in the dBASE IV layout
  kDbfMemoFlag = 0xF5,  // memo flag set, but no memo layout named
};

// Operation numbers of the table engine (the info of its error reports).
enum DbfInfo : int {
  kInfoHeaderLock = 1201,
  kInfoRecordLock = 1202,
  kInfoOpenTable = 1204,
  kInfoAppendLock = 1206,
  kInfoGoTo = 1207,
  kInfoFieldAccess = 1299,
};

inline bool isAcceptedVersion(uint8_t version) {
  return version == kDbfPlain || version == kDbfMemo3 || version == kDbfMemo4 || version == kDbfMemoFlag;
}

inline uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void writeLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What is wrong with a header of this size and record size in a file of `fileBytes` bytes, or the empty
// text when the table can be read safely. `fieldBytes` is the sum of the field lengths (checked only
// when the sizes themselves are sound).
std::string headerSizeDamage(uint16_t headerSize, uint16_t recordSize, int64_t fileBytes);
std::string fieldLengthDamage(int64_t fieldBytes, uint16_t recordSize);

}  // namespace dbf
