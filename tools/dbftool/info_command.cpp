// dbftool info TABLE [--codepage NAME]: what the table's header says. The record count is the engine's,
// taken from the file size; when header bytes 4-7 say otherwise that is shown beside it. The code page
// is the one the table's text is read in, with where it came from (--codepage, a .cpg file, byte 29, or
// the default); field names are decoded through it. On a terminal, control characters in the names are
// shown as escapes. The version is named ("Visual FoxPro", "FoxPro 2 with memo", ...), with the
// table flags of header byte 28 and each field's FoxPro flags (system, null, binary, autoincrement).
#include <cstdio>

#include "dbf/dbf_table.h"
#include "dbftool/code_page_option.h"
#include "dbftool/command.h"
#include "dbftool/table_text.h"
#include "platform/standard_streams.h"
#include "util/code_page_names.h"

namespace dbftool {

namespace {

std::string versionText(uint8_t version) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", version);
  return std::string(hex) + " (" + dbf::versionName(version) + ")";
}

std::string tableFlagsText(uint8_t flags) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", flags);
  std::string text = hex;
  std::string names;
  auto add = [&names](const char* name) { names += (names.empty() ? "" : ", ") + std::string(name); };
  if (flags & dbf::kTableHasCdx) add("structural index");
  if (flags & dbf::kTableHasMemo) add("memo file");
  if (flags & dbf::kTableInDatabase) add("database container");
  return names.empty() ? text : text + " (" + names + ")";
}

std::string fieldFlagsText(const dbf::FieldDescriptor& f) {
  std::string names;
  auto add = [&names](const std::string& name) { names += (names.empty() ? "" : " ") + name; };
  if (f.isSystem()) add("system");
  if (f.nullable()) add("null");
  if (f.binary() && !f.autoIncrement()) add("binary");  // the autoincrement flag holds the binary bit
  if (f.autoIncrement())
    add("autoincrement(next " + std::to_string(f.autoNext) + ", step " + std::to_string(f.autoStep) + ")");
  return names;
}

std::string padTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string rightAligned(long long value, size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string codePageText(const dbf::TableCodePage& codePage) {
  std::string name = codePage.page->name();
  switch (codePage.source) {
    case dbf::CodePageSource::kOption: return name + " (--codepage)";
    case dbf::CodePageSource::kCpgFile: return name + " (.cpg file: " + codePage.detail + ")";
    case dbf::CodePageSource::kLanguageDriver: return name + " (" + codePage.detail + ")";
    case dbf::CodePageSource::kDefault: break;
  }
  return name + " (default: " + codePage.detail + ")";
}

}  // namespace

int runInfo(const std::vector<std::string>& arguments, Output& out) {
  std::vector<std::string> args = arguments;
  CodePageOption codePage = takeCodePageOption(args);
  if (!codePage.problem.empty()) return usageError("info", codePage.problem);
  if (args.size() != 1) return usageError("info", "give one table");
  dbf::setCodePageOption(codePage.page);
  dbf::DbfTable table(args[0]);
  table.openMode = kOpenReadDenyNone;  // nothing is written: read-only files will do
  bool terminal = platform::standardOutputIsTerminal();
  TableText tableText(table.codePage.page);
  TableText fileNames(dbf::codePageNamed("utf-8"));  // file names are the UTF-8 they are
  auto shown = [terminal, &tableText](std::string_view text) {
    return terminal ? tableText.visible(text) : tableText.text(text);
  };
  table.open();
  int32_t records = table.countRecords();
  uint32_t headerCount = dbf::readLe32(&table.header[4]);
  // Byte 1 is the year less 1900 as dBASE writes it (126 for 2026); FoxPro writes the last two digits
  // (26), which are read as this century below 80, as other readers do.
  char date[16];
  const int year = table.header[1] < 80 ? 2000 + table.header[1] : 1900 + table.header[1];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, table.header[2], table.header[3]);

  out << "Table        " << (terminal ? fileNames.visible(table.fileName) : table.fileName) << '\n';
  out << "Version      " << versionText(table.version) << '\n';
  out << "Code page    " << codePageText(table.codePage) << '\n';
  out << "Last update  " << date << '\n';
  out << "Flags        " << tableFlagsText(table.header[dbf::kTableFlagsByte]) << '\n';
  out << "Records      " << static_cast<long long>(records);
  if (headerCount != static_cast<uint32_t>(records))
    out << " (the header says " << static_cast<long long>(headerCount) << ")";
  out << '\n';
  out << "Header size  " << static_cast<long long>(table.headerSize) << " bytes\n";
  out << "Record size  " << static_cast<long long>(table.recordSize) << " bytes\n";
  out << "Fields       " << static_cast<long long>(table.fieldCount) << "\n\n";
  out << "    #  Name        Type  Length  Decimals  Flags\n";
  for (int n = 1; n <= table.fieldCount; ++n) {
    std::string name = table.fieldName(n);
    size_t width = table.codePage.page->decode(name).size();
    out << rightAligned(n, 5) << "  " << shown(name) << std::string(width < 10 ? 10 - width : 0, ' ') << "  ";
    char type = table.fieldType(n);
    out << padTo(std::string(1, type >= 32 && type < 127 ? type : '?'), 4);
    out << rightAligned(table.fieldLen(n), 8) << rightAligned(table.fieldDec(n), 10);
    const std::string flags = fieldFlagsText(table.fields[static_cast<size_t>(n) - 1]);
    if (!flags.empty()) out << "  " << flags;
    out << '\n';
  }
  table.close();
  return 0;
}

}  // namespace dbftool
