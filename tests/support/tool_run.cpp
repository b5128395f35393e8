/*
 * Runs a program through the shell and collects its output from files, which the next run in the
 * same directory overwrites.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace dbftest {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string toolBinary(const char* variable, const std::string& name) {
  const char* bin = std::getenv(variable);
  return bin ? bin : std::string(DBF_BINARY_DIR) + "/" + name;
}

ToolRun runTool(const TempDir& dir, const std::string& program, const std::string& args) {
  // `args` stays unquoted so that the shell splits it into words.
  std::string command = "cd '" + dir.path() + "' && '" + program + "' " + args + " >'" + dir.file("out.txt") +
                        "' 2>'" + dir.file("err.txt") + "'";
  int raw = std::system(command.c_str());
  ToolRun result;
  // A program killed by a signal is normally reported by the shell as 128 plus the signal's
  // number; -1 means the shell itself was killed.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readAll(dir.file("out.txt"));
  result.err = readAll(dir.file("err.txt"));
  return result;
}

}  // namespace dbftest
