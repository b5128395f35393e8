// The word wrap of memo text: the one rule that cuts a paragraph into lines, used by the memo loader and
// by the memo editor alike, so that what the editor shows is what loading the saved memo shows.
//
// A paragraph is the text between two hard line ends. Its lines are found greedily from its start: at a
// line start i of a paragraph s, with width w,
//   - the rest is the last line when it fits: len(s) - i <= w, or len(s) - i == w + 1 and it ends in a
//     space or "-";
//   - otherwise the line ends after the last space or "-" among the w + 1 characters s[i .. i + w] (so a
//     line holds w + 1 characters when its last one is a space or "-"), or, when they hold none, after
//     w characters (a word longer than the line is cut).
// Every line but a paragraph's last ends inside the paragraph, and a paragraph's last line is never
// empty unless the paragraph is. Lines are at most w + 1 characters long.
//
// Lengths are screen columns. In a single-byte code page (or with no page) a byte is a character and a
// column, and the rule works on bytes. In a page whose characters take several bytes (UTF-8, the
// double-byte pages) it works on the page's characters, each one or two columns wide (a wide CJK
// character takes two, platform/cell_width.h), and never cuts a character: "the w + 1 characters" are
// those that end within w + 1 columns, "after w characters" after those that end within w columns (at
// least one character, so a wide character on a line of width 1 still makes progress). A line there also
// keeps within 255 bytes, what a line item holds: the characters past that count as past the width.
//
// Whether a line ends where the rule puts it depends on the paragraph from the line's start only, and on
// no more than its next w + 2 characters (or on the paragraph's end, when that comes first): wrapReach
// bytes after the line's start always hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

class CodePage;

// A character after which a line may end.
constexpr bool isWrapBreak(char c) { return c == ' ' || c == '-'; }

// The most bytes a wrapped line of a multi-byte page takes (a line item's limit).
constexpr size_t kMaxWrappedLineBytes = 255;

// The bytes after a line's start that settle where the line ends, at `width` in `page`.
size_t wrapReach(int width, const CodePage* page = nullptr);

// The end (one past the last byte) of the line that starts at `start` of `text`, at `width` (at least 1).
// `text` runs from anywhere before `start` to the paragraph's end, or stops early with at least
// wrapReach(width, page) bytes after `start`. `start` is the start of a character.
size_t wrapLineEnd(std::string_view text, size_t start, int width, const CodePage* page = nullptr);

// The lines of one paragraph, in order (one empty line for an empty paragraph).
std::vector<std::string> wrapParagraph(std::string_view paragraph, int width, const CodePage* page = nullptr);

}  // namespace dbf
