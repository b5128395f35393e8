// libFuzzer target for the table engine: a blob becomes a table file and its memo file, which are
// opened and read through every record, field and memo, then written and appended to.
//
// Blob layout: bytes 0-3 (little-endian) give the table's length, taken modulo what follows; the table's
// bytes come next and the memo file's bytes after them. Engine run-time errors (a refused table, a damaged
// memo file) are the expected way out; anything else (a crash, a sanitizer report, another exception, a
// hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "dbf/dbf_table.h"
#include "memo/dbt_memo.h"
#include "platform/dos_file.h"
#include "util/dates.h"
#include "util/text.h"

namespace {

constexpr int kMaxRecordsRead = 2000;

const std::string& workDir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "dbf-fuzz-XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    return d;
  }();
  return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  platform::DosFile f;
  if (f.create(path, platform::kOpenReadWriteCompat) != 0) std::abort();
  size_t put = 0;
  if (size > 0 && f.writeAt(0, data, size, put) != 0) std::abort();
  f.close();
}

void readMemos(dbf::DbfTable& table, dbf::DbtMemo* memo) {
  if (!memo) return;
  for (const dbf::FieldDescriptor& f : table.fields) {
    if (f.type != 'M') continue;
    int32_t block = dbf::textToLong(dbf::trimRight(table.getFieldAt(f.number)));
    try {
      memo->loadMemo(block);
      for (int i = 0; i < memo->lineCount(); ++i) memo->getLine(i);
    } catch (const dbf::RuntimeError&) {
      // A damaged memo ends the memo read, not the table walk.
    }
  }
}

void readRecord(dbf::DbfTable& table, dbf::DbtMemo* memo) {
  for (int n = 0; n <= table.fieldCount + 1; ++n) {  // one beyond each end as well
    table.getFieldAt(n);
    table.getDisplayAt(n);
    table.getNumberAt(n);
    table.getDateAt(n);
    table.getLogicalAt(n);
    table.fieldName(n);
  }
  readMemos(table, memo);
}

void exercise(const std::string& name, const uint8_t* data, size_t size) {
  dbf::DbfTable table(name);
  table.open();
  std::unique_ptr<dbf::DbtMemo> memo;
  if (table.memoLayout() != 0) {
    try {
      memo = dbf::newDbtMemo(name, table.memoLayout());
      memo->openMemo();
    } catch (const dbf::RuntimeError&) {
      memo.reset();
    }
  }
  int read = 0;
  for (table.goTo(dbf::kMoveFirst); !table.eof && read < kMaxRecordsRead; table.goTo(dbf::kMoveNext), ++read)
    readRecord(table, memo.get());
  table.goTo(dbf::kMoveLast);
  table.goTo(dbf::kMovePrevious);
  table.goTo(table.recordCount + 1);
  // Writes: every field of the first record set from the blob's bytes, the record rewritten, then
  // appended as a new one (after whatever stray bytes the file has).
  table.goTo(dbf::kMoveFirst);
  std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
  for (int n = 1; n <= table.fieldCount; ++n) {
    table.putFieldAt(n, text);
    table.putDisplayAt(n, text);
    table.putNumberAt(n, 1e300);
    table.putDateAt(n, 2451545);
  }
  table.writeCurrent();
  table.appendRecord();
  table.deleteRecord();
  table.goTo(dbf::kMoveLast);
  readRecord(table, memo.get());
  table.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::string& dir = workDir();
  uint32_t declared = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
  size_t rest = size - 4;
  size_t tableBytes = declared % (rest + 1);
  writeFile(dir + "/T.DBF", data + 4, tableBytes);
  writeFile(dir + "/T.DBT", data + 4 + tableBytes, rest - tableBytes);
  try {
    exercise(dir + "/T", data + 4, rest);
  } catch (const dbf::RuntimeError&) {
    // The engine refused the files: the expected end for damaged input.
  }
  return 0;
}
