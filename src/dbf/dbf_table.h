// DbfTable: field-level access to the record in a table's record buffer.
//
// Fields are found by name (upper-cased, trailing blanks removed, compared with the stored name) or by
// 1-based number, and read and written as raw stored text, as display text, or as typed values (dates
// as day numbers, logicals, numbers). Every value is kept in the buffer as text of exactly the field's
// length; nothing reaches the file until the record is written (writeRecordAt, writeCurrent,
// appendRecord of DbfFile). Stored forms by type:
//   C  text, left-aligned, cut on the right      D  YYYYMMDD or 8 blanks, left-aligned
//   L  "T"/"F" (read as true for T, t, Y, y)     N, F  decimal text, right-aligned
//   M  block number of the memo in the DBT file, right-aligned, or blanks
// A text too wide for a right-aligned field (a number that does not fit its width, say) is never stored
// cut: the field is filled with "*", as dBASE shows an overflow, and reads back as 0.
//
// Number-addressed operations and the untyped name-addressed ones never report; the typed
// name-addressed operations report 1003 (no such field) and 1004 (wrong type) with info 1299.
//
// Ownership and lifetime as DbfFile. `lastField` points into the table's own descriptor list and is
// valid as long as the table.
#pragma once

#include <string>
#include <string_view>

#include "dbf/dbf_file.h"
#include "util/dates.h"

namespace dbf {

class DbfTable : public DbfFile {
 public:
  explicit DbfTable(const std::string& name);

  virtual FieldDescriptor* fieldByName(const std::string& name);
  // Empties the buffered record: spaces in text fields, zeros in binary ones; the deletion mark blank.
  virtual void blankRecord();
  virtual DayNumber getDate(const std::string& name);
  virtual DayNumber getDateAt(int n);
  virtual void putDate(const std::string& name, DayNumber day);
  virtual void putDateAt(int n, DayNumber day);
  virtual void deleteRecord();
  virtual std::string getField(const std::string& name);
  virtual std::string getFieldAt(int n);
  virtual void putField(const std::string& name, const std::string& text);
  virtual void putFieldAt(int n, const std::string& text);
  virtual uint8_t fieldDec(int n);
  virtual uint8_t fieldLen(int n);
  virtual std::string fieldName(int n);
  virtual char fieldType(int n);
  virtual bool getLogical(const std::string& name);
  virtual bool getLogicalAt(int n);
  virtual void putLogical(const std::string& name, bool value);
  virtual void putLogicalAt(int n, bool value);
  virtual double getNumber(const std::string& name);
  virtual double getNumberAt(int n);
  virtual void putNumber(const std::string& name, double value);
  virtual void putNumberAt(int n, double value);
  virtual std::string getDisplay(const std::string& name);
  virtual std::string getDisplayAt(int n);
  virtual void putDisplay(const std::string& name, const std::string& text);
  virtual void putDisplayAt(int n, const std::string& text);
  virtual void undeleteRecord();

  // The field stores binary data (integers, doubles, date-times, null flags) rather than text; a blank
  // record holds zeros there.
  bool holdsBinary(const FieldDescriptor& field) const;

  // The layout of the table's memo file: 0x83 or 0x8B (DBT), 0xF5 (FPT), or 0 when the table has none.
  // FoxPro 2 and Visual FoxPro tables have an .FPT memo file (answered as kDbfFoxPro2Memo); dBASE IV's
  // SQL table with memo the dBASE IV layout.
  uint8_t memoLayout() const;
  // The block number a memo field names, and storing one (binary in Visual FoxPro, else ten digits).
  int32_t memoBlockOf(const FieldDescriptor& field) const;
  void storeMemoBlock(const FieldDescriptor& field, int32_t block);
  // Header byte 28 flags a structural index (.CDX or .MDX) and that file lies beside the table: its
  // path, else the empty text.
  std::string structuralIndexFile() const;

  // The stored bytes of a field of the buffered record, without a copy (for streaming readers).
  std::string_view fieldBytes(const FieldDescriptor& field) const {
    return {reinterpret_cast<const char*>(recordBuffer.data()) + field.offset, field.length};
  }

  bool hasMemo = false;                // a memo layout is known (see memoLayout)
  FieldDescriptor* lastField = nullptr;  // the field most recently looked up; null after a failed name lookup

 protected:
  // Descriptor n (1-based), which becomes lastField; null (lastField unchanged) when out of range.
  FieldDescriptor* fieldAt(int n);
  // Name lookup for the typed operations: null after reporting 1003; reports 1004 when the type letter
  // is not `type` and answers the field all the same.
  FieldDescriptor* typedField(const std::string& name, char type);

  std::string storedText(const FieldDescriptor& field) const;
  void storeText(const FieldDescriptor& field, const std::string& text);
  std::string displayText(const FieldDescriptor& field) const;
  void storeDisplay(const FieldDescriptor& field, const std::string& text);
  void storeNumber(const FieldDescriptor& field, double value);

 private:
  // deleteRecord and undeleteRecord: the mark into the buffer, the record alone written; a write that
  // failed (and was taken back) leaves the buffer's mark and `deleted` as they were.
  void writeDeletionMark(bool mark);
};

}  // namespace dbf
