// Most fields are plain ASCII without a comma, quote or line break: they are copied in one pass that
// also classifies every byte, and only a field that turns out to need more is written again.
#include "dbftool/csv.h"

#include <array>
#include <cstdint>
#include <cstring>


namespace dbftool {

namespace {

enum ByteClass : uint8_t { kPlain = 0, kQuoted = 1, kHigh = 2 };

constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> table{};
  for (int b = 0x80; b < 0x100; ++b) table[b] = kHigh;
  for (unsigned char c : {',', '"', '\r', '\n'}) table[c] = kQuoted;
  return table;
}();

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// A byte of `word` is zero.
constexpr uint64_t zeroByte(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Whether the text is plain: no byte from 0x80 and none of the four that force quotes. Eight bytes at a
// time, the rest one by one.
bool isPlain(const char* text, size_t n) {
  uint64_t flags = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, text + i, 8);
    flags |= (w & kHighBits) | zeroByte(w ^ (kOnes * ',')) | zeroByte(w ^ (kOnes * '"')) |
             zeroByte(w ^ (kOnes * '\r')) | zeroByte(w ^ (kOnes * '\n'));
  }
  uint8_t seen = kPlain;
  for (; i < n; ++i) seen |= kClass[static_cast<unsigned char>(text[i])];
  return flags == 0 && seen == kPlain;
}

}  // namespace

char* writeCsvField(char* out, std::string_view text, const dbf::CodePage* page) {
  if (text.empty()) return out;
  std::memcpy(out, text.data(), text.size());
  if (isPlain(text.data(), text.size())) return out + text.size();
  uint8_t seen = kPlain;
  for (char ch : text) seen |= kClass[static_cast<unsigned char>(ch)];
  char* p = out;
  bool quoted = (seen & kQuoted) != 0;
  if (quoted) *p++ = '"';
  // Bytes below 0x80 are ASCII in every page, and never the second byte of a character that holds a
  // quote, comma or line end (a double-byte page's second bytes start at 0x40).
  const std::array<dbf::Utf8Char, 256>* table = page ? page->byteTable() : nullptr;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      *p++ = '"';
      *p++ = '"';
      ++i;
    } else if (c < 0x80 || !page) {
      *p++ = text[i++];
    } else if (table) {
      const dbf::Utf8Char& u = (*table)[c];
      std::memcpy(p, u.bytes, 4);  // room for 3 bytes per byte is there, and 4 for a field's first
      p += u.length;
      ++i;
    } else {
      size_t length = 1;
      char32_t ch = page->decodeAt(text, i, length);
      if (page->kind() == dbf::CodePageKind::kUtf8 && ch != dbf::kReplacementMark) {
        std::memcpy(p, text.data() + i, length);
        p += length;
      } else {
        dbf::Utf8Char u = dbf::utf8Of(ch);
        std::memcpy(p, u.bytes, u.length);
        p += u.length;
      }
      i += length;
    }
  }
  if (quoted) *p++ = '"';
  return p;
}

}  // namespace dbftool
