// dbftool set-codepage TABLE NAME: marks a table as holding text in code page NAME by writing the page's
// language driver ID into byte 29 of its header, and nothing else: no other byte of the file changes,
// not even the date of last update. The byte is written under the lock of the header bytes that every
// header update takes, so it never meets another program's header write half done.
//
// Pages without an ID (UTF-8, the ISO and KOI8 pages) cannot be named in byte 29: the usage error says
// to write a .cpg file instead. A .cpg file beside the table still decides over byte 29; a note on
// standard error says so.
#include <cstdio>

#include "dbf/dbf_file.h"
#include "dbftool/code_page_option.h"
#include "dbftool/command.h"
#include "util/code_page_names.h"

namespace dbftool {

int runSetCodePage(const std::vector<std::string>& args, Output& out) {
  if (args.size() != 2) return usageError("set-codepage", "give a table and a code page name");
  const dbf::CodePage* page = dbf::codePageNamed(args[1]);
  if (!page) return usageError("set-codepage", unknownCodePage(args[1]));
  if (page->languageDriver() == 0)
    return usageError("set-codepage", std::string(page->name()) +
                                          " has no language driver ID for byte 29; a .cpg file beside the "
                                          "table (holding \"" + page->name() + "\") names it instead");
  dbf::setCodePageOption(nullptr);
  dbf::DbfFile table(args[0]);
  table.open();
  uint8_t before = table.header[dbf::kLanguageDriverByte];
  table.writeLanguageDriver(page->languageDriver());
  char ids[48];
  std::snprintf(ids, sizeof ids, "byte 29 = 0x%02X (was 0x%02X)", page->languageDriver(), before);
  out << table.fileName << ": " << ids << ", " << page->name() << '\n';
  table.chooseCodePage(nullptr);
  if (table.codePage.source == dbf::CodePageSource::kCpgFile && table.codePage.page != page) {
    out.flush();
    std::fprintf(stderr, "dbftool set-codepage: note: %s, and a .cpg file decides over byte 29\n",
                 table.codePage.detail.c_str());
  }
  table.close();
  return 0;
}

}  // namespace dbftool
