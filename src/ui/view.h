// Views: what is on the screen, kept so that it can be drawn again.
//
// A screen that shows something registers itself as a View for as long as it is shown (a ViewScope on
// its stack frame); the views form a stack, the bottom one drawn first. When the window changes its size
// every view is drawn again, bottom to top, each from its own state at the new size: the main screen,
// then Browse over it, the record form over that, a save box over the form. The key reading of the
// toolkit does this before it hands the screen its next key, so a screen deep in a loop goes on where
// it was, its state untouched.
//
// The stack is the display's, like the console: one per process, used by one thread.
#pragma once

#include <functional>

namespace dbf {

class View {
 public:
  virtual ~View() = default;
  // Draws everything the view shows, laid out for the screen's current size.
  virtual void draw() = 0;
};

// Registers `view` (or a drawing function) on top of the stack for the scope's lifetime.
class ViewScope {
 public:
  explicit ViewScope(View& view);
  explicit ViewScope(std::function<void()> draw);
  ~ViewScope();
  ViewScope(const ViewScope&) = delete;
  ViewScope& operator=(const ViewScope&) = delete;

 private:
  std::function<void()> draw_;
};

// Draws every registered view again, bottom first.
void redrawViews();
int viewDepth();

}  // namespace dbf
