// The text console the screens draw on and read keys from, as DOS programs have it: a current window,
// a cursor, colours, a blocking key read, the speaker and a millisecond wait.
//
// A Console is a back end: it owns a TextScreen (the one model of the screen) and provides keys, sound
// and time. Two exist: the in-memory console (tests) and the terminal (curses_terminal.cpp). One
// console is installed process-wide at a time; the free functions below work on it, so screens are
// plain procedures. Before anything is installed a silent in-memory console with no keys stands in.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keys.h"
#include "platform/text_screen.h"

namespace platform {

class Console {
 public:
  virtual ~Console() = default;

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // Waits for the next key.
  virtual KeyStroke readKeyStroke() = 0;
  // Makes the screen model visible (the terminal repaints what changed; nothing to do in memory).
  virtual void present() {}
  // Speaker: a tone until silenced. A terminal can only ring its bell once per tone.
  virtual void sound(int hertz) = 0;
  virtual void noSound() {}
  virtual void delay(int milliseconds) = 0;


 protected:
  TextScreen screen_;

};

// The installed console (not owned; nullptr puts the stand-in back).
void installConsole(Console* console);
Console* installedConsole();  // nullptr when the stand-in is in use
Console& console();

// Console operations of the screens, on the installed console.
int screenColumns();  // the screen's size: the window the program runs in
int screenLines();
void setWindow(int left, int top, int right, int bottom);
int windowLeft();  // the current window, in screen coordinates
int windowTop();
int windowRight();
int windowBottom();
void clearWindow();
void clearToEndOfLine();
void moveCursor(int column, int line);
int cursorColumn();
int cursorLine();
void writeText(std::string_view text);
void writeChar(uint8_t ch);
void writeUnicode(std::u32string_view text);
void setTextColour(int colour);
void setBackground(int colour);
void sound(int hertz);
void noSound();
void delay(int milliseconds);

}  // namespace platform
