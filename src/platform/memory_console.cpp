#include "platform/memory_console.h"

namespace platform {

void MemoryConsole::typeText(std::string_view text) {
  for (char c : text) keys_.push_back(keyForCharacter(static_cast<uint8_t>(c)));
}

KeyStroke MemoryConsole::readKeyStroke() {
  if (observer_) observer_();
  if (keys_.empty()) throw ScriptExhausted();
  KeyStroke k = keys_.front();
  keys_.pop_front();
  return k;
}

void MemoryConsole::sound(int hertz) {
  tones_.push_back(Tone{hertz, 0});
  soundOn_ = true;
}

void MemoryConsole::delay(int milliseconds) {
  if (soundOn_ && !tones_.empty()) tones_.back().milliseconds += milliseconds;
}

ScopedConsole::ScopedConsole(Console& c) : previous_(installedConsole()) { installConsole(&c); }

ScopedConsole::~ScopedConsole() { installConsole(previous_); }

}  // namespace platform
