// The real terminal as the program's console (ncursesw; implemented in curses_terminal.cpp, the only
// code that uses curses).
//
// The terminal shows the 80 x 25 text screen in its top-left corner, mapping code page 437 to Unicode
// (an ASCII stand-in when the locale is not UTF-8) and the DOS colours to the terminal's. While it is
// smaller than 80 x 25 it shows a message asking for a larger window instead, and takes no keys. Keys are
// decoded into PC keys: terminfo first, then the decoder of key_decoder.h for what terminfo lacks.
// A typed character that code page 437 cannot hold rings the bell and is dropped.
//
// The program keeps the normal screen (no alternate screen), as a DOS program leaves its last screen
// visible. Destroying the console restores the terminal: modes, colours and cursor back, and a line
// end so the shell's prompt starts below the last screen.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace platform {

// Opens the terminal on standard input and output; nullptr with `why` filled in when there is none.
std::unique_ptr<Console> openTerminal(std::string& why);

}  // namespace platform
