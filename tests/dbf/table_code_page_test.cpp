// A table's code page: the user's choice over a .cpg file over byte 29 over 437; byte 29 written alone
// under the header lock; and, whatever the page, a record saved keeps every byte not written to, while a
// text cut to its field never splits a character.
#include <gtest/gtest.h>

#include "dbf/dbf_table.h"
#include "platform/dos_file.h"
#include "table_test_support.h"
#include "util/code_page_names.h"

namespace {

using dbftest::Recording;

TEST(TableCodePage, OptionOverCpgOverByte29OverDefault) {
  struct Case {
    const char* name;
    const char* option;    // null: none
    const char* cpg;       // the .cpg file's text; null: no file
    uint8_t byte29;
    const char* page;
    dbf::CodePageSource source;
    const char* detail;    // a part of the detail
  };
  using S = dbf::CodePageSource;
  const Case cases[] = {
      {"the option over all", "cp866", "UTF-8", 0x03, "cp866", S::kOption, "user"},
      {"a .cpg over byte 29", nullptr, "UTF-8", 0x03, "utf-8", S::kCpgFile, "T.cpg says \"UTF-8\""},
      {"GDAL's spelling", nullptr, "ANSI 1251", 0x00, "cp1251", S::kCpgFile, "ANSI 1251"},
      {"a byte order mark and CR LF", nullptr, "\xEF\xBB\xBF 1252\r\n", 0x65, "cp1252", S::kCpgFile, "1252"},
      {"byte 29", nullptr, nullptr, 0x03, "cp1252", S::kLanguageDriver, "0x03, Windows ANSI"},
      {"byte 29, Russian DOS", nullptr, nullptr, 0x65, "cp866", S::kLanguageDriver, "Russian MS-DOS"},
      {"no byte 29", nullptr, nullptr, 0x00, "cp437", S::kDefault, "0x00 names none"},
      {"a .cpg naming nothing known", nullptr, "EBCDIC-42", 0x65, "cp866", S::kLanguageDriver,
       "\"EBCDIC-42\", which names no code page known here"},
      {"an empty .cpg", nullptr, "", 0x00, "cp437", S::kDefault, "T.cpg says \"\""},
      {"no converter", nullptr, nullptr, 0x68, "cp437", S::kDefault,
       "Kamenicky (Czech) MS-DOS (cp895), which has no converter"},
      {"an unknown ID", nullptr, nullptr, 0xF0, "cp437", S::kDefault, "0xF0 names no code page known here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbftest::TempDir dir;
    dbf::writer::TableOptions options;
    options.languageDriver = c.byte29;
    std::string table = dbftest::makeTable(dir, "T", {{"NAME", 'C', 10}}, {{{"x"}}}, options);
    if (c.cpg) dbftest::writeBytes(dir.file("T.cpg"), c.cpg);
    dbf::setCodePageOption(c.option ? dbf::codePageNamed(c.option) : nullptr);
    dbf::DbfFile file(table);
    dbf::setCodePageOption(nullptr);
    EXPECT_STREQ(file.codePage.page->name(), c.page);
    EXPECT_EQ(file.codePage.source, c.source);
    EXPECT_NE(file.codePage.detail.find(c.detail), std::string::npos) << file.codePage.detail;
  }
}

// The .cpg file is found by the table's naming rule: spelt like the table first, then in any case.
TEST(TableCodePage, TheCpgFileIsFoundAsACompanionFile) {
  dbftest::TempDir dir;
  dbftest::makeTable(dir, "roads", {{"NAME", 'C', 10}}, {{{"x"}}});
  std::rename(dir.file("roads.DBF").c_str(), dir.file("roads.dbf").c_str());
  dbftest::writeBytes(dir.file("ROADS.CPG"), "UTF-8");
  dbf::DbfFile file(dir.file("roads.dbf"));
  EXPECT_STREQ(file.codePage.page->name(), "utf-8");
  file.chooseCodePage(dbf::codePageNamed("koi8-r"));
  EXPECT_STREQ(file.codePage.page->name(), "koi8-r");
  EXPECT_EQ(dbf::cpgFileOf(file.fileName), dir.file("ROADS.CPG"));
}

TEST(TableCodePage, SettingByte29WritesThatByteAloneUnderTheHeaderLock) {
  dbftest::TempDir dir;
  std::string table = dbftest::makeTable(dir, "T", {{"NAME", 'C', 10}}, {{{"x"}}, {{"y"}}});
  std::string before = dbftest::readBytes(dir.file("T.DBF"));
  {
    Recording<dbf::DbfFile> file(table);
    file.open();
    platform::DosFile other;  // another program updating the header
    ASSERT_EQ(other.open(dir.file("T.DBF"), platform::kOpenReadWriteDenyNone), 0);
    ASSERT_EQ(other.lock(0, 8), 0);
    file.writeLanguageDriver(0xC9);
    ASSERT_EQ(file.reports.size(), 1u);
    EXPECT_EQ(file.reports[0], std::make_pair(5, 1201));
    EXPECT_EQ(dbftest::readBytes(dir.file("T.DBF")), before);  // nothing written
    other.unlock(0, 8);
    file.writeLanguageDriver(0xC9);
    EXPECT_EQ(file.reports.size(), 1u);
  }
  std::string after = dbftest::readBytes(dir.file("T.DBF"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (i != 29) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(static_cast<uint8_t>(after[29]), 0xC9);
  dbf::DbfFile reopened(table);
  EXPECT_STREQ(reopened.codePage.page->name(), "cp1251");
}

// Bytes that are no character of the page (a cut UTF-8 sequence, a byte 1252 leaves undefined) stay as
// stored when another field of the record is written.
TEST(TableCodePage, SavingARecordKeepsEveryOtherByte) {
  for (const char* cpg : {"UTF-8", "1252", "SJIS"}) {
    SCOPED_TRACE(cpg);
    dbftest::TempDir dir;
    std::string odd = "ab\xE2\x82\x81\x8D\x93";  // cut sequences and undefined bytes in each page
    std::string table = dbftest::makeTable(dir, "T", {{"A", 'C', 6}, {"B", 'C', 7}}, {{{"old", odd}}});
    dbftest::writeBytes(dir.file("T.cpg"), cpg);
    std::string before = dbftest::readBytes(dir.file("T.DBF"));
    {
      dbf::DbfTable t(table);
      t.open();
      t.goTo(1);
      t.putField("A", "new");
      t.writeCurrent();
    }
    std::string after = dbftest::readBytes(dir.file("T.DBF"));
    size_t at = after.size() - 1 - 14;  // the record's first byte
    EXPECT_EQ(after.substr(at + 1, 6), "new   ");
    EXPECT_EQ(after.substr(at + 7), before.substr(at + 7));
  }
}

TEST(TableCodePage, TextTooLongForItsFieldIsCutBetweenCharacters) {
  struct Case {
    const char* cpg;  // null: none (437)
    std::string text;
    std::string stored;
  };
  const Case cases[] = {
      {"UTF-8", "ab€€", "ab€"},          // 5 bytes fill the field exactly
      {"UTF-8", "abc€", "abc  "},        // the euro sign's 3 bytes do not fit after 3
      {"UTF-8", "🙂🙂", "🙂 "},
      {"SJIS", "abcd\x93\xfa", "abcd "},  // "日" would be cut
      {nullptr, "abcd\x93\xfa", "abcd\x93"},  // in 437 every byte is a character
      {nullptr, "abcdefg", "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dbftest::TempDir dir;
    std::string table = dbftest::makeTable(dir, "T", {{"A", 'C', 5}}, {{{""}}});
    if (c.cpg) dbftest::writeBytes(dir.file("T.cpg"), c.cpg);
    dbf::DbfTable t(table);
    t.open();
    t.goTo(1);
    t.putField("A", c.text);
    EXPECT_EQ(t.getField("A"), c.stored);
  }
}

}  // namespace
