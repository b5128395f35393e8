// DbfFile: a dBASE table file (.DBF) as a sequence of fixed-size records.
//
// It reads the header and the field descriptors once at construction, keeps one record in a record
// buffer, moves between records by number or by a move code, writes a record back or appends one, keeps
// the header's date and record count current, and takes the byte-range locks that let several programs
// share the table (see dbf_layout.h for the file layout and the lock regions). It never creates a table
// and never changes its structure: it writes header bytes 0-7 and whole records only.
//
// A damaged header (sizes that do not fit the file or each other) is refused at construction with
// run-time error 1009; the object is then unusable (tableState 0, no record buffer) and every operation
// on it does nothing.
//
// Read-only tables (the file may not be written, see DataFile): reading works as ever; a record write,
// append, delete or undelete reports (5, 1102) or, for an append, (5, 1112) before anything changes, and
// the header is never written (closing and flushing leave the file as it is).
//
// Ownership and lifetime: the owner creates the object (which leaves the file closed), calls open(),
// works, and destroys it; destruction closes the file, writing the header first when records were
// written since the last header write. The DOS handle lives only between open() and close().
//
// Code page: the table's text is in the page table_code_page.h chooses at construction (the user's
// choice, a .cpg file beside it, byte 29, else 437); chooseCodePage() chooses again with another option.
// Only text a user types is converted (by the screens, through `codePage.page`); the engine stores and
// compares bytes as they are, and index keys keep byte order.
//
// Failed writes: a record write, an append or a header write that fails is taken back before its lock
// is released (see dbf_file.cpp), reported through error(), and, when error() returns, leaves writeFailed
// set and recNo as it was.
//
// Virtual operations are the hooks descendants replace: the indexed table replaces appendRecord,
// writeRecordAt, goTo and open (and readBlock/writeBlock of DataFile for its read cache).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "dbf/dbf_layout.h"
#include "dbf/table_code_page.h"

namespace dbf {

// Record numbers are 1-based; these whole 32-bit values are move codes wherever a record number is taken.
enum MoveCode : int32_t {
  kMoveNext = -1,
  kMovePrevious = -2,
  kMoveFirst = -3,
  kMoveLast = -4,
};

enum TableState : uint8_t {
  kTableUnusable = 0,  // no file, or its header was refused
  kTableClosed = 1,
  kTableOpen = 2,
  kTableWritten = 3,  // open, with records written since the last header write
};

// One field as described in the table header, completed with its place in the record buffer.
struct FieldDescriptor {
  std::string name;      // the stored name: up to 11 bytes, cut at the first zero byte
  char type = 0;         // "C", "N", "F", "D", "L", "M" or whatever letter the file holds
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t number = 0;   // 1-based
  uint16_t offset = 0;   // of the field's first byte in the record buffer (byte 0 is the deletion mark)
  uint8_t flags = 0;     // descriptor byte 18: FoxPro's system, nullable, binary, autoincrement flags
  uint32_t autoNext = 0; // the next autoincrement value (bytes 19-22) and its step (byte 23)
  uint8_t autoStep = 0;
  // Visual FoxPro: B is a double, memo fields hold 4-byte binary block numbers.
  bool visualFoxPro = false;
  // Bits of the table's _NullFlags field (-1: none): set when the field is null, and, for V and Q
  // fields, set when the value is shorter than the field (its last byte then holds the length).
  int16_t nullBit = -1;
  int16_t lengthBit = -1;
  uint16_t nullFlagsOffset = 0;  // where the table's _NullFlags field lies in the record (0: none)
  uint8_t nullFlagsLength = 0;

  bool isSystem() const { return (flags & 0x01) != 0; }
  bool nullable() const { return (flags & 0x02) != 0; }
  bool binary() const { return (flags & 0x04) != 0; }
  bool autoIncrement() const { return (flags & 0x0C) == 0x0C; }
};

class DbfFile : public DataFile {
 public:
  // `name` names the table as a user gives it: a path with or without extension (".DBF" is the usual
  // one), resolved by the naming rule of platform/file_names.h.
  explicit DbfFile(const std::string& name);
  ~DbfFile() override;

  void close() override;
  void flush() override;

  virtual void appendRecord();
  virtual void goTo(int32_t n);
  virtual void writeHeader();
  virtual bool lockAppend();
  virtual bool lockTable();
  // Turns the in-use mark into an exclusive lock: true when no other program has the table open (or
  // the file is not shared). Kept until the table is closed.
  bool holdAlone();
  virtual void unlockRecord();
  virtual bool lockRecord();
  virtual void open();
  virtual void writeRecordAt(int32_t n);
  virtual int32_t countRecords();
  virtual void writeCurrent();

  // Chooses the table's code page again, with `option` as the user's choice (null: none).
  virtual void chooseCodePage(const CodePage* option);
  // Writes `id` into byte 29 (the language driver ID) and nothing else, holding the lock of the header
  // bytes as a header update does. The table must be open; refused like any write on a read-only table.
  void writeLanguageDriver(uint8_t id);

  bool usable() const { return tableState != kTableUnusable; }
  // Byte offset of record n (n >= 1) in the file.
  int64_t recordOffset(int64_t n) const {
    return static_cast<int64_t>(headerSize) + (n - 1) * static_cast<int64_t>(recordSize);
  }

  std::array<uint8_t, kDbfHeaderBytes> header{};  // header bytes 0-31 as read; 1-7 refreshed on writes
  uint8_t tableState = kTableUnusable;
  int32_t recordCount = 0;  // as last computed from the file size
  uint16_t headerSize = 0;
  uint16_t recordSize = 0;
  uint16_t fieldCount = 0;
  bool deleted = false;     // the buffered record carries the deletion mark
  std::vector<FieldDescriptor> fields;
  int32_t recNo = 0;        // the record in the buffer; 0 = none
  std::vector<uint8_t> recordBuffer;  // recordSize + 1 bytes; the last one is always the end-of-file mark
  bool eof = false;
  bool bof = false;
  uint8_t version = 0;      // the accepted version byte; 0 when the header was refused
  bool tableLocked = false;
  uint16_t lockDepth = 0;   // successful lock requests sharing the held region
  TableCodePage codePage;   // the page of the table's text, with where it was learnt

 protected:
  // The lock step shared by lockRecord, lockAppend and lockTable.
  bool lockRegion(int64_t offset, int64_t length);

  // The file size the append region was computed from by the last lockAppend; an append goes ahead only
  // while the file still has that size.
  int64_t appendLockFileSize = -1;

  // lockAppend, kept only while the file still ends where the region was computed (another program may
  // have appended in between); one attempt of the append's retries.
  bool holdAppendRegion();
  // Sets aside disk room for one more record in a file of `fileBytes` bytes (asked for when -1); false
  // after reporting a full disk as (101, 1112).
  bool reserveRecordRoom(int64_t fileBytes = -1);
  int64_t recordRoomEnd_ = 0;  // end (in bytes) of the room last set aside for appends
  static constexpr int64_t kRecordRoomChunk = 4096;
  void afterUndo() override;
  bool headerLocked_ = false;  // writeHeader holds header bytes 0-7

  // Calls `attempt` until it succeeds, at most 1 + kDbfLockRetries times, pausing briefly after each
  // refusal.
  static bool retryLock(const std::function<bool()>& attempt);

  // Runs `write` holding the lock of header bytes 0-7 (when the file is shared and the table not
  // locked whole); reports (5, 1201) when the lock cannot be had, and nothing is written.
  // Runs `write` holding the header lock (bytes 0-7) with an undo record: when it answers false (a write
  // failed and error() returned) what it wrote is taken back; writeFailed tells.
  void underHeaderLock(const std::function<bool()>& write);

 private:
  // Reads and checks the header and descriptors; answers the error to report (code 0 when sound).
  struct Refusal {
    int code = 0;
    std::string detail;
  };
  Refusal loadStructure();
  void assignNullBits();
  void closeTable();  // the DbfFile close, used by close() and the destructor
};

}  // namespace dbf
