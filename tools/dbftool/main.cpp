// dbftool: a command-line companion to dbfedit for people and scripts.
//
//   dbftool info TABLE [--codepage NAME]         version, code page, date of last update, record count, fields
//   dbftool dump TABLE [--csv] [--raw | --codepage NAME]
//                                                every record (number, deleted mark, fields, memo texts)
//   dbftool create-index TABLE INDEX EXPRESSION   a new index for a key expression
//   dbftool reindex TABLE INDEX...|--all          each index (--all: each that fits, in its folder) rebuilt
//   dbftool check TABLE [INDEX...]                each index (none named: each that fits) checked
//   dbftool list INDEX [FILE]                     the text listing of an index
//   dbftool set-codepage TABLE NAME               byte 29 set to the language driver ID of a code page
//
// Text is written as UTF-8, decoded through the table's code page: --codepage NAME, else a .cpg file
// beside the table, else the language driver ID in byte 29, else 437 (dbf/table_code_page.h).
//
// TABLE and INDEX are named as in the program (platform/file_names.h): a name that exists as given is
// that file; a name with an extension is taken as is; one without gets ".DBF" (".NDX"); a name that
// matches no file exactly is found without regard to case. Exit statuses: 0 done; 64 wrong arguments (an
// empty name included); 1 a mistake found before anything was written (a key expression that would not
// mean what it says, an output file that is an input), or an index that does not agree with its table;
// engine failures end the tool as they end the program: "Runtime error N" and the explaining line on
// stderr, exit status N.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "dbftool/command.h"
#include "lists/paged_list.h"
#include "util/dates.h"

namespace dbftool {

int usageError(const std::string& command, const std::string& problem) {
  std::fprintf(stderr, "dbftool %s: %s\n", command.c_str(), problem.c_str());
  for (const Command& c : commands()) {
    if (command == c.name) std::fprintf(stderr, "usage: dbftool %s %s\n", c.name, c.usage);
  }
  return kExitUsage;
}

namespace {

void printHelp(std::FILE* stream) {
  std::fprintf(stream, "usage: dbftool COMMAND ARGUMENTS\n\n");
  int width = 0;
  for (const Command& c : commands())
    width = std::max(width, static_cast<int>(std::strlen(c.name) + 1 + std::strlen(c.usage)));
  for (const Command& c : commands()) {
    std::string line = std::string(c.name) + " " + c.usage;
    std::fprintf(stream, "  %-*s  %s\n", width, line.c_str(), c.summary);
  }
}

}  // namespace

}  // namespace dbftool

int main(int argc, char** argv) {
  using namespace dbftool;
  if (argc < 2) {
    printHelp(stderr);
    return kExitUsage;
  }
  std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printHelp(stdout);
    return 0;
  }
  const Command* command = nullptr;
  for (const Command& c : commands()) {
    if (name == c.name) command = &c;
  }
  if (!command) {
    std::fprintf(stderr, "dbftool: unknown command %s\n\n", name.c_str());
    printHelp(stderr);
    return kExitUsage;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const std::string& a : args) {
    if (a.empty()) return usageError(command->name, "an argument is empty");
  }
  dbf::DataFile::initLayer();
  dbf::initDateSettings();
  dbf::PagedList::initLayer();  // an index build's spill file is erased at exit
  Output out(stdout);
  try {
    int status = command->run(args, out);
    out.flush();
    dbf::runExitHooks();
    return status;
  } catch (const dbf::RuntimeError& e) {
    out.flush();
    dbf::runExitHooks();
    std::fprintf(stderr, "%s\n%s\n", e.headline().c_str(), e.explanation().c_str());
    return dbf::exitStatusFor(e.code());
  } catch (const std::exception& e) {
    out.flush();
    dbf::runExitHooks();
    std::fprintf(stderr, "dbftool: %s\n", e.what());
    return 1;
  }
}
