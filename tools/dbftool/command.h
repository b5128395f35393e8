// dbftool's commands: each subcommand is one Command in its own file, listed in command_list.cpp.
//
// A command gets the words after its name and writes its result to `out`; it answers the exit status
// (0 on success). Engine failures are not caught here: they leave as dbf::RuntimeError and main turns
// them into "Runtime error N", the explaining line and exit status N.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbftool/output.h"

namespace dbftool {

constexpr int kExitUsage = 64;  // wrong arguments (as sysexits.h numbers it)
constexpr int kExitMistake = 1;  // a user's mistake found before anything was done (one line on stderr)
constexpr int kExitMemoFileMissing = 2;  // the dump went on without the memo file (its run-time error's code)
// Open mode of the files the inspecting commands read: read access, deny none.
constexpr uint8_t kOpenReadDenyNone = 0x40;

struct Command {
  const char* name;
  const char* usage;    // the arguments, as the help shows them
  const char* summary;  // one line
  int (*run)(const std::vector<std::string>& args, Output& out);
};

// Every command, in the order the help lists them.
const std::vector<Command>& commands();

// The commands themselves (one file each).
int runInfo(const std::vector<std::string>& args, Output& out);
int runDump(const std::vector<std::string>& args, Output& out);
int runCreateIndex(const std::vector<std::string>& args, Output& out);
int runReindex(const std::vector<std::string>& args, Output& out);
int runCheck(const std::vector<std::string>& args, Output& out);
int runList(const std::vector<std::string>& args, Output& out);
int runSetCodePage(const std::vector<std::string>& args, Output& out);
int runCreate(const std::vector<std::string>& args, Output& out);
int runPack(const std::vector<std::string>& args, Output& out);
int runZap(const std::vector<std::string>& args, Output& out);
int runImport(const std::vector<std::string>& args, Output& out);

// Reports wrong arguments for a command on stderr; answers kExitUsage.
int usageError(const std::string& command, const std::string& problem);

}  // namespace dbftool
