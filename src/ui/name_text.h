// File names and paths on the screen. Names are UTF-8 bytes on disk; the screen shows them as the
// characters they are (a byte that is no valid UTF-8 as the replacement mark, a control character as
// "?", so no name can move the cursor or change the terminal's state; a character two columns wide
// followed by platform::kWideTail, so a text's length is the columns it takes). A path too long for its room is
// cut in the middle, where the mark "…" shows that something was left out: its start (where it is) and
// its end (the file name) stay readable.
#pragma once

#include <string>
#include <string_view>

namespace dbf {

// The mark of a cut.
inline constexpr char32_t kCutMark = U'\u2026';

// The characters of a UTF-8 name as the screen shows them.
std::u32string nameText(std::string_view utf8);

// `text` within `room` characters: whole when it fits, else its first third and its last two thirds
// around kCutMark. Empty for a room below 1.
std::u32string cutInMiddle(std::u32string text, int room);

// A UTF-8 path as the screen shows it within `room` characters.
inline std::u32string pathText(std::string_view utf8, int room) { return cutInMiddle(nameText(utf8), room); }

}  // namespace dbf
