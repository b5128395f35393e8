// Exit hooks: cleanup that must run however the program ends (Quit, a run-time error, a signal).
// Hooks run in the reverse order of their installation, each at most once.
#pragma once

#include <functional>

namespace dbf {

void installExitHook(std::function<void()> hook);

// Runs every installed hook, newest first, and forgets them; a hook that throws is passed over.
void runExitHooks();

}  // namespace dbf
