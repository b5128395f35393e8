// Internal to the terminal back end (the curses_*.cpp files).
#pragma once

namespace platform::curses {

// Leaves the alternate screen ncurses entered and keeps it from entering it again.
void stayOnNormalScreen();

}  // namespace platform::curses
