// MemoryConsole: the console back end for tests. The screen lives only in its TextScreen, which tests
// read back (characters, colours, cursor); keys come from a script queued beforehand, and running out of
// script throws ScriptExhausted instead of waiting, so a screen that reads one key too many fails its test
// at once. Tones are recorded (frequency and duration), not played; waits return at once.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

class ScriptExhausted : public std::logic_error {
 public:
  ScriptExhausted() : std::logic_error("the screen asked for a key the test did not script") {}
};

class MemoryConsole : public Console {
 public:
  struct Tone {
    int hertz = 0;
    int milliseconds = 0;
  };

  void pushKey(KeyStroke k) { keys_.push_back({k, 0, 0}); }
  void pushKeys(std::initializer_list<KeyStroke> keys) {
    for (KeyStroke k : keys) pushKey(k);
  }
  // Queues the keys that type these code page 437 characters.
  void typeText(std::string_view text);
  // Queues the keys that type these characters (UTF-8).
  void typeUtf8(std::string_view text);
  // Queues a change of the window's size: read in its turn, it gives the screen that size and answers
  // key::kResize.
  void pushResize(int columns, int lines) { keys_.push_back({key::kResize, columns, lines}); }
  // The window's size, at once.
  void resize(int columns, int lines) { screen_.resize(columns, lines); }
  size_t pendingKeys() const { return keys_.size(); }
  // Called at every key read, before the key is taken: the screen as the user sees it while the program
  // waits (a highlight, say).
  void onKeyRead(std::function<void()> observer) { observer_ = std::move(observer); }

  KeyStroke readKeyStroke() override;
  void sound(int hertz) override;
  void noSound() override { soundOn_ = false; }
  void delay(int milliseconds) override;

  int beepCount() const { return static_cast<int>(tones_.size()); }
  const std::vector<Tone>& tones() const { return tones_; }

  // Reading back, in screen coordinates (1-based).
  std::string text(int line, int column = 1, int count = -1) const { return screen_.text(line, column, count); }
  std::string utf8Text(int line, int column = 1, int count = -1) const {
    return screen_.utf8Text(line, column, count);
  }
  // The cell's character as a code page 437 byte ("?" when the code page lacks it).
  uint8_t charAt(int column, int line) const { return static_cast<uint8_t>(screen_.text(line, column, 1)[0]); }
  int foregroundAt(int column, int line) const { return screen_.cell(column, line).attr & 0x0F; }
  int backgroundAt(int column, int line) const { return (screen_.cell(column, line).attr >> 4) & 0x07; }
  int cursorX() const { return screen_.cursorScreenColumn(); }
  int cursorY() const { return screen_.cursorScreenLine(); }

 private:
  struct Scripted {
    KeyStroke key;
    int columns, lines;  // of a resize
  };
  std::deque<Scripted> keys_;
  std::function<void()> observer_;
  std::vector<Tone> tones_;
  bool soundOn_ = false;
};

// Installs a console for the lifetime of this object and puts the previous one back afterwards.
class ScopedConsole {
 public:
  explicit ScopedConsole(Console& console);
  ~ScopedConsole();
  ScopedConsole(const ScopedConsole&) = delete;
  ScopedConsole& operator=(const ScopedConsole&) = delete;

 private:
  Console* previous_;
};

}  // namespace platform
