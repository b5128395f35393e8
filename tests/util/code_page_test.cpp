// Code pages: bytes to characters and back in each kind of page, the spellings people and .cpg files use,
// and the language driver IDs of byte 29.
#include "util/code_page.h"

#include <gtest/gtest.h>

#include "util/code_page_names.h"

namespace dbf {
namespace {

// Looks up code pages by name and checks them in both directions: bytes to characters, where
// kReplacementMark stands for what cannot be read, and characters to bytes, where nullopt means
// the page cannot store them. Most tests walk a table of cases and fetch their page through this
// helper, which throws on an unknown name so that no null pointer is followed. Tests that expect a
// missing page call codePageNamed themselves. The language driver tests go from ID to page name
// and from page back to ID.
const CodePage& page(const char* name) {
  const CodePage* p = codePageNamed(name);
  if (!p) throw std::runtime_error(std::string("no page ") + name);
  return *p;
}

// Takes ints because a value such as 0x8A does not fit a signed char, and a braced list of chars
// would reject it as narrowing.
std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(CodePage, SingleBytePagesReadTheirCharacters) {
  struct Case {
    const char* page;
    int byte;
    char32_t ch;
  };
  // A control byte such as 0x01 decodes to itself here, not to its picture. 0x81 has no character
  // in cp1252 and gives the mark. The last letters only look Latin: iso-8859-5 gives the Cyrillic
  // A and cp1253 the Greek Alpha.
  const Case cases[] = {
      {"cp437", 0x82, U'é'},     {"cp437", 0x01, 0x01},       {"cp437", 0x7F, 0x7F},   {"cp437", 0xFF, 0xA0},
      {"cp850", 0xE1, U'ß'},     {"cp850", 0x9D, U'Ø'},       {"cp866", 0x8D, U'Н'},   {"cp866", 0xF0, U'Ё'},
      {"cp1251", 0xBF, U'ї'},    {"cp1251", 0x8D, U'Ќ'},      {"cp1252", 0x80, U'€'},  {"cp1252", 0x8A, U'Š'},
      {"cp1252", 0x81, kReplacementMark},                      {"mac_roman", 0x8E, U'é'},
      {"koi8-r", 0xC1, U'а'},    {"iso-8859-5", 0xB0, U'А'},  {"cp1253", 0xC1, U'Α'},
  };
  for (const Case& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    // Starts at 0, so the 1 expected below must have been set by decodeAt, also for a byte without
    // a character.
    size_t length = 0;
    EXPECT_EQ(page(c.page).decodeAt(byte, 0, length), c.ch) << c.page << " " << c.byte;
    EXPECT_EQ(length, 1u);
  }
}

// Every byte a single-byte page defines is written back as itself.
TEST(CodePage, EverySingleBytePageWritesBackWhatItReads) {
  for (const char* name : {"cp437", "cp737", "cp850", "cp852", "cp857", "cp860", "cp861", "cp863", "cp865", "cp866",
                           "cp874", "cp1250", "cp1251", "cp1252", "cp1253", "cp1254", "cp1256", "cp1257",
                           "mac_roman", "mac_cyrillic", "mac_latin2", "iso-8859-1", "iso-8859-5", "koi8-r"}) {
    const CodePage& p = page(name);
    // A single-byte page has a table of its 256 bytes; the loop dereferences it, so a null must
    // end the test here.
    ASSERT_NE(p.byteTable(), nullptr) << name;
    for (int b = 0; b < 256; ++b) {
      std::string byte(1, static_cast<char>(b));
      size_t length = 0;
      char32_t ch = p.decodeAt(byte, 0, length);
      // Bytes without a character, such as 0x81 in cp1252, have no way back, since encode refuses
      // the mark.
      if (ch == kReplacementMark) continue;
      EXPECT_EQ(p.encode(ch), byte) << name << " byte " << b;
      // The table holds each byte's character as UTF-8 and must agree with what decodeAt gives.
      EXPECT_EQ((*p.byteTable())[b].view(), utf8Of(ch).view()) << name << " byte " << b;
    }
  }
}

TEST(CodePage, TypedTextIsStoredInThePageOrRefused) {
  EXPECT_EQ(page("cp1252").encodeUtf8("Škoda €"), bytesOf({0x8A, 'k', 'o', 'd', 'a', ' ', 0x80}));
  EXPECT_EQ(page("cp866").encodeUtf8("Новосибирск"),
            bytesOf({0x8D, 0xAE, 0xA2, 0xAE, 0xE1, 0xA8, 0xA1, 0xA8, 0xE0, 0xE1, 0xAA}));
  EXPECT_EQ(page("utf-8").encodeUtf8("Москва €"), "Москва €");
  struct Refused {
    const char* page;
    char32_t ch;
  };
  // 0xD800 is a surrogate, which is no character by itself, so even utf-8 refuses it.
  for (Refused r : {Refused{"cp1252", U'ň'}, Refused{"cp1252", U'Ж'}, Refused{"cp437", U'€'},
                    Refused{"cp866", U'é'}, Refused{"cp1252", kReplacementMark}, Refused{"utf-8", 0xD800}}) {
    EXPECT_EQ(page(r.page).encode(r.ch), std::nullopt) << r.page << " " << static_cast<uint32_t>(r.ch);
  }
  // One character the page lacks, here the ň, refuses the whole text; nothing is dropped or
  // replaced.
  EXPECT_EQ(page("cp1252").encodeUtf8("Plzeň"), std::nullopt);
  // The input itself must be valid UTF-8: 0xC3 announces a second byte that never comes.
  EXPECT_EQ(page("cp1252").encodeUtf8("broken \xC3"), std::nullopt);
  // Code page 437 also takes the look-alikes the program always took: beta for the sharp s.
  EXPECT_EQ(page("cp437").encode(U'β'), bytesOf({0xE1}));
}

TEST(CodePage, Utf8CharactersAndBrokenSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string decoded;
    std::vector<size_t> lengths;  // of each character in turn
  };
  // A well-begun sequence cut by the end is one mark over all its bytes, so E2 82 has length 2.
  // Bytes that can never form a character get one mark each, so the surrogate ED A0 80 gives three
  // marks of length 1. In each case the lengths add up to the size of the text.
  const Case cases[] = {
      {"one to four bytes", "aé€🙂", U"aé€🙂", {1, 2, 3, 4}},
      {"a sequence cut by the end", "ab\xE2\x82", U"ab\uFFFD", {1, 1, 2}},
      {"a lead byte cut by the end", "ab\xF0", U"ab\uFFFD", {1, 1, 1}},
      {"a stray continuation byte", "\x80x", U"\uFFFDx", {1, 1}},
      {"a lead byte before ASCII", "\xE2x", U"\uFFFDx", {1, 1}},
      {"an overlong form", "\xC0\x80", U"\uFFFD\uFFFD", {1, 1}},
      {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", {1, 1, 1}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", {1, 1, 1, 1}},
  };
  const CodePage& utf8 = page("utf-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8.decode(c.bytes), c.decoded);
    std::vector<size_t> lengths;
    // The step reads lengths.back() after the body has pushed it, so the vector is not empty then.
    // For "ab\xE2\x82" i runs 0, 1, 2 and ends at 4.
    for (size_t i = 0; i < c.bytes.size(); i += lengths.back()) lengths.push_back(utf8.charLength(c.bytes, i));
    EXPECT_EQ(lengths, c.lengths);
  }
  // Shown as UTF-8, a valid text is its own bytes and a cut sequence one replacement mark.
  EXPECT_EQ(utf8.toUtf8("Škoda \xE2\x82"), "Škoda \xEF\xBF\xBD");
}

TEST(CodePage, CutsFallBetweenCharacters) {
  // Two letters and a three-byte € make exactly 5 bytes, so the limit already falls between
  // characters.
  EXPECT_EQ(page("utf-8").wholeCharacters("ab€€", 5), 5u);
  // The € covers bytes 3 to 5, so a limit of 5 would split it and the cut moves back to 3.
  EXPECT_EQ(page("utf-8").wholeCharacters("abc€", 5), 3u);
  // The first character needs 4 bytes, so nothing fits and the result is 0.
  EXPECT_EQ(page("utf-8").wholeCharacters("🙂", 3), 0u);
  // A limit beyond the end gives the length of the text.
  EXPECT_EQ(page("utf-8").wholeCharacters("ab", 5), 2u);
  // The second pair begins at byte 3 and would be split by a limit of 4. Its last byte, 0x7B, is
  // also an ASCII brace, so that byte alone does not tell where a character starts.
  EXPECT_EQ(page("cp932").wholeCharacters("a\x93\xfa\x96\x7b", 4), 3u);  // "a日本"
  EXPECT_EQ(page("cp1252").wholeCharacters("abcdef", 4), 4u);
}

TEST(CodePage, DoubleBytePagesReadPairsAndSingleBytes) {
  const CodePage& sjis = page("cp932");
  EXPECT_TRUE(sjis.multiByte());
  EXPECT_EQ(sjis.decode("a\x93\xfa\x96\x7b"), U"a日本");
  EXPECT_EQ(sjis.decode("\xB1"), U"ｱ");                     // a half-width katakana stands alone
  EXPECT_EQ(sjis.decode("x\x93"), U"x\uFFFD");              // a lead byte cut by the field's end
  EXPECT_EQ(sjis.encodeUtf8("日本"), "\x93\xfa\x96\x7b");
  // 0x80 stands alone as the € in this page, and the pair starts only after it.
  EXPECT_EQ(page("cp936").decode("\x80\xD6\xD0"), U"€中");
  EXPECT_EQ(page("cp949").decode("\xC7\xD1"), U"한");
  EXPECT_EQ(page("cp950").decode("\xA4\xA4"), U"中");
  EXPECT_EQ(page("cp950").encodeUtf8("中"), "\xA4\xA4");
}

TEST(CodePageNames, SpellingsPeopleAndCpgFilesUse) {
  struct Case {
    const char* spelling;
    const char* page;  // null: no page
  };
  // Case, outer spaces and common prefixes do not matter, and "88591" does without its hyphen. The
  // rest must match in full: "1252x" and a bare "cp" name no page.
  const Case cases[] = {
      {"cp1252", "cp1252"},      {"1252", "cp1252"},          {"CP1252", "cp1252"},
      {"windows-1252", "cp1252"}, {"ANSI 1252", "cp1252"},    {"ANSI 1251", "cp1251"},
      {"ibm850", "cp850"},        {"OEM", "cp437"},           {"437", "cp437"},
      {"UTF-8", "utf-8"},         {"utf8", "utf-8"},          {"65001", "utf-8"},
      {"ISO-8859-1", "iso-8859-1"}, {"88591", "iso-8859-1"},  {"8859-5", "iso-8859-5"},
      {"latin1", "iso-8859-1"},   {"KOI8-R", "koi8-r"},       {"mac_roman", "mac_roman"},
      {"BIG5", "cp950"},          {"GB2312", "cp936"},        {"SJIS", "cp932"},
      {"Shift_JIS", "cp932"},     {"EUC-KR", "cp949"},        {" cp866 ", "cp866"},
      {"cp895", nullptr},         {"mac_greek", nullptr},     {"utf-16", nullptr},
      {"", nullptr},              {"1252x", nullptr},         {"cp", nullptr},
  };
  for (const Case& c : cases) {
    const CodePage* p = codePageNamed(c.spelling);
    if (!c.page) {
      EXPECT_EQ(p, nullptr) << c.spelling;
      // Leaves before p->name(), as p is expected to be null here.
      continue;
    }
    ASSERT_NE(p, nullptr) << c.spelling;
    EXPECT_STREQ(p->name(), c.page) << c.spelling;
  }
  EXPECT_STREQ(defaultCodePage().name(), "cp437");
  EXPECT_NE(knownCodePageNames().find("cp1252, "), std::string::npos);
}

TEST(CodePageNames, LanguageDriverIds) {
  struct Case {
    int id;
    const char* page;  // null: the ID names no page
  };
  // Several IDs can name one page, as 0x03 and 0x57 do for cp1252. An entry may also name a page
  // that codePageNamed does not find, such as cp895, so a driver that is not null does not promise
  // a usable page.
  const Case cases[] = {{0x01, "cp437"}, {0x02, "cp850"}, {0x03, "cp1252"}, {0x57, "cp1252"}, {0x65, "cp866"},
                        {0x26, "cp866"}, {0xC9, "cp1251"}, {0xC8, "cp1250"}, {0x7B, "cp932"}, {0x4D, "cp936"},
                        {0x96, "mac_cyrillic"}, {0x68, "cp895"}, {0x69, "cp620"}, {0x98, "mac_greek"},
                        {0x00, nullptr}, {0xF0, nullptr}, {0x05, nullptr}};
  for (const Case& c : cases) {
    const LanguageDriver* d = languageDriver(static_cast<uint8_t>(c.id));
    if (!c.page) {
      EXPECT_EQ(d, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(d, nullptr) << c.id;
    EXPECT_STREQ(d->page, c.page) << c.id;
  }
  // The C library has no converter for these three: their tables read as 437 (the table's rule says so).
  for (const char* missing : {"cp895", "cp620", "mac_greek"}) EXPECT_EQ(codePageNamed(missing), nullptr);
  // The ID a page is marked with names that page again.
  for (const char* name : {"cp437", "cp850", "cp866", "cp1251", "cp1252", "cp932", "mac_roman"}) {
    const LanguageDriver* d = languageDriver(page(name).languageDriver());
    ASSERT_NE(d, nullptr) << name;
    EXPECT_STREQ(d->page, name);
  }
  // 0 is also an ID that languageDriver answers with null, so utf-8 has no ID that leads back to
  // it.
  EXPECT_EQ(page("utf-8").languageDriver(), 0);
}

TEST(CodePage, ScreensShowControlCharactersAsPictures) {
  // This mapping is for display only; decoding byte 0x01 of cp437 still gives the control
  // character. Zero shows as a blank, 0x85 has no picture and shows the mark, and ordinary letters
  // pass unchanged.
  EXPECT_EQ(shownAsGlyph(0x01), U'☺');
  EXPECT_EQ(shownAsGlyph(0x00), U' ');
  EXPECT_EQ(shownAsGlyph(0x7F), U'⌂');
  EXPECT_EQ(shownAsGlyph(0x85), kReplacementMark);
  EXPECT_EQ(shownAsGlyph(U'Ж'), U'Ж');
}

}  // namespace
}  // namespace dbf
