// Loads the terminfo entry for standard output's terminal, tests its cursor-addressing string and
// releases the entry.
#define NCURSES_WIDECHAR 1
#include "platform/curses_terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

bool terminalTypePlacesCursor() {
  int status = 0;
  // Given a status pointer, setupterm returns an error instead of exiting.
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  const char* address = tigetstr("cup");
  const bool usable = address != nullptr && address != reinterpret_cast<char*>(-1) && address[0] != '\0';
  del_curterm(cur_term);
  return usable;
}

}  // namespace platform
