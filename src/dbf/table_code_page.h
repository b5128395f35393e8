// Which code page a table's text is in, and where that was learnt. One rule, strongest first:
//   1. the page the user named (dbfedit --codepage, dbftool ... --codepage);
//   2. a ".cpg" file beside the table (the shapefile convention: its text names the page, "UTF-8",
//      "1252", "ANSI 1251", ...), found by the table's file naming rule (people.dbf -> people.cpg);
//   3. the language driver ID in byte 29 of the header (0x03 Windows ANSI 1252, 0x65 Russian DOS 866, ...);
//   4. code page 437, the program's own.
// A .cpg file whose text names no known page, and an ID whose page the C library cannot convert
// (Kamenicky, Mazovia, Macintosh Greek) or that names none, pass to the next step; the detail says so.
//
// The user's choice is process-wide, set once at start-up like the date settings (setCodePageOption);
// every table opened after follows it.
#pragma once

#include <cstdint>
#include <string>

#include "util/code_page.h"

namespace dbf {

enum class CodePageSource : uint8_t { kOption, kCpgFile, kLanguageDriver, kDefault };

struct TableCodePage {
  const CodePage* page = nullptr;  // never null once chosen
  CodePageSource source = CodePageSource::kDefault;
  std::string detail;  // how it was found, as one phrase for people (UTF-8 text)
};

// The page for the table in `tableFile` (its resolved file name) whose byte 29 is `languageDriverId`;
// `option` is the user's choice (null: none).
TableCodePage chooseTableCodePage(const std::string& tableFile, uint8_t languageDriverId, const CodePage* option);

// The .cpg file beside a table, as the naming rule finds it; "" when there is none.
std::string cpgFileOf(const std::string& tableFile);

// The user's choice for every table opened from now on (null: none, the default).
void setCodePageOption(const CodePage* page);
const CodePage* codePageOption();

}  // namespace dbf
