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
// Offsets are 64-bit throughout; record numbers stay 32-bit signed, as the move codes need.
#include "dbf/dbf_file.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"

namespace dbf {

namespace {
constexpr std::chrono::microseconds kLockRetryPause{50};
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
    offset += f.length;
    fields.push_back(std::move(f));
  }
  if (std::string why = fieldLengthDamage(offset - 1, recordSize); !why.empty())
    return {kErrDamagedDbf, why};
  recordCount = countRecords();
  recNo = 0;
  eof = bof = false;
  return {};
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
  if (!usable()) return;
  if (readOnly) {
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
  if (lockingEnabled() && !retryLock([this] { return lockRecord(); })) {
    recNo = previous;
    error(platform::kDosAccessDenied, kInfoRecordLock);
    return;
  }
  tableState = kTableWritten;
  writeBlock(recordOffset(n), recordBuffer.data(), recordSize);
  unlockRecord();
}

void DbfFile::writeCurrent() { writeRecordAt(recNo); }

void DbfFile::appendRecord() {
  if (!usable()) return;
  if (readOnly) {
    error(platform::kDosAccessDenied, kInfoWriteAtEnd);
    return;
  }
  if (lockingEnabled()) {
    bool held = retryLock([this] {
      if (!lockAppend()) return false;
      // The region is only the append region while the file still ends where it was computed.
      if (!locked || tableLocked || fileSize() == appendLockFileSize) return true;
      unlockRecord();
      return false;
    });
    if (!held) {
      error(platform::kDosAccessDenied, kInfoAppendLock);
      return;
    }
  }
  tableState = kTableWritten;
  int32_t before = countRecords();
  recordBuffer[recordSize] = kEndOfFileMark;
  writeBlock(recordOffset(static_cast<int64_t>(before) + 1), recordBuffer.data(),
             static_cast<int64_t>(recordSize) + 1);
  if (flushMode == kFlushAfterAppend) flush();
  unlockRecord();
  recNo = before + 1;
  writeHeader();
}

void DbfFile::writeHeader() {
  if (!usable() || readOnly) return;  // a file that may not be written keeps its header
  bool lockHeader = shared && !tableLocked;
  if (lockHeader && !retryLock([this] { return file_.lock(0, 8) == 0; })) {
    error(platform::kDosAccessDenied, kInfoHeaderLock);
    return;
  }
  struct HeaderLock {  // released however the write ends
    platform::DosFile* file;
    ~HeaderLock() {
      if (file) file->unlock(0, 8);
    }
  } release{lockHeader ? &file_ : nullptr};

  platform::DateTime today = platform::now();
  header[1] = static_cast<uint8_t>(today.year - 1900);
  header[2] = static_cast<uint8_t>(today.month);
  header[3] = static_cast<uint8_t>(today.day);
  recordCount = countRecords();
  writeLe32(&header[4], static_cast<uint32_t>(recordCount));
  writeBlock(0, header.data(), 8);
  tableState = kTableOpen;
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
