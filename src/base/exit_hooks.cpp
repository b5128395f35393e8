/*
 * Holds the hooks in one function-local list, built on first use.
 */
#include "base/exit_hooks.h"

#include <vector>

namespace dbf {

static std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> list;
  return list;
}

void installExitHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void runExitHooks() {
  auto& list = hooks();
  while (!list.empty()) {
    auto hook = std::move(list.back());
    // Removed before the call, so a hook that throws or calls runExitHooks itself is not run
    // twice.
    list.pop_back();
    try {
      hook();
    } catch (...) {
    }
  }
}

}  // namespace dbf
