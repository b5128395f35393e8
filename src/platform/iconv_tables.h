// The characters of a code page as the C library's iconv knows them, as tables the caller keeps: what
// each byte means in a single-byte page, and each byte and lead/trail pair in a double-byte page. The
// conversions themselves are then table look-ups; iconv is asked once per byte (or pair) when a table is
// made, and never again.
//
// Characters are Unicode code points; kNoCharacter marks a byte (or pair) the page leaves undefined.
// A converter the library lacks gives no table (std::nullopt), so the caller can fall back and say so.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// Whether iconv has a converter from the page named `iconvName` (e.g. "CP1252", "IBM437") to Unicode.
bool iconvHasConverter(const char* iconvName);

// The character of every byte of a single-byte page.
std::optional<std::array<char32_t, 256>> singleByteTable(const char* iconvName);

// A double-byte page (Shift-JIS, GBK, UHC, Big5): bytes that stand alone, bytes that lead a pair, and the
// character of every pair.
struct DoubleByteTable {
  std::array<char32_t, 256> single{};  // the character of a byte alone; kNoCharacter for leads and gaps
  std::array<bool, 256> lead{};        // the byte starts a two-byte character
  std::vector<char32_t> pairs;         // 256 entries per byte: pairs[lead * 256 + trail]; only leads filled

  char32_t pair(uint8_t first, uint8_t second) const { return pairs[first * 256u + second]; }
};

std::optional<DoubleByteTable> doubleByteTable(const char* iconvName);

}  // namespace platform
