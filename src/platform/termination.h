// Ending the program on a signal (SIGINT, SIGTERM, SIGHUP) the same orderly way as a run-time
// error: exit hooks run (tables closed, spill file erased), the terminal is restored, then the process
// ends by the signal (so the shell sees 128 + its number).
//
// A signal handler may do almost nothing safely, so it only records the signal. The key reading of the
// terminal polls for it and throws TerminationRequested, which unwinds to main like a run-time error.
// A second signal while the first is still being handled (a long operation that reads no keys) ends the
// process at once: the handler puts back the terminal modes saved at start-up and re-raises it.
#pragma once

#include <exception>

namespace platform {

class TerminationRequested : public std::exception {
 public:
  explicit TerminationRequested(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "terminated by a signal"; }

 private:
  int signal_;
};

// Installs the handlers (a signal that is ignored when the program starts stays ignored); `terminalFd`
// (or -1) is the terminal whose modes the emergency exit restores.
void installTerminationHandlers(int terminalFd);

// The recorded signal, or 0.
int pendingTerminationSignal();
// Throws TerminationRequested when a signal is recorded.
void checkTermination();

// Ends the process by `signal` with its default action (used after the orderly shutdown).
[[noreturn]] void exitBySignal(int signal);

// Records a signal as if it had arrived (tests).
void requestTerminationForTesting(int signal);

}  // namespace platform
