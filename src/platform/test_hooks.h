// Test hooks of the real binary. These are the only environment variables the program reads, and only
// end-to-end tests set them; a normal run never does.
//
//   DBFEDIT_TEST_RUNTIME_ERROR=<code>[,<info>[,<file>]]
//       The program shell raises this run-time error as soon as a command is chosen on the menu bar, so a
//       test can watch the whole error path of the real program (exit hooks, terminal restored, both
//       lines on standard error, exit status). info defaults to 1101 (reading), file to "TEST.DBF".
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ForcedRuntimeError {
  int code = 0;
  int info = 1101;
  std::string file = "TEST.DBF";
};

// The error the environment asks for, or nothing (also when the variable is malformed).
std::optional<ForcedRuntimeError> forcedRuntimeError();

// Parses the variable's text (exposed for tests).
std::optional<ForcedRuntimeError> parseForcedRuntimeError(const std::string& text);

}  // namespace platform
