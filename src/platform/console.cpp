/*
 * Passes the screen, sound and wait functions on to one process-wide console. It is looked up on
 * each call, so an installation takes effect at the next one. Drawing changes only its TextScreen;
 * present() makes that visible.
 */
#include "platform/console.h"

#include "platform/memory_console.h"

namespace platform {

namespace {

Console* gInstalled = nullptr;

// Built on first use and then kept; what is written here is not carried over to a console
// installed later.
Console& standIn() {
  static MemoryConsole silent;
  return silent;
}

}  // namespace

// Only the pointer is kept, so install another console or nullptr before destroying this one.
void installConsole(Console* c) { gInstalled = c; }

Console* installedConsole() { return gInstalled; }

Console& console() { return gInstalled != nullptr ? *gInstalled : standIn(); }

void setWindow(int left, int top, int right, int bottom) { console().screen().setWindow(left, top, right, bottom); }
int screenColumns() { return console().screen().columns(); }
int screenLines() { return console().screen().lines(); }
int windowLeft() { return console().screen().windowLeft(); }
int windowTop() { return console().screen().windowTop(); }
int windowRight() { return console().screen().windowRight(); }
int windowBottom() { return console().screen().windowBottom(); }
void clearWindow() { console().screen().clearWindow(); }
void clearToEndOfLine() { console().screen().clearToEndOfLine(); }
void moveCursor(int column, int line) { console().screen().moveCursor(column, line); }
int cursorColumn() { return console().screen().cursorColumn(); }
int cursorLine() { return console().screen().cursorLine(); }
void writeText(std::string_view text) { console().screen().write(text); }
void writeChar(uint8_t ch) { console().screen().writeChar(ch); }
void writeUnicode(std::u32string_view text) { console().screen().writeUnicode(text); }
void setTextColour(int colour) { console().screen().setTextColour(colour); }
void setBackground(int colour) { console().screen().setBackground(colour); }
void sound(int hertz) { console().sound(hertz); }
void noSound() { console().noSound(); }
void delay(int milliseconds) {
  // The terminal's delay() refreshes curses but does not copy the model, so without this the wait
  // would show the screen before the latest writes.
  console().present();
  console().delay(milliseconds);
}

}  // namespace platform
