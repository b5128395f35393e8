// dbfedit's entry point (the program shell fills this in).
#include <cstdio>

#include "base/exit_hooks.h"
#include "base/runtime_error.h"

int main() {
  try {
    dbf::runExitHooks();
    return 0;
  } catch (const dbf::RuntimeError& e) {
    dbf::runExitHooks();
    std::fprintf(stderr, "%s\n%s\n", e.headline().c_str(), e.explanation().c_str());
    return dbf::exitStatusFor(e.code());
  }
}
