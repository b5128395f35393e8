// DbfWriter: creates DBF table files with given fields and records, for test fixtures, benchmarks and
// demo data. The engine never creates tables; this writer does, outside the engine.
//
// The file it writes: a 32-byte header (version byte, date of last update, record count, header size,
// record size, language driver ID), one 32-byte descriptor per field (name zero-padded to 11 bytes, type
// letter, length, decimals), the terminator 0x0D, then the records (deletion mark "*" or " ", the
// fields' stored texts in order) and one end-of-file mark 0x1A.
//
// Values are given as the text to store: character, date and logical values are left-aligned (padded
// with spaces), numeric, float and memo values right-aligned; a value longer than its field is refused
// (std::invalid_argument), so a fixture never holds a silently cut value. Memo fields take the block
// number the memo writer (dbt_writer.h) answered, as its memoFieldText().
//
// Usage: construct (the file is created or cut to empty at once), add() each record, finish() (or let
// the destructor do it) to write the header with the final count and the end mark. Records are buffered
// and written in large blocks, so a table of millions of records is cheap to make. I/O failures throw
// std::runtime_error naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DosFile;
}

namespace dbf::writer {

struct FieldSpec {
  std::string name;  // at most 11 bytes, stored zero-padded
  char type = 'C';
  uint8_t length = 1;
  uint8_t decimals = 0;
};

struct TableOptions {
  uint8_t version = 0x03;                // 0x03, 0x83, 0x8B or 0xF5 (or anything, for damaged files)
  int year = 2024, month = 6, day = 30;  // date of last update written into the header
  bool endMark = true;                   // write the 0x1A after the last record
  uint8_t languageDriver = 0;            // byte 29: the code page's ID (0x03 Windows 1252, ...), 0 for none
};

struct RecordSpec {
  std::vector<std::string> values;  // one stored text per field, in field order
  bool deleted = false;
};

class DbfWriter {
 public:
  DbfWriter(const std::string& path, std::vector<FieldSpec> fields, TableOptions options = {});
  ~DbfWriter();  // finishes the file when finish() was not called (errors are swallowed there)
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;

  void add(const std::vector<std::string>& values, bool deleted = false);
  void add(const RecordSpec& record) { add(record.values, record.deleted); }
  // Appends exactly recordSize() bytes as they are (deletion mark included).
  void addRaw(const std::string& recordBytes);
  void finish();

  uint16_t headerSize() const { return headerSize_; }
  uint16_t recordSize() const { return recordSize_; }
  uint32_t recordCount() const { return count_; }

 private:
  void flushBuffer();

  std::string path_;
  std::vector<FieldSpec> fields_;
  TableOptions options_;
  std::unique_ptr<platform::DosFile> file_;
  uint16_t headerSize_ = 0;
  uint16_t recordSize_ = 0;
  uint32_t count_ = 0;
  uint64_t written_ = 0;  // bytes of records already in the file
  std::string buffer_;
  bool finished_ = false;
};

// A field's stored text for `value` (aligned by type, exactly the field's length); throws
// std::invalid_argument when the value does not fit.
std::string storedText(const FieldSpec& field, const std::string& value);

// The header and descriptor block alone (header size bytes), with `recordCount` in bytes 4-7.
std::string headerImage(const std::vector<FieldSpec>& fields, const TableOptions& options,
                        uint32_t recordCount);

// A whole table as bytes, and written to a file.
std::string tableImage(const std::vector<FieldSpec>& fields, const std::vector<RecordSpec>& records,
                       const TableOptions& options = {});
void writeDbfFile(const std::string& path, const std::vector<FieldSpec>& fields,
                  const std::vector<RecordSpec>& records, const TableOptions& options = {});

// Text in the tables is code page 437. These convert between it and UTF-8 (what terminals, spreadsheets
// and JSON read): bytes below 0x80 are ASCII both ways; a character that code page 437 lacks becomes "?".
std::string_view cp437CharAsUtf8(unsigned char byte);  // 1 to 3 bytes
std::string cp437ToUtf8(std::string_view text);
std::string utf8ToCp437(std::string_view text);

}  // namespace dbf::writer
