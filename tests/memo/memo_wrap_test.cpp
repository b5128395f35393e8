// The wrap rule that cuts a paragraph into lines: where lines end, at small widths, and the properties the
// loader and the editor stand on (the lines join back into the paragraph, none is longer than the width
// + 1, a line's end is settled by the width + 2 characters after its start).
#include "memo/memo_wrap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using dbf::wrapLineEnd;
using dbf::wrapParagraph;
using Lines = std::vector<std::string>;

TEST(MemoWrapRule, LinesEndAfterTheLastBreakWithinTheWidth) {
  struct Case {
    const char* name;
    int width;
    std::string paragraph;
    Lines lines;
  };
  const Case kCases[] = {
      {"an empty paragraph is one empty line", 10, "", {""}},
      {"the rest fits", 10, "aaaa bbbb", {"aaaa bbbb"}},
      {"the rest fills the width", 10, "aaaa bbbbb", {"aaaa bbbbb"}},
      {"one past the width, ending in a space: still the last line", 10, "aaaa bbbbb ", {"aaaa bbbbb "}},
      {"one past the width, ending in a hyphen", 10, "aaaa bbbbb-", {"aaaa bbbbb-"}},
      {"one past the width, ending in a letter: the last word goes on", 10, "aaaa bbbbbc", {"aaaa ", "bbbbbc"}},
      {"a space one past the width ends a line of width + 1", 10, "aaaa bbbbb cc", {"aaaa bbbbb ", "cc"}},
      {"the last break within the width", 10, "a b c d e f g h", {"a b c d e ", "f g h"}},
      {"a hyphen stays at the end of its line", 8, "well-known words", {"well-", "known ", "words"}},
      {"a word longer than the width is cut at the width", 4, "abcdefghij", {"abcd", "efgh", "ij"}},
      {"a cut word's rest of width + 1 is cut again", 4, "abcdefghi", {"abcd", "efgh", "i"}},
      {"a line of spaces", 3, "      ", {"    ", "  "}},
      {"width 1", 1, "a b", {"a ", "b"}},
      {"a space at a line's start is a line of its own when the word after it is too long", 5, " abcdefgh",
       {" ", "abcde", "fgh"}},
      {"0x8D is a character like any other", 4, "ab\x8D\x8D\x8D c", {"ab\x8D\x8D", "\x8D c"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapParagraph(c.paragraph, c.width), c.lines);
  }
}

TEST(MemoWrapRule, LinesJoinBackAndAreSettledByTheWidthAndTwoCharacters) {
  std::mt19937 rng(2024);
  const std::string alphabet = "abcd -\x8D";
  for (int width : {1, 2, 3, 7, 10, 70, 254}) {
    for (int round = 0; round < 300; ++round) {
      std::string paragraph(rng() % 400, ' ');
      // Words of every length, long ones included, between spaces and hyphens.
      for (char& c : paragraph) c = alphabet[rng() % (round % 3 == 0 ? 4 : alphabet.size())];
      SCOPED_TRACE("width " + std::to_string(width) + ": " + paragraph);
      const Lines lines = wrapParagraph(paragraph, width);
      std::string joined;
      size_t start = 0;
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        joined += line;
        ASSERT_LE(line.size(), static_cast<size_t>(width) + 1);
        if (line.size() == static_cast<size_t>(width) + 1) {
          ASSERT_TRUE(dbf::isWrapBreak(line.back()));
        }
        if (!paragraph.empty()) {
          ASSERT_FALSE(line.empty()) << "no empty line in a paragraph with text";
        }
        // The loader and the editor decide a line with no more than width + 2 characters in hand.
        const size_t reach = start + static_cast<size_t>(width) + 2;
        if (reach <= paragraph.size()) {
          ASSERT_EQ(wrapLineEnd(std::string_view(paragraph).substr(0, reach), start, width), start + line.size());
        }
        start += line.size();
      }
      ASSERT_EQ(joined, paragraph);
    }
  }
}

}  // namespace
