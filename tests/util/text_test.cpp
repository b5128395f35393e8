// Short-string helpers: padding, trimming, comparison, substrings, fixed areas, logicals.
#include <gtest/gtest.h>

#include "util/text.h"

namespace {

using namespace dbf;

TEST(TextTest, PaddingCutsOrFills) {
  struct Case {
    const char* text;
    int width;
    const char* left;
    const char* right;
  } cases[] = {
      {"12345", 3, "345", "123"}, {"7", 3, "  7", "7  "}, {"ab", 4, "  ab", "ab  "},
      {"abc", 3, "abc", "abc"},   {"abc", 0, "", ""},     {"abc", -2, "", ""},
  };
  // Cutting drops bytes from the side that would be filled: "12345" at width 3 keeps its end,
  // "345", in padLeft and its start, "123", in padRight. A width of zero or less gives an empty
  // text.
  for (const Case& c : cases) {
    EXPECT_EQ(padLeft(c.text, c.width), c.left) << c.text << " " << c.width;
    EXPECT_EQ(padRight(c.text, c.width), c.right) << c.text << " " << c.width;
  }
  EXPECT_EQ(padRight("x", 300).size(), 255u);  // a built text never exceeds 255 bytes
}

TEST(TextTest, TrimmingTouchesOnlySpaces) {
  EXPECT_EQ(trimRight("   "), "");
  EXPECT_EQ(trimLeft("   "), "");
  EXPECT_EQ(trimRight(" a "), " a");
  EXPECT_EQ(trimLeft(" a "), "a ");
  EXPECT_EQ(trimRight("a\t"), "a\t");
  EXPECT_EQ(trimLeft(""), "");
}

TEST(TextTest, UpperCaseFoldsAsciiLettersOnly) {
  // The brace is the byte just after 'z', so it checks the upper end of the folded range.
  EXPECT_EQ(upperCase("abz AZ09 \x81\x82{"), "ABZ AZ09 \x81\x82{");
}

TEST(TextTest, CompareIsBytewiseUnsigned) {
  EXPECT_EQ(compareText("abc", "abc"), 0);
  EXPECT_EQ(compareText("ab", "abc"), -1);
  EXPECT_EQ(compareText("abc", "ab"), 1);
  EXPECT_EQ(compareText("a", "A"), 1);
  EXPECT_EQ(compareText("\x82", "z"), 1);  // bytes above 127 sort after ASCII
  EXPECT_EQ(compareText("", ""), 0);
  EXPECT_EQ(compareText("", "a"), -1);
  // The explicit length 3 keeps the zero byte inside each string; built from a plain literal, both
  // would end at "a" and compare equal.
  EXPECT_EQ(compareText(std::string("a\0b", 3), std::string("a\0c", 3)), -1);
}

TEST(TextTest, FixedAreaStopsAtTheFirstZero) {
  const unsigned char name[11] = {'N', 'A', 'M', 'E', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fixedToText(name, 11), "NAME");
  const char full[] = "ABCDEFGHIJKLMN";
  // No zero lies within the first 11 bytes, so the length alone ends the text.
  EXPECT_EQ(fixedToText(full, 11), "ABCDEFGHIJK");
  const unsigned char gap[5] = {'A', 0, 'B', 'C', 'D'};
  std::string out = "old";
  // This form replaces what `out` held, and the bytes after the first zero are ignored.
  fixedToText(gap, out, 5);
  EXPECT_EQ(out, "A");
  EXPECT_EQ(fixedToText(full, 0), "");
}

TEST(TextTest, SubTextAndRemoveChar) {
  // Positions count from 1. A start below 1 is taken as 1 without shortening the count, so -5 with
  // count 2 still gives "ab".
  EXPECT_EQ(subText("abcdef", 0, 2), "ab");
  EXPECT_EQ(subText("abcdef", -5, 2), "ab");
  EXPECT_EQ(subText("abcdef", 7, 2), "");
  EXPECT_EQ(subText("abcdef", 5, 10), "ef");
  EXPECT_EQ(subText("abcdef", 2, -1), "");
  EXPECT_EQ(subText("abcdef", 6, 1), "f");
  EXPECT_EQ(removeChar(' ', "A.NDX, B.NDX,  C.NDX "), "A.NDX,B.NDX,C.NDX");
}

TEST(TextTest, Logicals) {
  for (const char* yes : {"T", "t", "Y", "y"}) EXPECT_TRUE(isTrueText(yes)) << yes;
  for (const char* no : {"", "F", "N", "?", " ", "TT", "Y ", " y"}) EXPECT_FALSE(isTrueText(no)) << no;
  EXPECT_EQ(boolToText(true), "T");
  EXPECT_EQ(boolToText(false), "F");
}

TEST(TextTest, DateWrappers) {
  resetDateSettings();
  EXPECT_EQ(dateValue("20000101"), 2451545);
  EXPECT_EQ(dateValue("99999999"), 0);  // no valid date gives 0, never -1
  EXPECT_EQ(dateValue(""), 0);
  // The same day number as above, written with a two-digit year.
  EXPECT_EQ(dateText(2451545), "01/01/00");
  EXPECT_EQ(dateText(-1), "  /  /  ");
}

}  // namespace
