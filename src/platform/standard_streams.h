// What the program's standard streams are connected to.
#pragma once

namespace platform {

// True when standard output is a terminal (text written there is interpreted: escape sequences act).
bool standardOutputIsTerminal();

}  // namespace platform
