// Keys as the PC BIOS keyboard service delivers them: a scan code and a character code, 0 for the
// character of an extended key (function keys, cursor keys). DOS-style reading hands an extended key
// over as 0 followed by its scan code; the BIOS-style reading as scan code x 256 + character code.
// Every back end produces KeyStrokes, so the screens see the same codes wherever the key came from.
#pragma once

#include <cstdint>

namespace platform {

struct KeyStroke {
  uint8_t scan = 0;
  uint8_t ch = 0;

  bool extended() const { return ch == 0; }
  uint16_t biosCode() const { return static_cast<uint16_t>(scan << 8 | ch); }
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
}  // namespace key

// The key that types code page 437 character `ch` on a US keyboard (control codes are the Ctrl+letter
// keys; Enter, Tab, Backspace and Escape get their own scan codes; characters without a key get 0;
// NUL is Ctrl-2, an extended key).
KeyStroke keyForCharacter(uint8_t ch);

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
