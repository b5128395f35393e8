// DbfFile: header, navigation, record writes and appends under byte-range locks.
//
// The record count is never read from the header: it is (file size - header size) / record size, so a
// record appended by another program becomes reachable as soon as its bytes are in the file, and a
// missing or doubled end-of-file mark does not shift it. Header bytes 4-7 are written with that count.
//
// Appends: the region just past the end of the file is locked; the lock is only good if the file still
// has the size it was computed from (another program may have appended between the size check and the
// lock), otherwise it is dropped and taken again. Under the lock the record goes to header size +
// count x record size, followed by a new end-of-file mark, whatever stray bytes lay past the last whole
// record. The header is then rewritten under the lock of its bytes 0-7.
//
// Failed writes: a record write and an append each keep an undo record (DataFile) while they hold their
// lock. A write that fails (the disk full, an I/O error) puts back what the update wrote before the lock
// is released: a rewritten record gets its old bytes again, an appended record is cut off again and the
// header's count follows the file. Room for an appended record is set aside on the disk first, so a
// full disk is mostly found before anything changes. The header of an append is written while the
// append region is still held (no other program can append behind the record meanwhile), so a failed
// header write can still take the record back. The failure is reported through error(); when error()
// returns, writeFailed says so, the buffer and recNo are as before the write, and the locks are released.
//
// In use: every program that has the table open holds a shared lock of the byte kInUseByte, just past
// the whole-table region, for as long as it is open. A program that wants the table for itself (to
// replace its files) turns its own shared lock into an exclusive one, which only succeeds while no other
// program has the table open; it keeps everyone else from opening it meanwhile only by agreement (they
// take the shared lock, and it answers no, which they ignore), so such a program also takes the
// whole-table lock.
//
// Offsets are 64-bit throughout; record numbers stay 32-bit signed, as the move codes need.
#include "dbf/dbf_file.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"
#include "util/code_page_names.h"

namespace dbf {

namespace {
constexpr std::chrono::microseconds kLockRetryPause{50};
constexpr int kRepairLockAttempts = 100;

// Releases the record (or append) region taken for a write however the write ends.
class RecordLockRelease {
 public:
  RecordLockRelease(DbfFile& table, bool held) : table_(table), held_(held) {}
  ~RecordLockRelease() {
    try {
      if (held_) table_.unlockRecord();
    } catch (...) {
    }
  }
  RecordLockRelease(const RecordLockRelease&) = delete;
  RecordLockRelease& operator=(const RecordLockRelease&) = delete;

 private:
  DbfFile& table_;
  bool held_;
};
}  // namespace

std::string headerSizeDamage(uint16_t headerSize, uint16_t recordSize, int64_t fileBytes) {
  if (headerSize < kMinHeaderSize)
    return "the header size " + std::to_string(headerSize) + " is below " + std::to_string(kMinHeaderSize);
  if (headerSize > fileBytes)
    return "the header size " + std::to_string(headerSize) + " runs past the end of the file (" +
           std::to_string(fileBytes) + " bytes)";
  if (recordSize == 0) return "the record size is 0";
  return {};
}

std::string fieldLengthDamage(int64_t fieldBytes, uint16_t recordSize) {
  if (fieldBytes <= static_cast<int64_t>(recordSize) - 1) return {};
  return "the fields take " + std::to_string(fieldBytes) + " bytes, more than the " +
         std::to_string(recordSize - 1) + " a record of " + std::to_string(recordSize) +
         " bytes holds after its deletion mark";
}

DbfFile::DbfFile(const std::string& name)
    : DataFile(platform::resolveFileName(name, ".DBF"), platform::kOpenReadWriteDenyNone) {
  codePage.page = &defaultCodePage();
  if (!exists) {
    error(platform::kDosFileNotFound, kInfoOpenTable);
    return;
  }
  openFile(1);
  if (!isOpen()) return;  // the open failure was reported
  Refusal refusal = loadStructure();
  DataFile::close();
  if (refusal.code != 0) {
    version = 0;
    headerSize = recordSize = fieldCount = 0;
    fields.clear();
    if (refusal.detail.empty()) error(refusal.code, kInfoOpenTable);
    else reportDamage(refusal.code, kInfoOpenTable, refusal.detail);
    return;
  }
  recordBuffer.assign(static_cast<size_t>(recordSize) + 1, ' ');
  recordBuffer[recordSize] = kEndOfFileMark;
  tableLocked = false;
  lockDepth = 0;
  tableState = kTableClosed;
  chooseCodePage(codePageOption());
}

void DbfFile::chooseCodePage(const CodePage* option) {
  codePage = chooseTableCodePage(fileName, header[kLanguageDriverByte], option);
}

DbfFile::Refusal DbfFile::loadStructure() {
  int64_t fileBytes = fileSize();
  readBlock(0, header.data(), kDbfHeaderBytes);
  if (transferred < kDbfHeaderBytes)
    return {kErrDamagedDbf, "the file holds " + std::to_string(transferred) +
                                " bytes, too few for a table header"};
  if (!isAcceptedVersion(header[0])) return {kErrBadVersion, {}};
  version = header[0];
  headerSize = readLe16(&header[8]);
  recordSize = readLe16(&header[10]);
  if (std::string why = headerSizeDamage(headerSize, recordSize, fileBytes); !why.empty())
    return {kErrDamagedDbf, why};

  std::vector<uint8_t> block(headerSize - kMinHeaderSize);
  if (!block.empty()) readBlock(kDbfHeaderBytes, block.data(), static_cast<int64_t>(block.size()));
  if (transferred < static_cast<int64_t>(block.size()))
    return {kErrDamagedDbf, "the field descriptors run past the end of the file"};
  fieldCount = static_cast<uint16_t>(block.size() / kFieldDescriptorBytes);
  const bool vfp = isVisualFoxPro(version);
  // The descriptors end with 0x0D; what follows it (Visual FoxPro's container path, which FoxPro 2
  // writers put there too) is no field.
  uint16_t described = 0;
  while (described < fieldCount && block[static_cast<size_t>(described) * kFieldDescriptorBytes] != 0x0D) ++described;
  fieldCount = described;
  fields.clear();
  fields.reserve(fieldCount);
  int64_t offset = 1;  // byte 0 of a record is the deletion mark
  for (uint16_t i = 0; i < fieldCount; ++i) {
    const uint8_t* d = &block[static_cast<size_t>(i) * kFieldDescriptorBytes];
    FieldDescriptor f;
    size_t nameLength = 0;
    while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
    f.name.assign(reinterpret_cast<const char*>(d), nameLength);
    f.type = static_cast<char>(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    f.number = static_cast<uint16_t>(i + 1);
    f.offset = static_cast<uint16_t>(std::min<int64_t>(offset, UINT16_MAX));
    f.flags = d[18];
    f.autoNext = readLe32(d + 19);
    f.autoStep = d[23];
    f.visualFoxPro = vfp;
    offset += f.length;
    fields.push_back(std::move(f));
  }
  if (std::string why = fieldLengthDamage(offset - 1, recordSize); !why.empty())
    return {kErrDamagedDbf, why};
  if (vfp) assignNullBits();
  recordCount = countRecords();
  recNo = 0;
  eof = bof = false;
  return {};
}

// The bits of _NullFlags, in field order: a nullable field takes one, a V or Q field one more for its
// length (after its null bit). Bits past the flags field's bytes are not given.
void DbfFile::assignNullBits() {
  const FieldDescriptor* flagsField = nullptr;
  for (const FieldDescriptor& f : fields)
    if (f.type == '0' && f.isSystem()) flagsField = &f;
  if (flagsField == nullptr || flagsField->length == 0) return;
  const int bits = flagsField->length * 8;
  const uint16_t at = flagsField->offset;
  const uint8_t length = flagsField->length;
  int next = 0;
  for (FieldDescriptor& f : fields) {
    if (f.isSystem()) continue;
    if (f.nullable() && next < bits) f.nullBit = static_cast<int16_t>(next++);
    if ((f.type == 'V' || f.type == 'Q') && next < bits) f.lengthBit = static_cast<int16_t>(next++);
    f.nullFlagsOffset = at;
    f.nullFlagsLength = length;
  }
}

const char* versionName(uint8_t version) {
  switch (version) {
    case kDbfPlain: return "dBASE III, FoxPro or dBASE IV without memo";
    case kDbfMemo3: return "dBASE III with memo";
    case kDbfMemo4: return "dBASE IV with memo";
    case kDbfFoxPro2Memo: return "FoxPro 2 with memo";
    case kDbfFoxBase: return "FoxBASE";
    case kDbfVisualFoxPro: return "Visual FoxPro";
    case kDbfVisualFoxProAuto: return "Visual FoxPro with autoincrement";
    case kDbfVisualFoxProVar: return "Visual FoxPro with varchar or varbinary";
    case kDbfIvSqlTable: return "dBASE IV SQL table";
    case kDbfIvSqlSystem: return "dBASE IV SQL system table";
    case kDbfIvSqlTableMemo: return "dBASE IV SQL table with memo";
    default: return "unknown";
  }
}

DbfFile::~DbfFile() {
  try {
    closeTable();
  } catch (...) {
    // A destructor reports nothing; the header write failed and the file is closed by DataFile.
  }
}

bool DbfFile::retryLock(const std::function<bool()>& attempt) {
  for (int i = 0; i <= kDbfLockRetries; ++i) {
    if (attempt()) return true;
    // Under DOS each refused lock call had already waited through the sharing retries; here a refusal
    // is immediate, and a holder that lost its time slice would see all attempts fail within a
    // millisecond. A short pause spreads the attempts over about a tenth of a second.
    if (i < kDbfLockRetries) std::this_thread::sleep_for(kLockRetryPause);
  }
  return false;
}

void DbfFile::open() {
  if (tableState != kTableClosed) return;
  openFile(1);
  tableState = kTableOpen;
  recNo = 0;
  lockDepth = 0;
  // The in-use mark: held shared for as long as the table is open (a file system without locks
  // answers no, and then nobody can tell).
  if (shared && isOpen()) (void)file_.lockShared(kInUseByte, 1);
}

bool DbfFile::holdAlone() {
  if (!shared || !isOpen()) return true;
  return file_.lock(kInUseByte, 1) == 0;
}

void DbfFile::close() { closeTable(); }

void DbfFile::closeTable() {
  if (tableState == kTableUnusable || tableState == kTableClosed) return;
  if (tableState == kTableWritten) writeHeader();
  DataFile::close();
  tableState = kTableClosed;
}

void DbfFile::flush() {
  if (!usable() || readOnly) return;
  uint8_t mode = flushMode;
  flushMode = kFlushNever;  // the header write must not flush by itself
  try {
    writeHeader();
  } catch (...) {
    flushMode = mode;
    throw;
  }
  flushMode = mode;
  DataFile::flush();
}

int32_t DbfFile::countRecords() {
  if (recordSize == 0) return 0;
  int64_t records = (fileSize() - static_cast<int64_t>(headerSize)) / recordSize;
  return static_cast<int32_t>(std::clamp<int64_t>(records, 0, INT32_MAX));
}

void DbfFile::goTo(int32_t n) {
  if (!usable()) return;
  if (recordCount == 0) recordCount = countRecords();  // another program may have appended
  if (recordCount == 0) {
    eof = bof = true;
    return;
  }
  eof = bof = false;
  int64_t target;
  switch (n) {
    case kMoveNext:
      target = static_cast<int64_t>(recNo) + 1;  // the read below finds the end
      break;
    case kMovePrevious:
      target = static_cast<int64_t>(recNo) - 1;
      if (target < 1) {  // before record 1, or no record current: nothing to read
        bof = true;
        return;
      }
      break;
    case kMoveFirst:
      target = 1;
      break;
    case kMoveLast:
      recordCount = countRecords();
      target = recordCount;
      if (target < 1) {
        eof = bof = true;
        return;
      }
      break;
    default:
      if (n < 1) {
        error(kErrBadRecordNumber, kInfoGoTo);
        return;
      }
      if (n > recordCount) {
        recordCount = countRecords();
        if (n > recordCount) {
          eof = true;
          return;
        }
      }
      target = n;
  }
  if (target > INT32_MAX) {
    eof = true;
    return;
  }
  readBlock(recordOffset(target), recordBuffer.data(), recordSize);
  if (transferred < recordSize) {
    eof = true;
    return;
  }
  recNo = static_cast<int32_t>(target);
  deleted = recordBuffer[0] == kDeletedMark;
}

void DbfFile::writeRecordAt(int32_t n) {
  writeFailed = false;
  if (!usable()) return;
  if (readOnly) {
    writeFailed = true;
    error(platform::kDosAccessDenied, n >= 1 && n <= recordCount ? kInfoWrite : kInfoWriteAtEnd);
    return;
  }
  // A record appended by another program since the last count is rewritten, not appended again.
  if (n > recordCount) recordCount = countRecords();
  if (n < 1 || n > recordCount) {
    appendRecord();
    return;
  }
  int32_t previous = recNo;
  recNo = n;
  const bool hold = lockingEnabled();
  if (hold && !retryLock([this] { return lockRecord(); })) {
    recNo = previous;
    writeFailed = true;
    error(platform::kDosAccessDenied, kInfoRecordLock);
    return;
  }
  RecordLockRelease release(*this, hold);
  UndoScope undo(*this);  // a failed write puts the record's old bytes back under the lock
  tableState = kTableWritten;
  writeBlock(recordOffset(n), recordBuffer.data(), recordSize);
  if (lastError != 0) {
    writeFailed = true;
    return;
  }
  undo.commit();
}

void DbfFile::writeCurrent() { writeRecordAt(recNo); }

bool DbfFile::holdAppendRegion() {
  if (!lockAppend()) return false;
  // The region is only the append region while the file still ends where it was computed.
  if (!locked || tableLocked || fileSize() == appendLockFileSize) return true;
  unlockRecord();
  return false;
}

bool DbfFile::reserveRecordRoom(int64_t fileBytes) {
  if (fileBytes < 0) fileBytes = fileSize();
  // The record and its end-of-file mark go over the old mark: the file grows by one record. Room is set
  // aside up to a whole chunk, so the next appends find theirs without asking the file system again.
  const int64_t records = recordSize == 0 ? 0 : std::max<int64_t>(fileBytes - headerSize, 0) / recordSize;
  const int64_t from = recordOffset(records + 1);
  int64_t end = from + static_cast<int64_t>(recordSize) + 1;
  if (end <= recordRoomEnd_) return true;
  end = (end + kRecordRoomChunk - 1) / kRecordRoomChunk * kRecordRoomChunk;
  if (!reserveRoom(from, end - from, kInfoWriteAtEnd)) return false;
  recordRoomEnd_ = end;
  return true;
}

void DbfFile::appendRecord() {
  writeFailed = false;
  if (!usable()) return;
  if (readOnly) {
    writeFailed = true;
    error(platform::kDosAccessDenied, kInfoWriteAtEnd);
    return;
  }
  const bool hold = lockingEnabled();
  if (hold && !retryLock([this] { return holdAppendRegion(); })) {
    writeFailed = true;
    error(platform::kDosAccessDenied, kInfoAppendLock);
    return;
  }
  RecordLockRelease release(*this, hold);
  const int64_t bytes = fileSize();
  if (!reserveRecordRoom(bytes)) {
    writeFailed = true;
    return;
  }
  UndoScope undo(*this);  // a failed write cuts the record off again, under the append region
  setUndoSize(bytes);
  tableState = kTableWritten;
  const auto before = static_cast<int32_t>(
      std::clamp<int64_t>(recordSize == 0 ? 0 : (bytes - static_cast<int64_t>(headerSize)) / recordSize, 0, INT32_MAX));
  recordBuffer[recordSize] = kEndOfFileMark;
  writeBlock(recordOffset(static_cast<int64_t>(before) + 1), recordBuffer.data(),
             static_cast<int64_t>(recordSize) + 1);
  if (lastError == 0 && flushMode == kFlushAfterAppend) flush();  // writes the header too
  if (lastError != 0 || writeFailed) {
    writeFailed = true;
    return;
  }
  writeHeader();  // still under the append region: nobody can append behind the record before it is counted
  if (writeFailed) return;
  recNo = before + 1;
  undo.commit();
}

void DbfFile::underHeaderLock(const std::function<bool()>& write) {
  bool lockHeader = shared && !tableLocked;
  if (lockHeader && !retryLock([this] { return file_.lock(0, 8) == 0; })) {
    writeFailed = true;
    error(platform::kDosAccessDenied, kInfoHeaderLock);
    return;
  }
  struct HeaderLock {  // released however the write ends
    DbfFile& table;
    bool held;
    ~HeaderLock() {
      table.headerLocked_ = false;
      if (held) table.file_.unlock(0, 8);
    }
  } release{*this, lockHeader};
  headerLocked_ = lockHeader;
  UndoScope undo(*this);
  if (!write()) {
    writeFailed = true;
    return;
  }
  undo.commit();
}

void DbfFile::writeHeader() {
  writeFailed = false;
  if (!usable() || readOnly) return;  // a file that may not be written keeps its header
  underHeaderLock([this] {
    platform::DateTime today = platform::now();
    header[1] = static_cast<uint8_t>(today.year - 1900);
    header[2] = static_cast<uint8_t>(today.month);
    header[3] = static_cast<uint8_t>(today.day);
    recordCount = countRecords();
    writeLe32(&header[4], static_cast<uint32_t>(recordCount));
    writeBlock(0, header.data(), 8);
    if (lastError != 0) return false;
    tableState = kTableOpen;
    return true;
  });
}

void DbfFile::writeLanguageDriver(uint8_t id) {
  writeFailed = false;
  if (!usable() || tableState == kTableClosed) return;
  if (readOnly) {
    error(platform::kDosAccessDenied, kInfoWrite);
    return;
  }
  underHeaderLock([this, id] {
    writeBlock(kLanguageDriverByte, &id, 1);
    if (lastError != 0) return false;
    header[kLanguageDriverByte] = id;
    return true;
  });
}

// The file was put back as it was before a write: the record count follows its size, and so does the
// header's count (another program may have written the header meanwhile, counting the record taken back).
void DbfFile::afterUndo() {
  recordRoomEnd_ = 0;  // cutting the file gave the room set aside past its end back
  uint64_t bytes = 0;
  if (recordSize == 0 || file_.size(bytes) != 0) return;
  int64_t records = (static_cast<int64_t>(bytes) - static_cast<int64_t>(headerSize)) / recordSize;
  recordCount = static_cast<int32_t>(std::clamp<int64_t>(records, 0, INT32_MAX));
  uint8_t stored[4] = {};
  size_t got = 0;
  if (file_.readAt(4, stored, 4, got) != 0 || got != 4) return;
  if (readLe32(stored) == static_cast<uint32_t>(recordCount)) return;
  bool lockHeader = shared && !tableLocked && !headerLocked_;
  bool held = false;
  for (int attempt = 0; lockHeader && !held && attempt < kRepairLockAttempts; ++attempt) held = file_.lock(0, 8) == 0;
  if (lockHeader && !held) return;
  writeLe32(&header[4], static_cast<uint32_t>(recordCount));
  size_t put = 0;
  file_.writeAt(4, &header[4], 4, put);
  if (held) file_.unlock(0, 8);
}

bool DbfFile::lockRegion(int64_t offset, int64_t length) {
  if (!shared) return true;
  if (!locked) lockDepth = 0;
  int result = tableLocked ? 0 : lock(offset, length);
  if (result == 0) ++lockDepth;
  return result == 0;
}

bool DbfFile::lockRecord() { return lockRegion(kLockBase + recordOffset(recNo), recordSize); }

bool DbfFile::lockAppend() {
  appendLockFileSize = fileSize();
  return lockRegion(kLockBase + appendLockFileSize, static_cast<int64_t>(recordSize) + 1);
}

bool DbfFile::lockTable() {
  tableLocked = lockRegion(kLockBase, kLockBase - 1);
  return tableLocked;
}

void DbfFile::unlockRecord() {
  if (!locked) {
    lockDepth = 0;
    return;
  }
  if (lockDepth > 0) --lockDepth;
  if (lockDepth > 0) return;
  unlock();
  if (flushMode == kFlushAfterUnlock) writeHeader();
  tableLocked = false;
}

}  // namespace dbf
