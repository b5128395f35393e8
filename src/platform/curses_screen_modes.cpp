// The terminfo side of the terminal back end, kept apart because <term.h> defines a macro for every
// capability name.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "platform/curses_support.h"

namespace platform::curses {

void stayOnNormalScreen() {
  // ncurses has just switched to the alternate screen (smcup). Switch back and forget both strings, so
  // neither endwin nor a resume after Ctrl-Z switches again.
  if (exit_ca_mode != nullptr && enter_ca_mode != nullptr) putp(exit_ca_mode);
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

}  // namespace platform::curses
