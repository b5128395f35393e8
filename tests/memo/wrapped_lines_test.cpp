// WrappedLines, the memo editor's model of the text, without a screen: every edit, checked against a plain
// list of paragraphs edited the same way, leaves each paragraph's lines exactly as wrapping its text
// afresh gives them, in a single-byte page and in UTF-8 (where every edit takes or puts whole
// characters, wide ones among them); and lists that are not in the wrap are brought into it without a
// change of text.
#include "memo/wrapped_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memo/dbt_memo.h"
#include "memo/memo_wrap.h"
#include "util/code_page_names.h"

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

void fill(StringItemCollection& lines, const Paragraphs& paragraphs, int width, const CodePage* page) {
  lines.freeAll();
  for (const std::string& p : paragraphs) {
    const std::vector<std::string> cut = wrapParagraph(p, width, page);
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
  struct Case {
    const CodePage* page;  // null: a byte is a character
    std::vector<std::string> alphabet;
  };
  const Case kCases[] = {
      {nullptr, {"a", "b", "c", "d", "e", "f", "g", " ", " ", "-", "\x8D"}},
      // Characters of 1 to 4 bytes, one and two columns wide, a stray continuation byte.
      {codePageNamed("utf-8"), {"a", "b", "c", " ", " ", "-", "\xC3\xA9", "\xE2\x82\xAC", "\xE6\x97\xA5",
                                "\xE6\x9C\xAC", "\xF0\x9F\x99\x82", "\x82"}},
  };
  for (const Case& k : kCases) {
  const CodePage* page = k.page;
  const std::vector<std::string>& alphabet = k.alphabet;
  // Where the characters of `s` start and how long they are.
  auto charLength = [page](const std::string& s, size_t at) { return page ? page->charLength(s, at) : 1; };
  auto startOf = [&](const std::string& s, size_t at) {  // the start of the character that holds byte `at`
    size_t start = 0;
    for (size_t next = 0; next <= at && next < s.size(); next += charLength(s, next)) start = next;
    return at >= s.size() ? at : start;
  };
  for (int width : {3, 10, 70}) {
    std::mt19937 rng(static_cast<unsigned>(width) * 7919u);
    Paragraphs text;
    for (int p = 0; p < 12; ++p) {
      std::string paragraph;
      for (size_t n = rng() % (4 * static_cast<unsigned>(width)); n > 0; --n) paragraph += alphabet[rng() % alphabet.size()];
      text.push_back(paragraph);
    }
    StringItemCollection lines(50, 10, 1 << 20);
    fill(lines, text, width, page);
    WrappedLines wrapped(lines, width, page);
    ASSERT_TRUE(wrapped.isWrapped());
    Place at;
    for (int step = 0; step < 4000; ++step) {
      // Somewhere in the text (the start of a character), often where the last edit left the cursor.
      if (rng() % 4 == 0) {
        at.line = static_cast<int>(rng() % static_cast<unsigned>(lines.count()));
        const std::string& line = lines.at(at.line)->text;
        at.column = static_cast<int>(startOf(line, rng() % (line.size() + 1)));
      }
      const TextPlace before = textPlace(lines, at);
      const std::string lineText = lines.at(at.line)->text;
      const int countBefore = lines.count();
      const size_t column = static_cast<size_t>(at.column);
      std::string& paragraph = text[before.paragraph];
      const std::string c = alphabet[rng() % alphabet.size()];
      const Op op = static_cast<Op>(rng() % 6);
      SCOPED_TRACE(std::string(page ? page->name() : "bytes") + ", width " + std::to_string(width) + ", step " +
                   std::to_string(step) + ", op " + std::to_string(static_cast<int>(op)));
      bool acted = false;
      bool expected = true;
      size_t target = before.paragraph;  // where the cursor goes in the text
      size_t offset = before.offset;
      bool upper = true;
      switch (op) {
        case Op::kInsert:
          acted = wrapped.insertChar(at, c);
          paragraph.insert(offset, c);
          offset += c.size();
          break;
        case Op::kOverwrite:
          acted = wrapped.overwriteChar(at, c);
          if (column < lineText.size()) {
            paragraph.replace(offset, charLength(paragraph, offset), c);
          } else {
            paragraph.insert(offset, c);
          }
          offset += c.size();
          break;
        case Op::kBackspace:
          acted = wrapped.deleteBefore(at);
          if (offset > 0) {
            const size_t start = startOf(paragraph, offset - 1);
            paragraph.erase(start, offset - start);
            offset = start;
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
            paragraph.erase(offset, charLength(paragraph, offset));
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
      ASSERT_EQ(at.column, static_cast<int>(startOf(lines.at(at.line)->text, static_cast<size_t>(at.column))))
          << "the cursor stands at the start of a character";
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
