// Runs one of the project's command-line programs as people do, from a scratch directory, and keeps what
// it printed and its exit status.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace dbftest {

struct ToolRun {
  int status = -1;  // the exit status, -1 when the program did not exit normally
  std::string out, err;
};

std::string readAll(const std::string& path);

// The program's path: the environment variable's value when set (ctest sets it), else the build directory's.
std::string toolBinary(const char* variable, const std::string& name);

// Runs `program args` in `dir`; its standard output and error go through files in `dir`.
ToolRun runTool(const TempDir& dir, const std::string& program, const std::string& args);

}  // namespace dbftest
