// The real terminal as the program's console (ncursesw; implemented in curses_terminal.cpp, the only
// code that uses curses).
//
// The text screen takes the terminal window's size (at least 80 x 24) and follows it when the window
// changes: the change arrives among the keys (key::kResize) with the screen already at the new size.
// Characters are shown as Unicode (an ASCII stand-in when the locale is not UTF-8), the DOS colours as the
// terminal's. While the window is smaller than 80 x 24 it shows a message asking for a larger one instead
// (redrawn at every change), and takes no keys. Keys are decoded into PC keys: terminfo first, then the
// decoder of key_decoder.h for what terminfo lacks. A refused key rings the bell; nothing waits for it.
//
// The program keeps the normal screen (no alternate screen), as a DOS program leaves its last screen
// visible. Destroying the console restores the terminal: modes, colours and cursor back, and a line
// end so the shell's prompt starts below the last screen.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace platform {

// Opens the terminal on standard input and output; nullptr with `why` filled in when there is none or
// when its type is unknown or cannot place the cursor (TERM=dumb).
std::unique_ptr<Console> openTerminal(std::string& why);

}  // namespace platform
