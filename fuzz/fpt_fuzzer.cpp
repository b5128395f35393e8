// Fuzzes FoxPro's memo files and Visual FoxPro table headers: a blob becomes an .FPT file, memos are
// loaded at block numbers taken from the blob and some are saved back, each save reading back as written
// by the block header's length; then the blob's tail, given a Visual FoxPro version byte, is opened as a
// table and every field of every record is decoded.
//
// Blob: byte 0 which loads are followed by a save, bytes 1-16 four 32-bit block numbers, the rest the
// file. The only run-time errors allowed are those a damaged file may cause (1001, 1009, 1011, 213);
// anything else (a crash, a sanitizer report, a hang) is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/data_file.h"
#include "base/runtime_error.h"
#include "dbf/dbf_table.h"
#include "dbf/field_value.h"
#include "memo/fpt_memo.h"
#include "platform/dos_file.h"
#include "util/dates.h"
#include "fuzz_files.h"

namespace {

const std::string& scratch() {
  static const std::string base = [] {
    auto dir = std::filesystem::temp_directory_path() / ("fpt-fuzz-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    dbf::DataFile::initLayer();
    dbf::initDateSettings();
    return (dir / "F").string();
  }();
  return base;
}

void expectDamageError(const dbf::RuntimeError& e) {
  if (e.code() != dbf::kErrDamagedDbt && e.code() != dbf::kErrCollectionIndex && e.code() != dbf::kErrBadVersion &&
      e.code() != dbf::kErrDamagedDbf && e.code() != dbf::kErrBadMemoBlock)
    std::abort();
}

std::string storedText(dbf::DbtMemo& memo) {
  std::string stored;
  for (int n = 0; n < memo.lineCount(); ++n) {
    stored += memo.getLine(n);
    if ((memo.lastTag != dbf::kSoftReturn && n + 1 < memo.lineCount())) stored += "\r\n";
  }
  return stored;
}

void exerciseMemo(uint8_t saveMask, const uint32_t* blocks, const uint8_t* file, size_t size) {
  const std::string& base = scratch();
  writeWhole(base + ".FPT", file, size);
  dbf::FptMemo memo(base);
  try {
    memo.openMemo();
  } catch (const dbf::RuntimeError& e) {
    expectDamageError(e);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    try {
      memo.loadMemo(static_cast<int32_t>(blocks[i] & 0x7FFFFFFF));
      if ((saveMask >> i) & 1) {
        memo.putLine(-1, "saved by the fuzzer " + std::to_string(i));
        const std::string stored = storedText(memo);
        const int32_t at = memo.saveMemo(static_cast<int32_t>(blocks[i] & 0x7FFFFFFF));
        if (at <= 0) std::abort();
        const std::string bytes = readWhole(base + ".FPT");
        const size_t offset = static_cast<size_t>(at) * static_cast<size_t>(memo.blockSize);
        if (offset + 8 > bytes.size()) std::abort();
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
        const uint32_t length = dbf::FptMemo::getBe32(b + 4);
        if (offset + 8 + length > bytes.size() || bytes.substr(offset + 8, length) != stored) std::abort();
      }
    } catch (const dbf::RuntimeError& e) {
      expectDamageError(e);
    }
  }
}

void exerciseTable(const uint8_t* data, size_t size) {
  if (size < 1) return;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes[0] = static_cast<char>(0x30 + static_cast<uint8_t>(bytes[0]) % 3);  // a Visual FoxPro version
  const std::string& base = scratch();
  writeWhole(base + ".DBF", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  try {
    dbf::DbfTable table(base + ".DBF");
    table.open();
    int records = 0;
    for (table.goTo(dbf::kMoveFirst); !table.eof && records < 500; table.goTo(dbf::kMoveNext), ++records) {
      for (const dbf::FieldDescriptor& f : table.fields) {
        if (dbf::isTypedField(f)) (void)dbf::typedValueText(f, table.recordBuffer.data());
        (void)dbf::isNullValue(f, table.recordBuffer.data());
        (void)table.memoBlockOf(f);
      }
    }
  } catch (const dbf::RuntimeError& e) {
    expectDamageError(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t prefix[17] = {};
  std::memcpy(prefix, data, size < 17 ? size : 17);
  uint32_t blocks[4];
  for (int i = 0; i < 4; ++i) blocks[i] = dbf::FptMemo::getBe32(prefix + 1 + 4 * i);
  const uint8_t* file = size > 17 ? data + 17 : data;
  const size_t fileSize = size > 17 ? size - 17 : 0;
  exerciseMemo(prefix[0], blocks, file, fileSize);
  exerciseTable(file, fileSize);
  return 0;
}
