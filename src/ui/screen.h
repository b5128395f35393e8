// The console toolkit under every screen: the colour preset (normal, accent and selection pairs), the
// beep, key reading with extended keys reported by their scan code, a double-line frame with a centred
// title, and the toolkit's start-up, which also records which disk drives exist.
//
// Everything here is process-wide state and plain procedures, drawing through the platform console
// (platform/console.h). No screen restores the window or colours it changes; its caller redraws.
#pragma once

#include <cstdint>
#include <string>

namespace dbf {

// Five colour numbers: normal foreground, accent foreground, background (shared by normal and accent),
// selection foreground, selection background. Not initialised: every screen sets it before drawing.
struct ColourPreset {
  uint8_t normalFg = 0;
  uint8_t accentFg = 0;
  uint8_t background = 0;
  uint8_t selectFg = 0;
  uint8_t selectBg = 0;
};

extern ColourPreset colourPreset;

// The last key read: its character code, or its scan code when `extendedKey` is set.
extern uint8_t lastKey;
extern bool extendedKey;

// One mark per logical drive (index 0 is A): 'P' when the drive exists, ' ' when not; and how many
// drives the system reported. Set once by initConsole.
extern std::string driveTable;
extern int driveCount;

// Codes of the extended keys (extendedKey set).
enum ExtendedKeyCode : uint8_t {
  kKeyShiftTab = 15,
  kKeyF1 = 59,
  kKeyF2 = 60,
  kKeyF9 = 67,
  kKeyF10 = 68,
  kKeyHome = 71,
  kKeyUp = 72,
  kKeyPgUp = 73,
  kKeyLeft = 75,
  kKeyRight = 77,
  kKeyEnd = 79,
  kKeyDown = 80,
  kKeyPgDn = 81,
  kKeyIns = 82,
  kKeyDel = 83,
  kKeyCtrlEnd = 117,
  kKeyCtrlHome = 119,
};

// Ordinary keys with a meaning of their own (extendedKey clear).
enum OrdinaryKeyCode : uint8_t {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
};

// The frequency and duration of every refusal beep.
constexpr int kBeepHertz = 600;
constexpr int kBeepMilliseconds = 200;

void setColours(uint8_t normalFg, uint8_t accentFg, uint8_t background, uint8_t selectFg, uint8_t selectBg);
void useNormalColours();
void useAccentColours();
void useSelectColours();

// Sounds the speaker at `hertz` for `milliseconds`, then silences it.
void beep(int milliseconds, int hertz);

// Second keys for the keys that some terminals swallow or never send: every terminal sends these control
// characters, which are never typed as data. Ctrl+T is Ctrl-Home ("top"), Ctrl+E Ctrl-End, Ctrl+U
// Ctrl-PgUp and Ctrl+D Ctrl-PgDn. (F1 to F10 have theirs in the key decoder: Alt+digit and Esc digit.)
enum SecondKey : uint8_t {
  kSecondCtrlHome = 20,  // Ctrl+T
  kSecondCtrlEnd = 5,    // Ctrl+E
  kSecondCtrlPgUp = 21,  // Ctrl+U
  kSecondCtrlPgDn = 4,   // Ctrl+D
};
// The key a BIOS key code stands for: a second key becomes its extended key (scan code x 256), any other
// code is answered unchanged.
uint16_t translateSecondKey(uint16_t biosCode);

// Waits for a key, sets lastKey and extendedKey, answers the code. Second keys arrive as the keys they
// stand for.
uint8_t getKey();
// Waits for any key.
void waitKey();

// A double-line frame on the border of the current window with `title` centred in its top line; the
// window then shrinks to the frame's inside and the normal colours are in force. The bottom-right corner
// is left out when the frame touches column 80. The inside is not cleared.
void drawBox(const std::string& title);

// A UTF-8 text (a path, say) as the screen shows it (code page 437, "?" for what it lacks), cut to its
// last `room` characters when longer: the end of a path is where its file name is.
std::string screenTail(const std::string& text, int room);

// Start-up of the toolkit: key state cleared, drive table built. (Each line editor keeps its own state.)
void initConsole();

}  // namespace dbf
