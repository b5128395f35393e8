// Most fields are plain ASCII without a comma, quote or line break: they are copied in one pass that
// also classifies every byte, and only a field that turns out to need more is written again.
#include "dbftool/csv.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "dbftool/cp437.h"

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

char* writeCsvField(char* out, std::string_view text) {
  if (text.empty()) return out;
  std::memcpy(out, text.data(), text.size());
  if (isPlain(text.data(), text.size())) return out + text.size();
  uint8_t seen = kPlain;
  for (char ch : text) seen |= kClass[static_cast<unsigned char>(ch)];
  char* p = out;
  bool quoted = (seen & kQuoted) != 0;
  if (quoted) *p++ = '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"') {
      *p++ = '"';
      *p++ = '"';
    } else if (c < 0x80) {
      *p++ = ch;
    } else {
      std::string_view utf8 = cp437Char(c);
      std::memcpy(p, utf8.data(), utf8.size());
      p += utf8.size();
    }
  }
  if (quoted) *p++ = '"';
  return p;
}

}  // namespace dbftool
