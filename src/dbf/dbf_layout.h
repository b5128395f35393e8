// The DBF file layout: constants shared by the table engine, the writer and the tools, and the checks
// that tell a sound table header from a damaged one.
//
// On disk (all numbers little-endian):
//   bytes 0-31   header: version (0), date of last update (1-3: year - 1900, month, day), record count
//                (4-7, written but never trusted), header size (8-9), record size (10-11), language
//                driver ID (29: the code page of the text, 0 for none), the rest kept
//   32 ..        one 32-byte descriptor per field, at most (header size - 33) / 32 of them: name (0-10, zero
//                padded), type letter (11), length (16), decimals (17); the other bytes are kept as read
//
// FoxPro and Visual FoxPro (versions 0x30-0x32, 0xF5, 0xFB) add: header byte 28, the table flags (0x01 a
// structural .CDX index, 0x02 a memo file, 0x04 part of a database container); descriptor byte 18, the
// field flags (0x01 system field, 0x02 may hold null, 0x04 binary, 0x0C autoincrement), bytes 19-22 the
// next autoincrement value and byte 23 its step. Visual FoxPro tables end the descriptors with 0x0D
// followed by 263 bytes (the database container's path, or zeros), counted in the header size, so the
// descriptors of every table are counted up to the 0x0D (or to the end of the header when there is none). dBASE IV's SQL variants (0x43, 0x63, 0xCB) keep the dBASE
// layout; 0xCB has a dBASE IV memo file.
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
  kDbfFoxPro2Memo = 0xF5,  // FoxPro 2 with an .FPT memo file
  kDbfFoxBase = 0xFB,
  kDbfVisualFoxPro = 0x30,
  kDbfVisualFoxProAuto = 0x31,  // with autoincrement fields
  kDbfVisualFoxProVar = 0x32,   // with varchar/varbinary fields
  kDbfIvSqlTable = 0x43,
  kDbfIvSqlSystem = 0x63,
  kDbfIvSqlTableMemo = 0xCB,    // dBASE IV memo file
};

constexpr int kTableFlagsByte = 28;
constexpr uint8_t kTableHasCdx = 0x01;
constexpr uint8_t kTableHasMemo = 0x02;
constexpr uint8_t kTableInDatabase = 0x04;
constexpr int kVfpBacklinkBytes = 263;

// Field flags (descriptor byte 18).
constexpr uint8_t kFieldSystem = 0x01;
constexpr uint8_t kFieldNullable = 0x02;
constexpr uint8_t kFieldBinary = 0x04;
constexpr uint8_t kFieldAutoIncrement = 0x0C;

// Operation numbers of the table engine (the info of its error reports).
enum DbfInfo : int {
  kInfoHeaderLock = 1201,
  kInfoRecordLock = 1202,
  kInfoOpenTable = 1204,
  kInfoAppendLock = 1206,
  kInfoGoTo = 1207,
  kInfoFieldAccess = 1299,
};

inline bool isVisualFoxPro(uint8_t version) {
  return version == kDbfVisualFoxPro || version == kDbfVisualFoxProAuto || version == kDbfVisualFoxProVar;
}

inline bool isAcceptedVersion(uint8_t version) {
  switch (version) {
    case kDbfPlain:
    case kDbfMemo3:
    case kDbfMemo4:
    case kDbfFoxPro2Memo:
    case kDbfFoxBase:
    case kDbfIvSqlTable:
    case kDbfIvSqlSystem:
    case kDbfIvSqlTableMemo:
      return true;
    default:
      return isVisualFoxPro(version);
  }
}

// A name for the version, as FoxPro's and dBASE's documents call it.
const char* versionName(uint8_t version);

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
