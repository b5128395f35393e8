// The C library's code page tables: a byte the page leaves undefined, a converter that is missing, and
// the lead bytes of a double-byte page.
#include "platform/iconv_tables.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(IconvTables, SingleBytePages) {
  auto cp1252 = singleByteTable("CP1252");
  ASSERT_TRUE(cp1252.has_value());
  EXPECT_EQ((*cp1252)[0x80], U'€');
  EXPECT_EQ((*cp1252)[0x81], kNoCharacter);  // undefined in Windows 1252
  EXPECT_EQ((*cp1252)['A'], U'A');
  auto cp1255 = singleByteTable("CP1255");  // its converter holds letters back to combine them
  ASSERT_TRUE(cp1255.has_value());
  EXPECT_EQ((*cp1255)[0xE0], U'א');
  EXPECT_FALSE(iconvHasConverter("NO-SUCH-PAGE"));
  EXPECT_FALSE(singleByteTable("NO-SUCH-PAGE").has_value());
  EXPECT_FALSE(doubleByteTable("NO-SUCH-PAGE").has_value());
}

TEST(IconvTables, DoubleBytePages) {
  auto sjis = doubleByteTable("CP932");
  ASSERT_TRUE(sjis.has_value());
  EXPECT_TRUE(sjis->lead[0x93]);
  EXPECT_FALSE(sjis->lead['A']);
  EXPECT_FALSE(sjis->lead[0xB1]);  // half-width katakana stand alone
  EXPECT_EQ(sjis->single[0xB1], U'ｱ');
  EXPECT_EQ(sjis->single[0x93], kNoCharacter);
  EXPECT_EQ(sjis->pair(0x93, 0xFA), U'日');
  EXPECT_EQ(sjis->pair(0x93, 0x20), kNoCharacter);
}

}  // namespace
}  // namespace platform
