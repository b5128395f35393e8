#include "platform/termination.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

volatile sig_atomic_t gPending = 0;
int gTerminalFd = -1;
struct termios gSavedModes;
bool gHaveSavedModes = false;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int sig) {
  if (gPending == 0) {
    gPending = sig;
    return;
  }
  // Second signal: the orderly way is not coming soon enough.
  if (gHaveSavedModes) tcsetattr(gTerminalFd, TCSANOW, &gSavedModes);
  static const char kReset[] = "\033[0m\033[?25h\r\n";
  if (gTerminalFd >= 0) {
    ssize_t ignored = write(gTerminalFd, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

void installTerminationHandlers(int terminalFd) {
  gTerminalFd = terminalFd;
  gHaveSavedModes = terminalFd >= 0 && tcgetattr(terminalFd, &gSavedModes) == 0;
  struct sigaction action{};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and the flag is seen
  for (int sig : kSignals) {
    // A signal the parent chose to ignore (nohup, a background job) stays ignored.
    struct sigaction current{};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

int pendingTerminationSignal() { return gPending; }

void checkTermination() {
  if (gPending != 0) throw TerminationRequested(gPending);
}

void exitBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  std::_Exit(128 + sig);  // a signal whose default action does not end the process
}

void requestTerminationForTesting(int sig) { gPending = sig; }

}  // namespace platform
