// UTF-8, the encoding of file names, of the terminal and of what the tools write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 form of `ch` (a replacement mark for a value that is no character).
void appendUtf8(std::string& out, char32_t ch);
std::string toUtf8(std::u32string_view text);

// The character whose UTF-8 form starts at text[i], with its length; nothing for a byte that starts no
// valid form (a stray continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
std::optional<char32_t> decodeUtf8(std::string_view text, size_t i, size_t& length);

// The characters of UTF-8 text; each byte that starts no valid form becomes U+FFFD.
std::u32string fromUtf8(std::string_view text);

}  // namespace platform
