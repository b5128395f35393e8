// WrappedLines, the memo editor's model of the text, without a screen: every edit, checked against a plain
// list of paragraphs edited the same way, leaves each paragraph's lines exactly as wrapping its text
// afresh gives them; and lists that are not in the wrap are brought into it without a change of text.
#include "memo/wrapped_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memo/dbt_memo.h"
#include "memo/memo_wrap.h"

namespace dbf {
namespace {

using Paragraphs = std::vector<std::string>;
using Place = WrappedLines::Place;

Paragraphs paragraphsOf(StringItemCollection& lines) {
  Paragraphs out;
  std::string current;
  for (int i = 0; i < lines.count(); ++i) {
    current += lines.at(i)->text;
    if (lines.at(i)->tag != kSoftReturn || i + 1 == lines.count()) {
      out.push_back(current);
      current.clear();
    }
  }
  return out;
}

void fill(StringItemCollection& lines, const Paragraphs& paragraphs, int width) {
  lines.freeAll();
  for (const std::string& p : paragraphs) {
    const std::vector<std::string> cut = wrapParagraph(p, width);
    for (size_t i = 0; i < cut.size(); ++i) lines.insertText(i + 1 < cut.size() ? kSoftReturn : kHardReturn, cut[i]);
  }
}

// Where a place of the list is in the paragraphs: (paragraph, offset), and where its line starts.
struct TextPlace {
  size_t paragraph = 0;
  size_t offset = 0;
  size_t lineStart = 0;
};

TextPlace textPlace(StringItemCollection& lines, Place at) {
  TextPlace t;
  for (int i = 0; i < at.line; ++i) {
    if (lines.at(i)->tag == kSoftReturn) {
      t.lineStart += lines.at(i)->text.size();
    } else {
      ++t.paragraph;
      t.lineStart = 0;
    }
  }
  t.offset = t.lineStart + static_cast<size_t>(at.column);
  return t;
}

bool paragraphStart(StringItemCollection& lines, int line) {
  return line == 0 || lines.at(line - 1)->tag != kSoftReturn;
}
bool paragraphEnd(StringItemCollection& lines, int line) {
  return line + 1 == lines.count() || lines.at(line)->tag != kSoftReturn;
}

enum class Op { kInsert, kOverwrite, kBackspace, kDel, kEnter, kRemoveLine };

TEST(WrappedLinesTest, EveryEditKeepsTheTextAndTheWrap) {
  const std::string alphabet = "abcdefg  -\x8D";
  for (int width : {3, 10, 70}) {
    std::mt19937 rng(static_cast<unsigned>(width) * 7919u);
    Paragraphs text;
    for (int p = 0; p < 12; ++p) {
      std::string paragraph(rng() % (4 * static_cast<unsigned>(width)), 'x');
      for (char& c : paragraph) c = alphabet[rng() % alphabet.size()];
      text.push_back(paragraph);
    }
    StringItemCollection lines(50, 10, 1 << 20);
    fill(lines, text, width);
    WrappedLines wrapped(lines, width);
    ASSERT_TRUE(wrapped.isWrapped());
    Place at;
    for (int step = 0; step < 4000; ++step) {
      // Somewhere in the text, often where the last edit left the cursor.
      if (rng() % 4 == 0) {
        at.line = static_cast<int>(rng() % static_cast<unsigned>(lines.count()));
        at.column = static_cast<int>(rng() % (lines.at(at.line)->text.size() + 1));
      }
      const TextPlace before = textPlace(lines, at);
      const std::string lineText = lines.at(at.line)->text;
      const int countBefore = lines.count();
      const size_t column = static_cast<size_t>(at.column);
      std::string& paragraph = text[before.paragraph];
      const uint8_t c = static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
      const Op op = static_cast<Op>(rng() % 6);
      SCOPED_TRACE("width " + std::to_string(width) + ", step " + std::to_string(step) + ", op " +
                   std::to_string(static_cast<int>(op)));
      bool acted = false;
      bool expected = true;
      size_t target = before.paragraph;  // where the cursor goes in the text
      size_t offset = before.offset;
      bool upper = true;
      switch (op) {
        case Op::kInsert:
          acted = wrapped.insertChar(at, c);
          paragraph.insert(offset++, 1, static_cast<char>(c));
          break;
        case Op::kOverwrite:
          acted = wrapped.overwriteChar(at, c);
          if (column < lineText.size()) {
            paragraph[offset++] = static_cast<char>(c);
          } else {
            paragraph.insert(offset++, 1, static_cast<char>(c));
          }
          break;
        case Op::kBackspace:
          acted = wrapped.deleteBefore(at);
          if (offset > 0) {
            paragraph.erase(--offset, 1);
          } else if (before.paragraph > 0) {
            target = before.paragraph - 1;
            offset = text[before.paragraph - 1].size();
            text[before.paragraph - 1] += paragraph;
            text.erase(text.begin() + static_cast<long>(before.paragraph));
          } else {
            expected = false;
          }
          break;
        case Op::kDel:
          upper = false;
          acted = wrapped.deleteUnder(at);
          if (offset < paragraph.size()) {
            paragraph.erase(offset, 1);
          } else if (before.paragraph + 1 < text.size()) {
            paragraph += text[before.paragraph + 1];
            text.erase(text.begin() + static_cast<long>(before.paragraph) + 1);
          } else {
            expected = false;
          }
          break;
        case Op::kEnter:
          upper = false;
          acted = wrapped.splitParagraph(at);
          text.insert(text.begin() + static_cast<long>(before.paragraph) + 1, paragraph.substr(offset));
          text[before.paragraph].resize(offset);
          target = before.paragraph + 1;
          offset = 0;
          break;
        case Op::kRemoveLine:
          acted = wrapped.removeLine(at);
          if (countBefore == 1) {
            expected = !paragraph.empty();
            paragraph.clear();
          } else if (lineText.size() == paragraph.size()) {
            text.erase(text.begin() + static_cast<long>(before.paragraph));
          } else {
            paragraph.erase(before.lineStart, lineText.size());
          }
          break;
      }
      ASSERT_EQ(acted, expected);
      ASSERT_EQ(paragraphsOf(lines), text);
      ASSERT_TRUE(wrapped.isWrapped());
      ASSERT_GE(at.line, 0);
      ASSERT_LT(at.line, lines.count());
      ASSERT_LE(at.column, static_cast<int>(lines.at(at.line)->text.size()));
      if (!acted || op == Op::kRemoveLine) continue;  // Ctrl+Y keeps the cursor's column
      // The cursor stands where the edit leaves it in the text; on a break, on the side the key gives.
      const TextPlace after = textPlace(lines, at);
      EXPECT_EQ(after.paragraph, target);
      EXPECT_EQ(after.offset, offset);
      if (upper) {
        EXPECT_TRUE(at.column > 0 || paragraphStart(lines, at.line)) << "the end of the line above";
      } else {
        EXPECT_TRUE(at.column < static_cast<int>(lines.at(at.line)->text.size()) || paragraphEnd(lines, at.line))
            << "the start of the line below";
      }
    }
  }
}

TEST(WrappedLinesTest, ListsNotInTheWrapAreWrappedWithTheSameText) {
  using Item = std::pair<uint8_t, std::string>;
  const uint8_t H = kHardReturn, S = kSoftReturn;
  struct Case {
    const char* name;
    std::vector<Item> before;
    std::vector<Item> after;
  };
  const Case kCases[] = {
      {"a line longer than the width", {{H, "aaaa bbbb cccc"}}, {{S, "aaaa bbbb "}, {H, "cccc"}}},
      {"a soft line short of its break", {{S, "aa "}, {H, "bb cc"}}, {{H, "aa bb cc"}}},
      {"the last line soft", {{H, "x"}, {S, "abc"}}, {{H, "x"}, {H, "abc"}}},
      {"an empty line after a soft one", {{S, "aaaa bbbb "}, {H, ""}, {H, "z"}}, {{H, "aaaa bbbb "}, {H, "z"}}},
      {"an empty soft line inside a paragraph", {{S, ""}, {H, "abc"}}, {{H, "abc"}}},
      {"lines in the wrap are left as they are", {{S, "aaaa bbbb "}, {H, "cc"}, {H, ""}},
       {{S, "aaaa bbbb "}, {H, "cc"}, {H, ""}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StringItemCollection lines(10, 10);
    for (const auto& [tag, text] : c.before) lines.insertText(tag, text);
    const Paragraphs text = paragraphsOf(lines);
    WrappedLines wrapped(lines, 10);
    EXPECT_EQ(wrapped.isWrapped(), c.before == c.after);
    wrapped.wrapAll();
    std::vector<Item> after;
    for (const StringItem* item : lines) after.emplace_back(item->tag, item->text);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(paragraphsOf(lines), text);
    EXPECT_TRUE(wrapped.isWrapped());
  }
}

}  // namespace
}  // namespace dbf
