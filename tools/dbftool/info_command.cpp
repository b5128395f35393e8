// dbftool info TABLE: what the table's header says. The record count is the engine's, taken from the
// file size; when header bytes 4-7 say otherwise that is shown beside it. On a terminal, control bytes
// in the names are shown as escapes.
#include <cstdio>

#include "dbf/dbf_table.h"
#include "dbftool/command.h"
#include "dbftool/cp437.h"
#include "platform/standard_streams.h"

namespace dbftool {

namespace {

std::string versionText(uint8_t version) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", version);
  switch (version) {
    case dbf::kDbfPlain: return std::string(hex) + " (no memo file)";
    case dbf::kDbfMemo3: return std::string(hex) + " (memo file, dBASE III layout)";
    case dbf::kDbfMemo4: return std::string(hex) + " (memo file, dBASE IV layout)";
    case dbf::kDbfMemoFlag: return std::string(hex) + " (memo flag, no memo file layout)";
    default: return hex;
  }
}

std::string padTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string rightAligned(long long value, size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

int runInfo(const std::vector<std::string>& args, Output& out) {
  if (args.size() != 1) return usageError("info", "give one table");
  dbf::DbfTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written: read-only files will do
  bool terminal = platform::standardOutputIsTerminal();
  auto shown = [terminal](std::string_view text) { return terminal ? toVisibleUtf8(text) : toUtf8(text); };
  table.open();
  int32_t records = table.countRecords();
  uint32_t headerCount = dbf::readLe32(&table.header[4]);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + table.header[1], table.header[2],
                table.header[3]);

  out << "Table        " << shown(table.fileName) << '\n';
  out << "Version      " << versionText(table.version) << '\n';
  out << "Last update  " << date << '\n';
  out << "Records      " << static_cast<long long>(records);
  if (headerCount != static_cast<uint32_t>(records))
    out << " (the header says " << static_cast<long long>(headerCount) << ")";
  out << '\n';
  out << "Header size  " << static_cast<long long>(table.headerSize) << " bytes\n";
  out << "Record size  " << static_cast<long long>(table.recordSize) << " bytes\n";
  out << "Fields       " << static_cast<long long>(table.fieldCount) << "\n\n";
  out << "    #  Name        Type  Length  Decimals\n";
  for (int n = 1; n <= table.fieldCount; ++n) {
    out << rightAligned(n, 5) << "  " << padTo(shown(table.fieldName(n)), 10) << "  ";
    char type = table.fieldType(n);
    out << padTo(std::string(1, type >= 32 && type < 127 ? type : '?'), 4);
    out << rightAligned(table.fieldLen(n), 8) << rightAligned(table.fieldDec(n), 10) << '\n';
  }
  table.close();
  return 0;
}

}  // namespace dbftool
