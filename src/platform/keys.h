// Keys as the screens see them, whichever back end they came from: a scan code as the PC keyboard names
// its keys, and the character typed (Unicode), 0 for an extended key (function keys, cursor keys). A
// change of the window's size arrives among the keys as one more event, so a screen waiting for a key
// can draw itself again at the new size.
#pragma once

#include <cstdint>

namespace platform {

struct KeyStroke {
  uint8_t scan = 0;
  char32_t ch = 0;

  bool extended() const { return ch == 0; }
  // The window changed its size (the console's screen has the new size already).
  bool resized() const;
  // The character as a code page 437 byte: control codes as they are, 0 when the code page lacks it.
  uint8_t cp437() const;
  // As the BIOS reports it: scan code x 256 + the code page 437 character code.
  uint16_t biosCode() const { return static_cast<uint16_t>(scan << 8 | cp437()); }
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Scan codes of the extended keys the program knows.
namespace scan {
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
constexpr uint8_t kAltF1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
constexpr uint8_t kCtrlLeft = 0x73;
constexpr uint8_t kCtrlRight = 0x74;
constexpr uint8_t kCtrlEnd = 0x75;
constexpr uint8_t kCtrlPgDn = 0x76;
constexpr uint8_t kCtrlHome = 0x77;
constexpr uint8_t kCtrlPgUp = 0x84;
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kResize = 0xFF;  // no key: the window's size changed
}  // namespace scan

constexpr KeyStroke extendedKey(uint8_t scanCode) { return KeyStroke{scanCode, 0}; }

namespace key {
constexpr KeyStroke kEnter{0x1C, 13};
constexpr KeyStroke kEscape{0x01, 27};
constexpr KeyStroke kBackspace{0x0E, 8};
constexpr KeyStroke kTab{0x0F, 9};
constexpr KeyStroke kShiftTab = extendedKey(scan::kShiftTab);
constexpr KeyStroke kHome = extendedKey(scan::kHome);
constexpr KeyStroke kEnd = extendedKey(scan::kEnd);
constexpr KeyStroke kUp = extendedKey(scan::kUp);
constexpr KeyStroke kDown = extendedKey(scan::kDown);
constexpr KeyStroke kLeft = extendedKey(scan::kLeft);
constexpr KeyStroke kRight = extendedKey(scan::kRight);
constexpr KeyStroke kPgUp = extendedKey(scan::kPgUp);
constexpr KeyStroke kPgDn = extendedKey(scan::kPgDn);
constexpr KeyStroke kIns = extendedKey(scan::kIns);
constexpr KeyStroke kDel = extendedKey(scan::kDel);
constexpr KeyStroke kCtrlHome = extendedKey(scan::kCtrlHome);
constexpr KeyStroke kCtrlEnd = extendedKey(scan::kCtrlEnd);
constexpr KeyStroke kCtrlPgUp = extendedKey(scan::kCtrlPgUp);
constexpr KeyStroke kCtrlPgDn = extendedKey(scan::kCtrlPgDn);
constexpr KeyStroke functionKey(int n) {  // 1..10
  return extendedKey(static_cast<uint8_t>(scan::kF1 + n - 1));
}
constexpr KeyStroke kResize = extendedKey(scan::kResize);
}  // namespace key

inline bool KeyStroke::resized() const { return *this == key::kResize; }

// The key that types code page 437 character `ch` on a US keyboard (control codes are the Ctrl+letter
// keys; Enter, Tab, Backspace and Escape get their own scan codes; characters without a key get 0;
// NUL is Ctrl-2, an extended key). The stroke carries the character as Unicode.
KeyStroke keyForCharacter(uint8_t ch);
// The key that types Unicode character `ch` (ASCII as keyForCharacter; any other character without a
// scan code).
KeyStroke keyForUnicode(char32_t ch);

// Keys a terminal reports with modifiers, in the terms of the DOS codes.
enum class BaseKey : uint8_t {
  kNone, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kEnd, kPgUp, kPgDn, kUp, kDown, kLeft, kRight, kIns, kDel, kShiftTab,
};
enum Modifier : uint8_t { kModShift = 1, kModAlt = 2, kModCtrl = 4 };

// The extended key for a base key and modifier bits: Ctrl wins over Alt, Shift changes only the function
// keys (as on a PC); answers false for a combination the PC has no code for.
bool keyWithModifiers(BaseKey base, uint8_t modifiers, KeyStroke& out);

// Alt + a letter or digit key (scan code of that key, character 0); false for other characters.
bool altKeyFor(uint8_t ch, KeyStroke& out);

}  // namespace platform
