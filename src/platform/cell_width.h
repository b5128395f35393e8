// Characters two columns wide (Chinese, Japanese and Korean ideographs and syllables, full-width forms,
// emoji) and how the screen holds them: the character in one cell and kWideTail, the right half, in the
// cell after it. Texts made for the screen carry the tail too, so a text's length is the columns it
// takes; a cut that parts a character from its tail leaves a blank in place of the half left over.
//
// The table of wide ranges is the program's own (East Asian Width W and F), so a screen's layout never
// depends on the locale it runs in.
#pragma once

#include <string>

namespace platform {

// The right half of a wide character: a cell value that is no character.
constexpr char32_t kWideTail = 0x110000;

bool isWide(char32_t ch);

// `text` with kWideTail after every wide character.
std::u32string withWideTails(std::u32string_view text);

// A half left over by a cut (a tail without its character before it, a wide character without its tail
// after it) becomes a blank.
void mendHalves(std::u32string& text);

}  // namespace platform
