// Code page 437, the character set of the text screen and of the table files, and Unicode.
//
// Output maps every byte to a visible glyph: 1-31 and 127 are the PC's pictures (smileys, arrows, ...)
// and 0 is a blank, so no byte of a table ever reaches a terminal as a control character. Input maps a
// typed Unicode character back to its byte, where code page 437 has one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t cp437ToUnicode(uint8_t byte);
// The byte whose glyph `ch` is, pictures of control codes included: cp437ByteOf(cp437ToUnicode(b)) == b for
// every byte but 0 (shown as a blank, read back as one). Nothing for a character the code page lacks.
std::optional<uint8_t> cp437ByteOf(char32_t ch);

// The byte for a typed character: printable ASCII, the code page's letters, symbols and line drawings,
// and a few look-alikes (Greek beta for the sharp s, micro for mu). Control characters are not typed
// text and answer nothing, as do characters the code page lacks.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

// UTF-8 text (a file name, say) as the screen shows it: each character as its code page 437 byte, '?'
// for one the code page lacks (control characters included) and for each byte that is no valid UTF-8.
std::string utf8ToCp437(std::string_view text);

// A plain ASCII stand-in for a terminal that cannot show Unicode: line drawings become + - = |, shades
// and blocks #, accented letters their base letter where it is plain, anything else '?'.
char cp437ToAscii(uint8_t byte);

}  // namespace platform
