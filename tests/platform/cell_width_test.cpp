// Characters two columns wide: which they are, their tails in screen texts, halves left by a cut, and
// reading a screen line back without the tails.
#include "platform/cell_width.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace platform {
namespace {

TEST(CellWidthTest, IdeographsSyllablesFullWidthFormsAndEmojiAreWide) {
  for (char32_t ch : {U'日', U'語', U'テ', U'한', U'Ａ', U'🙂', U'\u3000', U'\U00020000'}) EXPECT_TRUE(isWide(ch)) << int(ch);
  for (char32_t ch : {U'a', U'é', U'Ж', U'€', U'ｱ', U'\u2502', U'\uFFFD', U'\u00A0'}) EXPECT_FALSE(isWide(ch)) << int(ch);
}

TEST(CellWidthTest, TailsFollowWideCharactersAndCutHalvesBecomeBlanks) {
  EXPECT_EQ(withWideTails(U"a日b"), std::u32string(U"a日") + kWideTail + U"b");
  struct Case {
    std::u32string cut, mended;
  };
  const Case kCases[] = {
      {std::u32string(U"ab日") + kWideTail, std::u32string(U"ab日") + kWideTail},  // whole
      {U"ab日", U"ab "},                                                           // its tail cut off
      {std::u32string(1, kWideTail) + U"ab", U" ab"},                              // its character cut off
      {std::u32string(U"日日") + kWideTail, std::u32string(U" 日") + kWideTail},
  };
  for (const Case& c : kCases) {
    std::u32string text = c.cut;
    mendHalves(text);
    EXPECT_EQ(text, c.mended);
  }
}

TEST(CellWidthTest, AScreenLineReadsBackWithoutTheTails) {
  TextScreen s;
  s.writeUnicode(std::u32string(U"日") + kWideTail + U"x");
  EXPECT_EQ(s.utf8Text(1, 1, 3), "日x");
  EXPECT_EQ(s.cell(2, 1).ch, kWideTail);
}

}  // namespace
}  // namespace platform
