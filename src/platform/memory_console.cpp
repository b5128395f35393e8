/*
 * Replays a queue of scripted keys and resizes in the order they were pushed, and logs tones;
 * typed text joins the same queue as key strokes.
 */
#include "platform/memory_console.h"

#include "platform/utf8.h"

namespace platform {

void MemoryConsole::typeText(std::string_view text) {
  for (char c : text) pushKey(keyForCharacter(static_cast<uint8_t>(c)));
}

void MemoryConsole::typeUtf8(std::string_view text) {
  for (char32_t c : fromUtf8(text)) pushKey(keyForUnicode(c));
}

KeyStroke MemoryConsole::readKeyStroke() {
  if (observer_) observer_();
  if (keys_.empty()) throw ScriptExhausted();
  Scripted next = keys_.front();
  keys_.pop_front();
  // The screen is resized before the key is returned, so the caller can redraw at once.
  if (next.key.resized()) screen_.resize(next.columns, next.lines);
  return next.key;
}

void MemoryConsole::sound(int hertz) {
  tones_.push_back(Tone{hertz, 0});
  soundOn_ = true;
}

void MemoryConsole::delay(int milliseconds) {
  // Only time under a sounding tone counts: sound(440), delay(100), delay(50) records 150.
  if (soundOn_ && !tones_.empty()) tones_.back().milliseconds += milliseconds;
}

ScopedConsole::ScopedConsole(Console& c) : previous_(installedConsole()) { installConsole(&c); }

ScopedConsole::~ScopedConsole() { installConsole(previous_); }

}  // namespace platform
