// Whether the terminal type (TERM) can serve a full-screen program, asked of terminfo before the terminal
// is taken over (curses_terminal_type.cpp; kept apart because term.h defines names such as `lines` and
// `columns` as macros).
#pragma once

namespace platform {

// The terminal type names a terminfo entry that can place the cursor. TERM=dumb, say, cannot: a
// full-screen program would only draw garbage there.
bool terminalTypePlacesCursor();

}  // namespace platform
