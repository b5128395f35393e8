// The console toolkit under every screen: the colour preset (normal, accent and selection pairs), the
// beep, the key reading of every screen (nextKey: one key type, size changes drawn by the views), a
// double-line frame with a centred title, and the toolkit's start-up, which also records which disk
// drives exist.
//
// The colour preset is the console's drawing state, as the window and the cursor are; no key state is
// kept here: each screen hands back what ended it. No screen restores the window or colours it changes;
// its caller (or the views under it, after a size change) draws again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"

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

// One mark per logical drive (index 0 is A): 'P' when the drive exists, ' ' when not; and how many
// drives the system reported. Set once by initConsole.
extern std::string driveTable;
extern int driveCount;

// The frequency and duration of every refusal beep (as a PC speaker would sound it).
constexpr int kBeepHertz = 600;
constexpr int kBeepMilliseconds = 200;

void setColours(uint8_t normalFg, uint8_t accentFg, uint8_t background, uint8_t selectFg, uint8_t selectBg);
void useNormalColours();
void useAccentColours();
void useSelectColours();

// A refusal: the console sounds its tone (a terminal rings its bell) and the program goes on at once,
// never waiting out `milliseconds`: keys typed faster than a tone lasts must not pile up behind it.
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

// The next key for a screen. A change of the window's size is not handed over: every view on screen is
// drawn again at the new size first (ui/view.h), and the screen goes on waiting. Second keys arrive as
// the keys they stand for. Characters come as Unicode: a screen encodes what it stores.
platform::KeyStroke nextKey();

// A double-line frame on the border of the current window with `title` centred in its top line; the
// window then shrinks to the frame's inside and the normal colours are in force. The bottom-right corner
// is left out when the frame touches the screen's last column. The inside is not cleared.
void drawBox(const std::string& title);

// Start-up of the toolkit: the drive table built.
void initConsole();

}  // namespace dbf
