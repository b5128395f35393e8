// Code page 437 to Unicode and back.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

// Pins the table at chosen bytes, among them 0, which gives a plain space, and 7, 10, 13 and 27,
// which give symbols and not control characters.
TEST(Cp437Test, KnownGlyphs) {
  const std::pair<uint8_t, char32_t> kCases[] = {
      {0, U' '},       {1, U'☺'},   {7, U'•'},   {10, U'◙'},  {13, U'♪'},  {27, U'←'},
      {'A', U'A'},     {127, U'⌂'}, {0x81, U'ü'}, {0x82, U'é'}, {0x9E, U'₧'}, {179, U'│'},
      {186, U'║'},     {187, U'╗'}, {188, U'╝'},  {196, U'─'}, {197, U'┼'}, {200, U'╚'},
      {201, U'╔'},     {205, U'═'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (auto [byte, glyph] : kCases) EXPECT_EQ(cp437ToUnicode(byte), glyph) << int(byte);
}

TEST(Cp437Test, EveryByteIsAVisibleGlyphAndAllDiffer) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it gives a space just as byte 32 does, so the uniqueness check
  // would fail at 32.
  for (int b = 1; b < 256; ++b) {
    char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(u, U' ') << b;                      // never a C0 control
    EXPECT_FALSE(u >= 0x7F && u < 0xA0) << b;     // nor DEL or a C1 control
    EXPECT_TRUE(seen.insert(u).second) << b;      // one glyph per byte
  }
}

TEST(Cp437Test, TypedCharactersMapBackToTheirBytes) {
  // Starts at 32 because byte 0 also gives a space, and a space can map back to only one of the
  // two.
  for (int b = 32; b < 256; ++b) {
    auto back = unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  // The way back accepts look-alikes: byte 0xE1 gives ß, yet Greek β also returns 0xE1, and Greek
  // μ joins the micro sign at 0xE6.
  EXPECT_EQ(unicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(unicodeToCp437(U'μ'), 0xE6);
  EXPECT_FALSE(unicodeToCp437(U'€').has_value());
  EXPECT_FALSE(unicodeToCp437(U'ő').has_value());
  EXPECT_FALSE(unicodeToCp437(U'\u4e2d').has_value());
  EXPECT_FALSE(unicodeToCp437(U'\r').has_value());  // a control character is a key, not text
}

TEST(Cp437Test, AsciiStandInsForTerminalsWithoutUnicode) {
  const std::pair<uint8_t, char> kCases[] = {
      {'x', 'x'}, {0, ' '}, {201, '+'}, {205, '='}, {186, '|'}, {196, '-'}, {179, '|'},
      {197, '+'}, {0xB1, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {0xA4, 'n'}, {1, '?'}, {0xE3, '?'},
  };
  for (auto [byte, ascii] : kCases) EXPECT_EQ(cp437ToAscii(byte), ascii) << int(byte);
  for (int b = 0; b < 256; ++b) {
    char c = cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << b;
  }
}

}  // namespace
}  // namespace platform
