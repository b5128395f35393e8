// The wrap rule that cuts a paragraph into lines: where lines end, at small widths, and the properties the
// loader and the editor stand on (the lines join back into the paragraph, none is longer than the width
// + 1, a line's end is settled by the width + 2 characters after its start).
#include "memo/memo_wrap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cell_width.h"
#include "util/code_page.h"
#include "util/code_page_names.h"

namespace {

using dbf::wrapLineEnd;
using dbf::wrapParagraph;
using Lines = std::vector<std::string>;

// Each row gives the whole result, so a line's end and the next line's start are checked together.
// At width 10 the space in "aaaa bbbbb cc" is the eleventh character and still ends the first
// line, leaving "cc"; in "aaaa bbbbbc" the eleventh is a letter, so the line falls back to the
// space after "aaaa".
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
      // Lengths run from 0 to 399, so even width 254 can get text of more than one line. Every
      // third round draws from the first four letters alone, which gives one unbroken word that
      // can only be cut at the width.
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
        // The one character past the width must be a break; a line cut inside a word stops at the
        // width.
        if (line.size() == static_cast<size_t>(width) + 1) {
          ASSERT_TRUE(dbf::isWrapBreak(line.back()));
        }
        // An empty paragraph does have one empty line, hence the guard. In other text a line must
        // take at least one character, or a loop that starts each line at the last one's end would
        // never finish.
        if (!paragraph.empty()) {
          ASSERT_FALSE(line.empty()) << "no empty line in a paragraph with text";
        }
        // The loader and the editor decide a line with no more than width + 2 characters in hand.
        const size_t reach = start + static_cast<size_t>(width) + 2;
        // Nearer the end the shortened view would be the whole paragraph, and the comparison would
        // show nothing about deciding early.
        if (reach <= paragraph.size()) {
          // wrapLineEnd gives a position in the paragraph, not a length, so the line's size is
          // added to its start.
          ASSERT_EQ(wrapLineEnd(std::string_view(paragraph).substr(0, reach), start, width), start + line.size());
        }
        start += line.size();
      }
      ASSERT_EQ(joined, paragraph);
    }
  }
}

// In UTF-8 the rule counts the screen columns of characters: a wide character takes two, none is cut.
TEST(MemoWrapRule, MultiByteTextWrapsByColumnsAndNeverCutsACharacter) {
  const dbf::CodePage* utf8 = dbf::codePageNamed("utf-8");
  // Bytes and columns part ways differently in each: e is two bytes in one column, euro three
  // bytes in one, ri and hon three bytes in two. Counting bytes as columns would therefore break
  // the rows below.
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", ri = "\xE6\x97\xA5", hon = "\xE6\x9C\xAC";
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    int width;
    std::string paragraph;
    Lines lines;
  };
  // In the last row 90 euro signs fill only 90 of 200 columns but take 270 bytes, so the line
  // stops at 85 characters, which are 255 bytes. The literal "ab\x82" "cd" is in two pieces
  // because c and d are hex digits and would otherwise be read into the escape.
  const Case kCases[] = {
      {"two-byte characters count one column each", 8, "caf" + e + " " + times(e, 3), {"caf" + e + " " + times(e, 3)}},
      {"a long word of three-byte characters is cut between them", 4, times(euro, 10),
       {times(euro, 4), times(euro, 4), times(euro, 2)}},
      {"a long word of wide characters: two of them fill four columns", 4, times(ri + hon, 3),
       {ri + hon, ri + hon, ri + hon}},
      {"a wide character that would end past width + 1 goes to the next line", 4, "abc" + ri + hon,
       {"abc", ri + hon}},
      {"a break within width + 1 columns", 5, ri + hon + " " + ri + "x", {ri + hon + " ", ri + "x"}},
      {"a wide character alone is wider than width 1 and still makes progress", 1, ri + hon, {ri, hon}},
      {"a stray continuation byte is one character", 3, "ab\x82" "cd", {"ab\x82", "cd"}},
      {"a cut sequence at the end is one character", 4, "abc\xE2\x82", {"abc\xE2\x82"}},
      {"a line keeps within 255 bytes", 200, times(euro, 90), {times(euro, 85), times(euro, 5)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapParagraph(c.paragraph, c.width, utf8), c.lines);
  }
}

TEST(MemoWrapRule, MultiByteLinesJoinBackAndAreSettledWithinTheReach) {
  const dbf::CodePage* utf8 = dbf::codePageNamed("utf-8");
  const std::vector<std::string> alphabet = {"a", "b", " ", "-", "\xC3\xA9", "\xE2\x82\xAC", "\xE6\x97\xA5",
                                             "\xF0\x9F\x99\x82", "\x82"};
  std::mt19937 rng(77);
  for (int width : {1, 2, 3, 7, 70, 254}) {
    for (int round = 0; round < 200; ++round) {
      std::string paragraph;
      for (size_t n = rng() % 300; n > 0; --n) paragraph += alphabet[rng() % alphabet.size()];
      SCOPED_TRACE("width " + std::to_string(width) + ": " + paragraph);
      const Lines lines = wrapParagraph(paragraph, width, utf8);
      std::string joined;
      for (const std::string& line : lines) {
        // The text joined so far is also the byte offset of this line, so it is taken before the
        // line is added.
        const size_t start = joined.size();
        joined += line;
        // Whole characters only: the line decodes as the paragraph does there.
        ASSERT_EQ(utf8->decode(line), utf8->decode(std::string_view(paragraph).substr(start, line.size())));
        size_t columns = 0;
        for (char32_t ch : utf8->decode(line)) columns += platform::isWide(ch) ? 2 : 1;
        // Bytes can run out before columns: at width 254, 127 four-byte wide characters would fit
        // by columns but need 508 bytes.
        ASSERT_LE(line.size(), dbf::kMaxWrappedLineBytes);
        ASSERT_LE(columns, static_cast<size_t>(std::max(width + 1, 2)));
        // Columns do not tell how many bytes a line may need, so wrapReach takes the place of the
        // width + 2 used for single-byte text.
        const size_t reach = start + dbf::wrapReach(width, utf8);
        if (reach <= paragraph.size()) {
          // The reach is counted in bytes, so the view may end in the middle of a character; the
          // line's end must come out the same even then.
          ASSERT_EQ(wrapLineEnd(std::string_view(paragraph).substr(0, reach), start, width, utf8), start + line.size());
        }
      }
      ASSERT_EQ(joined, paragraph);
    }
  }
}

}  // namespace
