/*
 * Turns a loosely typed page name into a code page object, and a language driver ID into a page
 * name. A name is folded, matched against the page table, then the aliases, then number patterns;
 * the resulting catalogue spelling selects a description, from which the page is built once and
 * cached. The default page uses the same cache but falls back on a built-in table. The driver
 * table stands apart: its entries hold page names as text, which become pages only through the
 * name lookup.
 */
#include "util/code_page_names.h"

#include <cctype>
#include <map>
#include <memory>

#include "platform/cp437.h"

namespace dbf {

namespace {

using Kind = CodePageKind;

// Every page the catalogue offers, with the C library's converter and the language driver ID written
// for it (the DOS or Windows ID where a page has several).
constexpr CodePage::Description kPages[] = {
    {"cp437", "IBM437", Kind::kSingleByte, 0x01},
    {"cp737", "CP737", Kind::kSingleByte, 0x6A},
    {"cp850", "IBM850", Kind::kSingleByte, 0x02},
    {"cp852", "IBM852", Kind::kSingleByte, 0x64},
    {"cp857", "IBM857", Kind::kSingleByte, 0x6B},
    {"cp860", "IBM860", Kind::kSingleByte, 0x24},
    {"cp861", "IBM861", Kind::kSingleByte, 0x67},
    {"cp863", "IBM863", Kind::kSingleByte, 0x1C},
    {"cp865", "IBM865", Kind::kSingleByte, 0x66},
    {"cp866", "IBM866", Kind::kSingleByte, 0x65},
    {"cp874", "CP874", Kind::kSingleByte, 0x7C},
    {"cp1250", "CP1250", Kind::kSingleByte, 0xC8},
    {"cp1251", "CP1251", Kind::kSingleByte, 0xC9},
    {"cp1252", "CP1252", Kind::kSingleByte, 0x03},
    {"cp1253", "CP1253", Kind::kSingleByte, 0xCB},
    {"cp1254", "CP1254", Kind::kSingleByte, 0xCA},
    {"cp1255", "CP1255", Kind::kSingleByte, 0x7D},
    {"cp1256", "CP1256", Kind::kSingleByte, 0x7E},
    {"cp1257", "CP1257", Kind::kSingleByte, 0},
    {"cp1258", "CP1258", Kind::kSingleByte, 0},
    {"mac_roman", "MACINTOSH", Kind::kSingleByte, 0x04},
    {"mac_cyrillic", "MAC-CYRILLIC", Kind::kSingleByte, 0x96},
    {"mac_latin2", "MAC-CENTRALEUROPE", Kind::kSingleByte, 0x97},
    {"iso-8859-1", "ISO-8859-1", Kind::kSingleByte, 0},
    {"iso-8859-2", "ISO-8859-2", Kind::kSingleByte, 0},
    {"iso-8859-3", "ISO-8859-3", Kind::kSingleByte, 0},
    {"iso-8859-4", "ISO-8859-4", Kind::kSingleByte, 0},
    {"iso-8859-5", "ISO-8859-5", Kind::kSingleByte, 0},
    {"iso-8859-6", "ISO-8859-6", Kind::kSingleByte, 0},
    {"iso-8859-7", "ISO-8859-7", Kind::kSingleByte, 0},
    {"iso-8859-8", "ISO-8859-8", Kind::kSingleByte, 0},
    {"iso-8859-9", "ISO-8859-9", Kind::kSingleByte, 0},
    {"iso-8859-10", "ISO-8859-10", Kind::kSingleByte, 0},
    {"iso-8859-11", "ISO-8859-11", Kind::kSingleByte, 0},
    {"iso-8859-13", "ISO-8859-13", Kind::kSingleByte, 0},
    {"iso-8859-14", "ISO-8859-14", Kind::kSingleByte, 0},
    {"iso-8859-15", "ISO-8859-15", Kind::kSingleByte, 0},
    {"iso-8859-16", "ISO-8859-16", Kind::kSingleByte, 0},
    {"koi8-r", "KOI8-R", Kind::kSingleByte, 0},
    {"koi8-u", "KOI8-U", Kind::kSingleByte, 0},
    {"cp932", "CP932", Kind::kDoubleByte, 0x7B},
    {"cp936", "CP936", Kind::kDoubleByte, 0x7A},
    {"cp949", "CP949", Kind::kDoubleByte, 0x79},
    {"cp950", "CP950", Kind::kDoubleByte, 0x78},
    {"utf-8", "UTF-8", Kind::kUtf8, 0},
};

// Other spellings, after folding (lower case; no spaces, dashes, dots, underscores).
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"utf8", "utf-8"},          {"65001", "utf-8"},        {"oem", "cp437"},          {"ansi", "cp1252"},
    {"latin1", "iso-8859-1"},   {"latin2", "iso-8859-2"},  {"latin9", "iso-8859-15"}, {"koi8r", "koi8-r"},
    {"koi8u", "koi8-u"},        {"macroman", "mac_roman"}, {"macintosh", "mac_roman"}, {"mac", "mac_roman"},
    {"maccyrillic", "mac_cyrillic"}, {"maclatin2", "mac_latin2"}, {"maccentraleurope", "mac_latin2"},
    {"sjis", "cp932"},          {"shiftjis", "cp932"},     {"mskanji", "cp932"},      {"windows31j", "cp932"},
    {"gbk", "cp936"},           {"gb2312", "cp936"},       {"euccn", "cp936"},        {"uhc", "cp949"},
    {"euckr", "cp949"},         {"ksc5601", "cp949"},      {"ksc56011987", "cp949"},  {"big5", "cp950"},
};

// Prefixes that may stand before a page's number.
constexpr const char* kNumberPrefixes[] = {"windows", "win", "ansi", "oem", "ibm", "dos", "cp", "ms"};

// Catalogue names pass through here as well as the caller's text, so both sides of a comparison
// lose the same characters: "ISO-8859-1" and "iso_8859.1" both become "iso88591".
std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_' || c == '.' || c == '\t') continue;
    // tolower is defined only for unsigned char values and EOF, so a byte from 0x80 up must not
    // reach it as a negative char.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Empty text is no number; catalogueName relies on a true result meaning there are digits to
// append to "cp".
bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The catalogue name a folded spelling means, or "" when none.
std::string catalogueName(const std::string& f) {
  // The table keeps names in the spelling handed back to callers, so each one is folded for the
  // comparison.
  for (const auto& page : kPages) {
    if (f == folded(page.name)) return page.name;
  }
  // Aliases are stored already folded and compared as they stand, so an entry with a capital or a
  // dash would never match. They come before the number rules because spellings such as "gb2312"
  // and "windows31j" fit none of those.
  for (const auto& [alias, name] : kAliases) {
    if (f == alias) return name;
  }
  std::string number;
  // "iso8859" is 7 characters long, so "iso885912" leaves "12" and gives "885912", the same form
  // as a bare ISO number.
  if (f.rfind("iso8859", 0) == 0) number = "8859" + f.substr(7);
  else if (allDigits(f)) number = f;
  else {
    for (const char* prefix : kNumberPrefixes) {
      std::string p = prefix;
      // Digits must run to the end after the prefix: "ansi1252" gives "1252", while "win1252x"
      // matches no prefix and leaves the number empty.
      if (f.size() > p.size() && f.rfind(p, 0) == 0 && allDigits(f.substr(p.size()))) {
        number = f.substr(p.size());
        break;
      }
    }
  }
  if (number.empty()) return {};
  // "88595" becomes "iso-8859-5" and "885915" becomes "iso-8859-15". A bare "8859" has no part
  // number and falls through to "cp8859", which the table does not hold.
  if (number.rfind("8859", 0) == 0 && number.size() > 4) return "iso-8859-" + number.substr(4);
  // A bare "65001" was already caught as an alias; this serves prefixed forms such as "cp65001".
  if (number == "65001") return "utf-8";
  // The number is not checked against the table here: "cp9999" is returned as it is, and
  // description then answers null.
  return "cp" + number;
}

// Compares the exact catalogue spelling, so a name has to go through catalogueName first. The
// result points into the static table and stays valid for the whole run.
const CodePage::Description* description(const std::string& name) {
  for (const auto& page : kPages) {
    if (name == page.name) return &page;
  }
  return nullptr;
}

// Pages made so far; a page the C library cannot convert is remembered as null.
const CodePage* made(const CodePage::Description& d) {
  // The map owns the pages and nothing erases them, so the raw pointers handed out stay valid as
  // more pages are added.
  static std::map<std::string, std::unique_ptr<CodePage>> pages;
  auto it = pages.find(d.name);
  // Testing for a missing entry, not for a null page, keeps a failed make from being repeated on
  // later requests.
  if (it == pages.end()) it = pages.emplace(d.name, CodePage::make(d)).first;
  return it->second.get();
}

// Each ID appears once, but IDs may share a page: 0x02, 0x0A and 0x10 all mean cp850. Every
// nonzero ID in kPages is listed here under the same page name, so an ID written for a page reads
// back as that page; keep the two tables in step.
constexpr LanguageDriver kDrivers[] = {
    {0x01, "cp437", "U.S. MS-DOS"},
    {0x02, "cp850", "International MS-DOS"},
    {0x03, "cp1252", "Windows ANSI"},
    {0x04, "mac_roman", "Standard Macintosh"},
    {0x08, "cp865", "Danish OEM"},
    {0x09, "cp437", "Dutch OEM"},
    {0x0A, "cp850", "Dutch OEM (secondary)"},
    {0x0B, "cp437", "Finnish OEM"},
    {0x0D, "cp437", "French OEM"},
    {0x0E, "cp850", "French OEM (secondary)"},
    {0x0F, "cp437", "German OEM"},
    {0x10, "cp850", "German OEM (secondary)"},
    {0x11, "cp437", "Italian OEM"},
    {0x12, "cp850", "Italian OEM (secondary)"},
    {0x13, "cp932", "Japanese Shift-JIS"},
    {0x14, "cp850", "Spanish OEM (secondary)"},
    {0x15, "cp437", "Swedish OEM"},
    {0x16, "cp850", "Swedish OEM (secondary)"},
    {0x17, "cp865", "Norwegian OEM"},
    {0x18, "cp437", "Spanish OEM"},
    {0x19, "cp437", "English OEM (Britain)"},
    {0x1A, "cp850", "English OEM (Britain) (secondary)"},
    {0x1B, "cp437", "English OEM (U.S.)"},
    {0x1C, "cp863", "French OEM (Canada)"},
    {0x1D, "cp850", "French OEM (secondary)"},
    {0x1F, "cp852", "Czech OEM"},
    {0x22, "cp852", "Hungarian OEM"},
    {0x23, "cp852", "Polish OEM"},
    {0x24, "cp860", "Portuguese OEM"},
    {0x25, "cp850", "Portuguese OEM (secondary)"},
    {0x26, "cp866", "Russian OEM"},
    {0x37, "cp850", "English OEM (U.S.) (secondary)"},
    {0x40, "cp852", "Romanian OEM"},
    {0x4D, "cp936", "Chinese GBK (PRC)"},
    {0x4E, "cp949", "Korean (ANSI/OEM)"},
    {0x4F, "cp950", "Chinese Big 5 (Taiwan)"},
    {0x50, "cp874", "Thai (ANSI/OEM)"},
    {0x57, "cp1252", "ANSI"},
    {0x58, "cp1252", "Western European ANSI"},
    {0x59, "cp1252", "Spanish ANSI"},
    {0x64, "cp852", "Eastern European MS-DOS"},
    {0x65, "cp866", "Russian MS-DOS"},
    {0x66, "cp865", "Nordic MS-DOS"},
    {0x67, "cp861", "Icelandic MS-DOS"},
    {0x68, "cp895", "Kamenicky (Czech) MS-DOS"},
    {0x69, "cp620", "Mazovia (Polish) MS-DOS"},
    {0x6A, "cp737", "Greek MS-DOS (437G)"},
    {0x6B, "cp857", "Turkish MS-DOS"},
    {0x78, "cp950", "Traditional Chinese (Hong Kong SAR, Taiwan) Windows"},
    {0x79, "cp949", "Korean Windows"},
    {0x7A, "cp936", "Chinese Simplified (PRC, Singapore) Windows"},
    {0x7B, "cp932", "Japanese Windows"},
    {0x7C, "cp874", "Thai Windows"},
    {0x7D, "cp1255", "Hebrew Windows"},
    {0x7E, "cp1256", "Arabic Windows"},
    {0x96, "mac_cyrillic", "Russian Macintosh"},
    {0x97, "mac_latin2", "Macintosh EE"},
    {0x98, "mac_greek", "Greek Macintosh"},
    {0xC8, "cp1250", "Eastern European Windows"},
    {0xC9, "cp1251", "Russian Windows"},
    {0xCA, "cp1254", "Turkish Windows"},
    {0xCB, "cp1253", "Greek Windows"},
};

}  // namespace

// "Windows-1252" folds to "windows1252", loses its prefix, becomes "cp1252" and finds its entry.
// Null covers two cases: no entry for the name, or an entry whose page could not be made.
const CodePage* codePageNamed(std::string_view name) {
  const CodePage::Description* d = description(catalogueName(folded(name)));
  return d ? made(*d) : nullptr;
}

const CodePage& defaultCodePage() {
  static const CodePage* page = [] {
    // cp437 has to stay the first entry of kPages, since it is picked by position here and for the
    // fallback.
    const CodePage* p = made(kPages[0]);
    if (p) return p;
    // A C library without its code page converters still leaves the program its own table of code
    // page 437: ASCII below 0x80, the screen's characters above.
    std::array<char32_t, 256> characters;
    // The array starts uninitialised, so the loop has to fill all 256 places.
    for (int b = 0; b < 256; ++b)
      characters[b] = b < 0x80 ? static_cast<char32_t>(b) : platform::cp437ToUnicode(static_cast<uint8_t>(b));
    // Static, so the page outlives the lambda. The cache in made still holds null for cp437, so
    // this page is reached only through defaultCodePage.
    static std::unique_ptr<CodePage> fallback = CodePage::fromTable(kPages[0], characters);
    return static_cast<const CodePage*>(fallback.get());
  }();
  return *page;
}

// Lists the table in its own order without making any page, so a name can appear here although
// codePageNamed gives null for it.
std::string knownCodePageNames() {
  std::string names;
  for (const auto& page : kPages) {
    if (!names.empty()) names += ", ";
    names += page.name;
  }
  return names;
}

// A found entry does not promise a usable page: 0x98 gives "mac_greek", for which codePageNamed
// returns null.
const LanguageDriver* languageDriver(uint8_t id) {
  for (const LanguageDriver& d : kDrivers) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace dbf
