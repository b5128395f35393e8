/*
 * Asks isatty about the descriptor, so piped or redirected output gives false.
 */
#include "platform/standard_streams.h"

#include <unistd.h>

namespace platform {

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
