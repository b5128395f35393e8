// Table text on the screen: the bytes a table stores, in its code page, as the characters a screen
// shows. Every byte or sequence becomes exactly one character (a sequence the page cannot read one
// replacement mark), control codes the PC's pictures, so no stored byte can move the cursor or change
// the terminal's state. Without a page the bytes are the program's own code page 437. A character two
// columns wide is followed by platform::kWideTail, so a text's length is the columns it takes.
//
// Pure functions; the page belongs to the catalogue (util/code_page_names.h) and outlives every call.
#pragma once

#include <string>
#include <string_view>

#include "util/code_page.h"

namespace dbf {

// The page bytes are read in: `page`, or code page 437 when it is null.
const CodePage& pageOrDefault(const CodePage* page);

// The characters `bytes` show as.
std::u32string shownText(const CodePage* page, std::string_view bytes);

// `text` cut to `width` columns, or filled with blanks to it; a wide character cut in half is a blank.
std::u32string fitted(std::u32string text, int width);

}  // namespace dbf
