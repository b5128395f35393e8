#include "ui/view.h"

#include <vector>

namespace dbf {

namespace {

std::vector<std::function<void()>*>& stack() {
  static std::vector<std::function<void()>*> views;
  return views;
}

}  // namespace

ViewScope::ViewScope(View& view) : ViewScope(std::function<void()>([&view] { view.draw(); })) {}

ViewScope::ViewScope(std::function<void()> draw) : draw_(std::move(draw)) { stack().push_back(&draw_); }

ViewScope::~ViewScope() {
  auto& views = stack();
  for (auto it = views.end(); it != views.begin();) {
    --it;
    if (*it == &draw_) {
      views.erase(it);
      break;
    }
  }
}

void redrawViews() {
  // A copy: a view's drawing may not change the stack, but a copy keeps the walk safe if it does.
  const std::vector<std::function<void()>*> views = stack();
  for (std::function<void()>* draw : views) (*draw)();
}

int viewDepth() { return static_cast<int>(stack().size()); }

}  // namespace dbf
