// CodePage: the character set a table's text is stored in, and conversions between its bytes and
// Unicode. Three kinds:
//   single-byte  every byte one character (code pages 437, 850, 866, 1251, 1252, ...);
//   UTF-8        a character takes 1 to 4 bytes;
//   double-byte  a byte below 0x80 (and a few above) alone, any other a lead byte followed by a second
//                one (Shift-JIS 932, GBK 936, UHC 949, Big5 950).
//
// Reading never fails and never loses a byte's place: a byte (or sequence) that names no character in
// the page reads as one replacement mark U+FFFD and takes the bytes it spans, so a field that ends in a
// cut UTF-8 sequence shows one mark, and the stored bytes themselves are untouched (nothing here writes
// them). Writing goes one character at a time: its bytes, or nothing when the page cannot hold it.
//
// The tables behind a page come from the C library's iconv (platform/iconv_tables.h), made when the
// page is first asked for and kept for the life of the process; pages are found through the catalogue
// (code_page_names.h) and never destroyed, so a `const CodePage*` stays valid throughout.
//
// Control bytes decode to the control characters they are (a dump gives them as such); the screens show
// them as the PC's pictures through shownAsGlyph().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
struct DoubleByteTable;
}

namespace dbf {

enum class CodePageKind : uint8_t { kSingleByte, kUtf8, kDoubleByte };

constexpr char32_t kReplacementMark = 0xFFFD;

// The UTF-8 form of one character (1 to 4 bytes).
struct Utf8Char {
  char bytes[4] = {};
  uint8_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};
Utf8Char utf8Of(char32_t ch);  // a surrogate or a value past U+10FFFF gives the replacement mark

// The character whose UTF-8 form starts at text[at], with the bytes it takes; a byte that starts no
// valid form (a stray continuation byte, a cut or overlong sequence, a surrogate) is the replacement mark
// taking the longest run of bytes that began a valid form, at least 1.
char32_t decodeUtf8At(std::string_view text, size_t at, size_t& length);

class CodePage {
 public:
  struct Description {
    const char* name;         // as shown and taken: "cp1252", "utf-8", "mac_roman", "iso-8859-5"
    const char* iconvName;    // the C library's converter
    CodePageKind kind;
    uint8_t languageDriver;   // the byte 29 that names it when a table is marked with it; 0 for none
  };

  // Builds the page from iconv; null when the library has no converter for it.
  static std::unique_ptr<CodePage> make(const Description& description);
  // A single-byte page from its 256 characters (kReplacementMark for a byte the page leaves undefined).
  static std::unique_ptr<CodePage> fromTable(const Description& description,
                                             const std::array<char32_t, 256>& characters);
  ~CodePage();

  const char* name() const { return description_.name; }
  CodePageKind kind() const { return description_.kind; }
  bool multiByte() const { return description_.kind != CodePageKind::kSingleByte; }
  uint8_t languageDriver() const { return description_.languageDriver; }

  // The character at bytes[at] (at < bytes.size()) and the bytes it takes (1 for single-byte pages;
  // for a sequence cut by the end of `bytes`, the bytes left).
  char32_t decodeAt(std::string_view bytes, size_t at, size_t& length) const;
  size_t charLength(std::string_view bytes, size_t at) const {
    size_t length = 1;
    decodeAt(bytes, at, length);
    return length;
  }
  std::u32string decode(std::string_view bytes) const;
  void appendUtf8(std::string& out, std::string_view bytes) const;
  std::string toUtf8(std::string_view bytes) const;

  // The bytes that store `ch`, or nothing when the page cannot hold it (the replacement mark included).
  std::optional<std::string> encode(char32_t ch) const;
  // UTF-8 text (a typed key, say) in the page's bytes; nothing when a character cannot be held or the
  // text is no valid UTF-8.
  std::optional<std::string> encodeUtf8(std::string_view utf8) const;

  // The longest start of `bytes` of at most `limit` bytes that cuts no character in half.
  size_t wholeCharacters(std::string_view bytes, size_t limit) const;

  // The UTF-8 of every byte, for single-byte pages (null for the others): lets a bulk writer convert a
  // byte with one look-up.
  const std::array<Utf8Char, 256>* byteTable() const { return byteTable_.get(); }

 private:
  explicit CodePage(const Description& description);

  Description description_;
  std::unique_ptr<std::array<char32_t, 256>> single_;       // single-byte pages
  std::unique_ptr<std::array<Utf8Char, 256>> byteTable_;    // single-byte pages
  std::unique_ptr<platform::DoubleByteTable> doubleByte_;   // double-byte pages
  std::unique_ptr<std::vector<std::pair<char32_t, uint16_t>>> encoder_;  // sorted; not for UTF-8
};

// How a screen shows a decoded character: the C0 control characters as the PC's pictures (smiley,
// arrows, ...), DEL as the house, the C1 controls as the replacement mark; any other as itself.
char32_t shownAsGlyph(char32_t ch);

}  // namespace dbf
