// dbftool create TABLE FIELD:TYPE:LEN[:DEC][:null]... | --like OTHER [--format dbase3|dbase4|foxpro|vfp]
// [--codepage NAME] [--force]: writes a new empty table, and its memo file when it has memo fields.
//
// A field is NAME:TYPE:LENGTH[:DECIMALS]; types whose length is fixed (D, L, M, G, P, I, Y, B, T) may
// leave it out (BORN:D). In the vfp format a last part "null" lets the field hold null (NOTE:M:null).
// --like copies another table's fields, its format and its code page (byte 29, or its .cpg file); fields
// given as well are added after them. A Visual FoxPro table's hidden _NullFlags field is made anew from
// the nullable fields; an autoincrement field is copied as a plain integer. The format is dBASE III
// unless told or copied (F fields need dBASE IV or FoxPro). FoxPro 2 tables are version 0xF5 with an
// .FPT memo file, or 0x03 without memo fields, as FoxPro writes them; Visual FoxPro tables are 0x30 with
// an .FPT file when they have memo fields. new_table.h gives the types and lengths of each format.
// --codepage marks the table: a page with a language driver ID in byte 29, any other (UTF-8, the ISO
// pages) by a .cpg file beside the table.
//
// Everything is checked before a byte is written: a bad name, type, length or decimals, a type the
// format lacks, a name taken twice, a record too long, and an existing table, memo or .cpg file
// (replaced only with --force) are each refused with one line and exit status 1.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dbf/dbf_file.h"
#include "dbf/new_table.h"
#include "dbftool/code_page_option.h"
#include "dbftool/command.h"
#include "platform/dos_file.h"
#include "platform/file_names.h"

namespace dbftool {

namespace {

int mistake(const std::string& problem) {
  std::fprintf(stderr, "dbftool create: %s\n", problem.c_str());
  return kExitMistake;
}

// NAME:TYPE[:LEN[:DEC]][:null]; false when the text is not of that shape.
bool parseField(const std::string& text, dbf::TableFormat format, dbf::NewField& field) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  field.nullable = parts.size() > 2 && (parts.back() == "null" || parts.back() == "NULL");
  if (field.nullable) parts.pop_back();
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) return false;
  auto number = [](const std::string& s, int& value) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::atoi(s.c_str());
    return true;
  };
  field.name = parts[0];
  field.type = parts[1][0];
  field.length = dbf::fixedFieldLength(static_cast<char>(std::toupper(static_cast<unsigned char>(field.type))), format);
  field.decimals = 0;
  if (parts.size() >= 3 && !number(parts[2], field.length)) return false;
  if (parts.size() == 4 && !number(parts[3], field.decimals)) return false;
  return parts.size() >= 3 || field.length > 0;
}

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  dbf::DataFile file(name, platform::kOpenReadWriteDenyNone);
  file.createFile(1);
  file.writeBlock(0, bytes.data(), static_cast<int64_t>(bytes.size()));
  file.flush();
  file.close();
}

}  // namespace

int runCreate(const std::vector<std::string>& arguments, Output& out) {
  std::vector<std::string> args = arguments;
  CodePageOption codePage = takeCodePageOption(args);
  if (!codePage.problem.empty()) return usageError("create", codePage.problem);
  bool force = false;
  std::string like, formatName;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--force") force = true;
    else if (a == "--like" || a == "--format") {
      if (i + 1 == args.size()) return usageError("create", a + " needs a value");
      (a == "--like" ? like : formatName) = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') return usageError("create", "unknown option " + a);
    else words.push_back(a);
  }
  if (words.empty()) return usageError("create", "give a table and its fields");
  if (words.size() == 1 && like.empty()) return usageError("create", "give the fields, or --like another table");

  dbf::TableFormat format = dbf::TableFormat::kDbase3;
  uint8_t languageDriver = 0;
  std::vector<dbf::NewField> fields;
  std::string likeCpg;  // the page a .cpg file beside the other table names
  if (!like.empty()) {
    dbf::DbfFile other(like);
    other.openMode = kOpenReadDenyNone;
    other.open();
    const bool vfp = dbf::isVisualFoxPro(other.version);
    if (other.version == dbf::kDbfMemo4) format = dbf::TableFormat::kDbase4;
    if (other.version == dbf::kDbfFoxPro2Memo || other.version == dbf::kDbfFoxBase) format = dbf::TableFormat::kFoxPro;
    if (vfp) format = dbf::TableFormat::kVisualFoxPro;
    languageDriver = other.header[dbf::kLanguageDriverByte];
    if (other.codePage.source == dbf::CodePageSource::kCpgFile) likeCpg = other.codePage.page->name();
    for (const dbf::FieldDescriptor& f : other.fields) {
      if (f.isSystem() && f.type == '0') continue;  // _NullFlags: made anew from the nullable fields
      const bool decimals = f.type == 'N' || f.type == 'F' || (f.type == 'B' && vfp);
      dbf::NewField copy{f.name, f.type, f.length, decimals ? f.decimals : 0, vfp && f.nullable()};
      if (copy.type == '+') copy.type = 'I';
      fields.push_back(copy);
      if (f.type == 'F' && format == dbf::TableFormat::kDbase3) format = dbf::TableFormat::kDbase4;  // a dBASE IV table without memos is 0x03
      if ((f.type == 'G' || f.type == 'P') && format == dbf::TableFormat::kDbase3) format = dbf::TableFormat::kFoxPro;
    }
    other.close();
  }
  if (formatName == "dbase3" || formatName == "dBASE3" || formatName == "III") format = dbf::TableFormat::kDbase3;
  else if (formatName == "dbase4" || formatName == "dBASE4" || formatName == "IV") format = dbf::TableFormat::kDbase4;
  else if (formatName == "foxpro" || formatName == "FoxPro") format = dbf::TableFormat::kFoxPro;
  else if (formatName == "vfp" || formatName == "VFP") format = dbf::TableFormat::kVisualFoxPro;
  else if (!formatName.empty())
    return usageError("create", "unknown format " + formatName + " (dbase3, dbase4, foxpro or vfp)");
  for (size_t i = 1; i < words.size(); ++i) {
    dbf::NewField field;
    if (!parseField(words[i], format, field))
      return usageError("create", "a field is NAME:TYPE:LENGTH[:DECIMALS][:null], not " + words[i]);
    fields.push_back(field);
  }
  if (std::string problem = dbf::newTableProblem(fields, format); !problem.empty()) return mistake(problem);
  bool memos = false;
  for (const dbf::NewField& f : fields)
    memos = memos || dbf::isNewMemoField(static_cast<char>(std::toupper(static_cast<unsigned char>(f.type))));

  std::string cpgText = likeCpg;
  if (codePage.page) {
    cpgText.clear();
    languageDriver = codePage.page->languageDriver();
    if (languageDriver == 0) cpgText = codePage.page->name();
  }
  const std::string tableFile = platform::fileNameToCreate(words[0], ".DBF");
  const uint8_t version = dbf::newTableVersion(format, memos);
  const std::string memoFile = platform::companionFileName(tableFile, dbf::newMemoExtension(version));
  const std::string cpgFile = platform::companionFileName(tableFile, ".cpg");
  std::vector<std::string> written = {tableFile};
  if (memos) written.push_back(memoFile);
  if (!cpgText.empty()) written.push_back(cpgFile);
  for (const std::string& name : written) {
    if (!force && platform::isExistingFile(name)) return mistake(name + " exists (--force replaces it)");
  }

  std::vector<uint8_t> bytes = dbf::newTableHeader(fields, version, languageDriver, 0);
  bytes.push_back(dbf::kEndOfFileMark);
  if (memos) writeFile(memoFile, dbf::newMemoHeader(version));
  if (!cpgText.empty()) writeFile(cpgFile, std::vector<uint8_t>(cpgText.begin(), cpgText.end()));
  writeFile(tableFile, bytes);
  out << tableFile << ": " << dbf::formatName(format) << ", "
      << static_cast<long long>(fields.size()) << " fields, record size " << static_cast<long long>(bytes[10] | (bytes[11] << 8))
      << (memos ? ", memo file " + memoFile : std::string()) << '\n';
  return 0;
}

}  // namespace dbftool
