// The catalogue of code pages: finding a page by the names people and files give it, and by the language
// driver ID that dBASE, FoxPro and Visual FoxPro write into byte 29 of a table's header.
//
// Names are taken without regard to case, spaces, dashes, dots and underscores: "cp1252", "1252",
// "CP-1252", "windows-1252", "ANSI 1252" and "ibm850" name what they say; "utf-8" and "utf8" (also the
// Windows number 65001) UTF-8; "OEM" the DOS page 437; "ISO-8859-1", "88591", "8859-5", "latin1" the
// ISO pages; "KOI8-R"; "mac_roman", "macintosh", "mac_cyrillic", "mac_latin2"; and the double-byte
// pages as "932"/"sjis"/"shift_jis", "936"/"gbk"/"gb2312", "949"/"euc-kr"/"uhc", "950"/"big5". These
// are the spellings shapefile ".cpg" files use.
//
// Pages are made on first use and live as long as the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/code_page.h"

namespace dbf {

// The page a name means; null when the name means none this system knows.
const CodePage* codePageNamed(std::string_view name);

// Code page 437: the program's own tables, and any table that names no other page.
const CodePage& defaultCodePage();

// The names a user can give, as a comma-separated list for usage messages.
std::string knownCodePageNames();

// An entry of the language driver table: the ID, the page it names (in the catalogue's spelling, or the
// page's usual name where the C library has no converter: "cp895" Kamenicky, "cp620" Mazovia,
// "mac_greek"), and what it was written for.
struct LanguageDriver {
  uint8_t id;
  const char* page;
  const char* writtenFor;
};

// The entry for byte 29 = `id`; null for 0 and for IDs that name no page.
const LanguageDriver* languageDriver(uint8_t id);

}  // namespace dbf
