// dbfedit's entry point: reads the command line, starts the engine, opens the table named there, then
// takes over the terminal and runs the program shell. It ends every way the same orderly way: the exit
// hooks run (tables closed, spill file erased, locks released), the terminal is restored, and only then
// is anything printed.
//   - dbfedit [--codepage NAME] [TABLE [INDEX...]]: the program, with that table (and indexes) open as if
//     chosen with File (and Index: the first index orders the table, every one is kept current on each
//     write). --codepage names the code page of every table opened, over a .cpg file and byte 29
//     (dbf/table_code_page.h). --edit-with-structural-index lets tables whose structural index would
//     not be kept current be edited (index/indexed_table.h). --help and --version print their text and exit 0; an unknown option or
//     code page prints the usage on standard error and exits 64 (EX_USAGE).
//   - Quit: exit status 0.
//   - A run-time error, also from opening the named table or index before the terminal is taken over:
//     "Runtime error N" and a line saying which operation failed on which file, on standard error; exit
//     status N modulo 256.
//   - SIGINT, SIGTERM, SIGHUP: the process ends by that signal.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "dbf/table_code_page.h"
#include "index/indexed_table.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "platform/termination.h"
#include "util/code_page_names.h"

namespace {

constexpr const char* kVersion = "dbfedit 1.0";
constexpr int kExitUsage = 64;  // EX_USAGE

constexpr const char* kUsage = "Usage: dbfedit [--codepage NAME] [--edit-with-structural-index] [TABLE [INDEX...]]\n";
constexpr const char* kHelp =
    "Views and edits a dBASE, FoxPro or Visual FoxPro table (.dbf, with its .dbt or .fpt memo file) in\n"
    "the terminal, in the order of an index (.ndx) when one is chosen. Every index open is kept current\n"
    "on each write; before the first write the program asks about the table's other indexes in its\n"
    "folder.\n"
    "\n"
    "  TABLE      the table to open at start, as if chosen with File (\".dbf\" may be left out)\n"
    "  INDEX...   indexes of that table (\".ndx\" may be left out): the first orders the table, as if\n"
    "             chosen with Index; the others are opened too and kept current\n"
    "  --codepage NAME  the code page of the tables' text (cp1252, 866, utf-8, ...), stronger than a\n"
    "             .cpg file beside a table and the language driver byte of its header\n"
    "  --edit-with-structural-index  edit a table whose header names a structural index (.cdx, .mdx)\n"
    "             beside it; without it such a table opens for viewing only, as the index would not be\n"
    "             kept current\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without TABLE the program starts with no table: choose one with File on the menu bar.\n";

struct Arguments {
  std::string table;
  std::vector<std::string> indexes;
};

// Reads the command line into `args`. Answers -1 to go on, or the exit status when there is nothing to
// run (help, version, a usage error, each printed here).
int readArguments(int argc, char** argv, Arguments& args) {
  std::vector<std::string> names;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (options && arg == "--version") {
      std::printf("%s\n", kVersion);
      return 0;
    } else if (options && (arg == "--codepage" || arg.rfind("--codepage=", 0) == 0)) {
      std::string name = arg == "--codepage" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(11);
      const dbf::CodePage* page = dbf::codePageNamed(name);
      if (!page) {
        std::fprintf(stderr, "dbfedit: unknown code page \"%s\"; known: %s\n%s", name.c_str(),
                     dbf::knownCodePageNames().c_str(), kUsage);
        return kExitUsage;
      }
      dbf::setCodePageOption(page);
    } else if (options && arg == "--edit-with-structural-index") {
      dbf::IndexedTable::editDespiteStructuralIndex = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "dbfedit: unknown option %s\n%sTry 'dbfedit --help'.\n", arg.c_str(), kUsage);
      return kExitUsage;
    } else if (arg.empty()) {
      std::fprintf(stderr, "dbfedit: an empty name\n%s", kUsage);
      return kExitUsage;
    } else {
      names.push_back(arg);
    }
  }
  if (!names.empty()) args.table = names[0];
  if (names.size() > 1) args.indexes.assign(names.begin() + 1, names.end());
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (int status = readArguments(argc, argv, args); status >= 0) return status;

  std::unique_ptr<platform::Console> terminal;
  int status = 0;
  int signal = 0;
  std::string message;
  try {
    dbf::MainProgram program;
    program.startEngine();
    // The named files open before the terminal is taken over, so their errors read as printed.
    program.openNamedFiles(args.table, args.indexes);
    std::string why;
    terminal = platform::openTerminal(why);
    if (terminal) {
      platform::installConsole(terminal.get());
      status = program.runScreens();
    } else {
      message = "dbfedit: " + why + "\n";
      status = 1;
    }
  } catch (const dbf::RuntimeError& e) {
    message = e.headline() + "\n" + e.explanation() + "\n";
    status = dbf::exitStatusFor(e.code());
  } catch (const platform::TerminationRequested& t) {
    signal = t.signal();
  } catch (const std::bad_alloc&) {
    message = "Runtime error " + std::to_string(dbf::kErrNotEnoughMemory) + "\nThe program ran out of memory\n";
    status = dbf::exitStatusFor(dbf::kErrNotEnoughMemory);
  } catch (const std::exception& e) {
    message = std::string("dbfedit: internal error: ") + e.what() + "\n";
    status = 70;  // EX_SOFTWARE
  }

  dbf::runExitHooks();
  platform::installConsole(nullptr);
  terminal.reset();  // the terminal is itself again
  if (!message.empty()) std::fputs(message.c_str(), stderr);
  if (signal != 0) platform::exitBySignal(signal);
  return status;
}
