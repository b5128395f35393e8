// DbfTable: name lookup, stored/display/typed conversions of the fields of the buffered record.
//
// Name lookup compares trimRight(upperCase(name)) with each stored name (11 bytes cut at the first zero
// byte), first match wins: a leading blank matches nothing, and a stored lower-case name never matches.
// Writes go through storeText: left-aligned types (C, D, L) are padded or cut on the right; the others
// are right-aligned, and a text that does not fit (blanks on its left aside) fills the field with "*".
// In a table whose code page takes several bytes for a character (UTF-8, the double-byte pages), a cut
// falls before the character it would split, and blanks fill the rest.
#include "dbf/dbf_table.h"

#include <algorithm>

#include "dbf/field_value.h"
#include "platform/file_names.h"
#include "util/text.h"

namespace dbf {

namespace {

bool leftAligned(char type) { return type == 'C' || type == 'D' || type == 'L'; }

}  // namespace

DbfTable::DbfTable(const std::string& name) : DbfFile(name) {
  hasMemo = memoLayout() != 0;
  deleted = false;
}

uint8_t DbfTable::memoLayout() const {
  switch (version) {
    case kDbfMemo3:
    case kDbfMemo4:
      return version;
    case kDbfIvSqlTableMemo:
      return kDbfMemo4;
    case kDbfFoxPro2Memo:
      return kDbfFoxPro2Memo;
    default:
      break;
  }
  if (!isVisualFoxPro(version)) return 0;
  // Visual FoxPro: the memo flag, or any memo field, means an .FPT file.
  if (header[kTableFlagsByte] & kTableHasMemo) return kDbfFoxPro2Memo;
  for (const FieldDescriptor& f : fields)
    if (f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == 'W') return kDbfFoxPro2Memo;
  return 0;
}

int32_t DbfTable::memoBlockOf(const FieldDescriptor& field) const { return memoBlockNumber(fieldBytes(field)); }

void DbfTable::storeMemoBlock(const FieldDescriptor& field, int32_t block) {
  const std::string bytes = memoBlockBytes(block, field.length);
  std::copy(bytes.begin(), bytes.end(), recordBuffer.begin() + field.offset);
}

std::string DbfTable::structuralIndexFile() const {
  if ((header[kTableFlagsByte] & kTableHasCdx) == 0 || !usable()) return {};
  for (const char* extension : {".CDX", ".MDX"}) {
    std::string path = platform::companionFileName(fileName, extension);
    if (platform::fileExists(path)) return path;
  }
  return {};
}

FieldDescriptor* DbfTable::fieldByName(const std::string& name) {
  std::string key = trimRight(upperCase(name));
  for (FieldDescriptor& f : fields) {
    if (f.name == key) return &f;
  }
  return nullptr;
}

FieldDescriptor* DbfTable::fieldAt(int n) {
  if (n < 1 || n > static_cast<int>(fields.size())) return nullptr;
  lastField = &fields[static_cast<size_t>(n) - 1];
  return lastField;
}

FieldDescriptor* DbfTable::typedField(const std::string& name, char type) {
  lastField = fieldByName(name);
  if (!lastField) {
    error(kErrNoSuchField, kInfoFieldAccess);
    return nullptr;
  }
  FieldDescriptor* field = lastField;
  if (field->type != type) error(kErrWrongFieldType, kInfoFieldAccess);
  return field;
}

std::string DbfTable::storedText(const FieldDescriptor& field) const { return std::string(fieldBytes(field)); }

void DbfTable::storeText(const FieldDescriptor& field, const std::string& text) {
  std::string stored;
  if (leftAligned(field.type)) {
    size_t keep = text.size() <= field.length ? text.size() : codePage.page->wholeCharacters(text, field.length);
    stored = padRight(text.substr(0, keep), field.length);
  } else if (text.size() <= field.length) {
    stored = padLeft(text, field.length);
  } else {
    std::string significant = trimLeft(text);
    stored = significant.size() <= field.length ? padLeft(significant, field.length)
                                                : std::string(field.length, '*');
  }
  std::copy(stored.begin(), stored.end(), recordBuffer.begin() + field.offset);
}

std::string DbfTable::displayText(const FieldDescriptor& field) const {
  std::string t = trimRight(storedText(field));
  switch (field.type) {
    case 'D': {
      DayNumber d = dateValue(t);
      if (d > 0) return dateText(d);
      return centuryOn() ? "00/00/0000" : "00/00/00";
    }
    case 'L':
      return boolToText(isTrueText(t));
    case 'M':
      return compareText(trimLeft(t), "0") > 0 ? "---MEMO---" : "---memo---";
    case 'N':
    case 'F':
      return trimLeft(t);
    default:
      return t;
  }
}

void DbfTable::storeDisplay(const FieldDescriptor& field, const std::string& text) {
  if (field.type == 'D') storeText(field, dayToStored(textToDay(text)));
  else storeText(field, text);
}

void DbfTable::storeNumber(const FieldDescriptor& field, double value) {
  storeText(field, realToText(value, field.length, field.decimals));
}

void DbfTable::blankRecord() {
  if (recordSize == 0) return;
  std::fill(recordBuffer.begin(), recordBuffer.begin() + recordSize, ' ');
  // Binary fields are empty when they hold zeros: spaces would read as a number (an integer of
  // 0x20202020, a date-time of day 538976288).
  for (const FieldDescriptor& f : fields) {
    if (!holdsBinary(f)) continue;
    const size_t end = std::min<size_t>(static_cast<size_t>(f.offset) + f.length, recordSize);
    if (f.offset < end) std::fill(recordBuffer.begin() + f.offset, recordBuffer.begin() + static_cast<long>(end), 0);
  }
}

bool DbfTable::holdsBinary(const FieldDescriptor& field) const {
  switch (field.type) {
    case 'I':  // 32-bit integer
    case 'Y':  // currency, a 64-bit integer
    case 'T':  // date-time: day number and milliseconds
    case '@':  // timestamp
    case 'O':  // double
    case '+':  // autoincrement integer
    case '0':  // the null flags of a Visual FoxPro table
      return true;
    case 'B':  // a double in Visual FoxPro tables; in dBASE tables a memo block number as ten digits
      return field.length == 8;
    case 'Q':  // varbinary
      return true;
    case 'M':  // Visual FoxPro's memo fields hold a 4-byte binary block number
    case 'G':
    case 'P':
    case 'W':
      return field.visualFoxPro && field.length == 4;
    default:
      return false;
  }
}

void DbfTable::deleteRecord() { writeDeletionMark(true); }

void DbfTable::undeleteRecord() { writeDeletionMark(false); }

void DbfTable::writeDeletionMark(bool mark) {
  if (!usable()) return;
  if (readOnly) {  // refused before the buffer changes
    writeFailed = true;
    error(platform::kDosAccessDenied, kInfoWrite);
    return;
  }
  // A write that fails was taken back in the file: the buffer shows the mark the file holds again.
  const bool wasDeleted = deleted;
  const uint8_t wasMark = recordBuffer[0];
  auto restore = [&] {
    deleted = wasDeleted;
    recordBuffer[0] = wasMark;
  };
  deleted = mark;
  recordBuffer[0] = mark ? kDeletedMark : kActiveMark;
  try {
    DbfFile::writeRecordAt(recNo);  // the record alone: index keys stay as they are
  } catch (...) {
    restore();
    throw;
  }
  if (writeFailed) restore();
}

// --- Descriptor properties ---

uint8_t DbfTable::fieldDec(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? f->decimals : 0;
}

uint8_t DbfTable::fieldLen(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? f->length : 0;
}

std::string DbfTable::fieldName(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? f->name.substr(0, 10) : std::string();
}

char DbfTable::fieldType(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? f->type : '\0';
}

// --- Stored and display text ---

std::string DbfTable::getField(const std::string& name) {
  lastField = fieldByName(name);
  return lastField ? storedText(*lastField) : std::string();
}

std::string DbfTable::getFieldAt(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? storedText(*f) : std::string();
}

void DbfTable::putField(const std::string& name, const std::string& text) {
  lastField = fieldByName(name);
  if (lastField) storeText(*lastField, text);
}

void DbfTable::putFieldAt(int n, const std::string& text) {
  if (FieldDescriptor* f = fieldAt(n)) storeText(*f, text);
}

std::string DbfTable::getDisplay(const std::string& name) {
  lastField = fieldByName(name);
  return lastField ? displayText(*lastField) : std::string();
}

std::string DbfTable::getDisplayAt(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? displayText(*f) : std::string();
}

void DbfTable::putDisplay(const std::string& name, const std::string& text) {
  lastField = fieldByName(name);
  if (lastField) storeDisplay(*lastField, text);
}

void DbfTable::putDisplayAt(int n, const std::string& text) {
  if (FieldDescriptor* f = fieldAt(n)) storeDisplay(*f, text);
}

// --- Typed values ---

DayNumber DbfTable::getDate(const std::string& name) {
  FieldDescriptor* f = typedField(name, 'D');
  return f ? dateValue(storedText(*f)) : 0;
}

DayNumber DbfTable::getDateAt(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? dateValue(storedText(*f)) : 0;
}

void DbfTable::putDate(const std::string& name, DayNumber day) {
  if (FieldDescriptor* f = typedField(name, 'D')) storeText(*f, dayToStored(day));
}

void DbfTable::putDateAt(int n, DayNumber day) {
  if (FieldDescriptor* f = fieldAt(n)) storeText(*f, dayToStored(day));
}

bool DbfTable::getLogical(const std::string& name) {
  FieldDescriptor* f = typedField(name, 'L');
  return f && isTrueText(storedText(*f));
}

bool DbfTable::getLogicalAt(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f && isTrueText(storedText(*f));
}

void DbfTable::putLogical(const std::string& name, bool value) {
  if (FieldDescriptor* f = typedField(name, 'L')) storeText(*f, boolToText(value));
}

void DbfTable::putLogicalAt(int n, bool value) {
  if (FieldDescriptor* f = fieldAt(n)) storeText(*f, boolToText(value));
}

double DbfTable::getNumber(const std::string& name) {
  FieldDescriptor* f = typedField(name, 'N');
  return f ? textToReal(storedText(*f)) : 0.0;
}

double DbfTable::getNumberAt(int n) {
  FieldDescriptor* f = fieldAt(n);
  return f ? textToReal(storedText(*f)) : 0.0;
}

void DbfTable::putNumber(const std::string& name, double value) {
  if (FieldDescriptor* f = typedField(name, 'N')) storeNumber(*f, value);
}

void DbfTable::putNumberAt(int n, double value) {
  if (FieldDescriptor* f = fieldAt(n)) storeNumber(*f, value);
}

}  // namespace dbf
