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
// Whether a line ends where a rule puts it depends on the paragraph from the line's start only, and on no
// more than its next w + 2 characters (or on the paragraph's end, when that comes first).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

// A character after which a line may end.
constexpr bool isWrapBreak(char c) { return c == ' ' || c == '-'; }

// The end (one past the last character) of the line that starts at `start` of `text`, at `width` (at
// least 1). `text` runs from anywhere before `start` to the paragraph's end, or stops early with at
// least width + 2 characters after `start`.
size_t wrapLineEnd(std::string_view text, size_t start, int width);

// The lines of one paragraph, in order (one empty line for an empty paragraph).
std::vector<std::string> wrapParagraph(std::string_view paragraph, int width);

}  // namespace dbf
