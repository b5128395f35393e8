// dbfedit's entry point: opens the terminal, runs the program shell, and ends every way the same
// orderly way: the exit hooks run (tables closed, spill file erased, locks released), the terminal is
// restored, and only then is anything printed.
//   - Quit: exit status 0.
//   - A run-time error: "Runtime error N" and a line saying which operation failed on which file, on
//     standard error; exit status N modulo 256.
//   - SIGINT, SIGTERM, SIGHUP: the process ends by that signal.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "app/main_program.h"
#include "base/exit_hooks.h"
#include "base/runtime_error.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "platform/termination.h"

int main() {
  std::string why;
  std::unique_ptr<platform::Console> terminal = platform::openTerminal(why);
  if (!terminal) {
    std::fprintf(stderr, "dbfedit: %s\n", why.c_str());
    return 1;
  }
  platform::installConsole(terminal.get());

  int status = 0;
  int signal = 0;
  std::string message;
  try {
    dbf::MainProgram program;
    status = program.run();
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
