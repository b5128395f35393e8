/*
 * Builds key strokes, each a PC scan code with a character. Typed characters take their scan code
 * from the letter table or the punctuation rows, while cursor and function keys pick one of four
 * codes by modifier. Characters are held as Unicode and meet code page 437 only when a byte comes
 * in or is asked for.
 */
#include "platform/keys.h"

#include <cstring>

#include "platform/cp437.h"

namespace platform {

namespace {

// US keyboard scan codes of the letters a..z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Printable ASCII (32..126) that is not a letter: the key, shifted or not, that types it.
uint8_t punctuationScan(uint8_t ch) {
  static const char* const kRows[] = {
      "1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)", "-_", "=+",  // 0x02..0x0D
  };
  // The row index gives the scan code: '%' is in row 4, so 0x06. A zero character must not get
  // here, because strchr would match the terminator of the first row.
  for (int i = 0; i < 12; ++i)
    if (std::strchr(kRows[i], ch) != nullptr) return static_cast<uint8_t>(0x02 + i);
  switch (ch) {
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    default: return 0;
  }
}

// Cursor keys repeat their plain code under shift, because a 0 there would make the shifted key be
// refused instead of acting as the plain one.
struct ModifiedCodes {
  uint8_t plain, shift, ctrl, alt;  // 0: none
};

ModifiedCodes codesFor(BaseKey base) {
  switch (base) {
    case BaseKey::kF11: return {0x85, 0x87, 0x89, 0x8B};
    case BaseKey::kF12: return {0x86, 0x88, 0x8A, 0x8C};
    case BaseKey::kHome: return {0x47, 0x47, 0x77, 0x97};
    case BaseKey::kUp: return {0x48, 0x48, 0x8D, 0x98};
    case BaseKey::kPgUp: return {0x49, 0x49, 0x84, 0x99};
    case BaseKey::kLeft: return {0x4B, 0x4B, 0x73, 0x9B};
    case BaseKey::kRight: return {0x4D, 0x4D, 0x74, 0x9D};
    case BaseKey::kEnd: return {0x4F, 0x4F, 0x75, 0x9F};
    case BaseKey::kDown: return {0x50, 0x50, 0x91, 0xA0};
    case BaseKey::kPgDn: return {0x51, 0x51, 0x76, 0xA1};
    case BaseKey::kIns: return {0x52, 0x52, 0x92, 0xA2};
    case BaseKey::kDel: return {0x53, 0x53, 0x93, 0xA3};
    case BaseKey::kShiftTab: return {0x0F, 0x0F, 0, 0};
    case BaseKey::kNone: return {0, 0, 0, 0};
    default: {  // F1..F10
      // Relies on F1 to F10 being consecutive in BaseKey. F3 gives n = 2, hence 0x3D, 0x56, 0x60
      // and 0x6A.
      uint8_t n = static_cast<uint8_t>(static_cast<int>(base) - static_cast<int>(BaseKey::kF1));
      return {static_cast<uint8_t>(scan::kF1 + n), static_cast<uint8_t>(scan::kShiftF1 + n),
              static_cast<uint8_t>(scan::kCtrlF1 + n), static_cast<uint8_t>(scan::kAltF1 + n)};
    }
  }
}

}  // namespace

KeyStroke keyForCharacter(uint8_t ch) {
  switch (ch) {
    case 0: return extendedKey(0x03);  // Ctrl-@ (Ctrl-2), as the PC reports it
    case 13: return key::kEnter;
    case 27: return key::kEscape;
    case 8: return key::kBackspace;
    case 9: return key::kTab;
    default: break;
  }
  if (ch >= 'a' && ch <= 'z') return KeyStroke{kLetterScan[ch - 'a'], ch};
  if (ch >= 'A' && ch <= 'Z') return KeyStroke{kLetterScan[ch - 'A'], ch};
  // Ctrl+C arrives as 3 and takes entry 2, scan code 0x2E, the same key as a plain c.
  if (ch >= 1 && ch <= 26) return KeyStroke{kLetterScan[ch - 1], ch};  // Ctrl+letter
  if (ch >= 32 && ch < 127) return KeyStroke{punctuationScan(ch), ch};
  if (ch == 127) return KeyStroke{0, ch};
  return KeyStroke{0, cp437ToUnicode(ch)};
}

KeyStroke keyForUnicode(char32_t ch) {
  if (ch < 128) return keyForCharacter(static_cast<uint8_t>(ch));
  return KeyStroke{0, ch};
}

uint8_t KeyStroke::cp437() const {
  if (ch < 128) return static_cast<uint8_t>(ch);
  return cp437ByteOf(ch).value_or(0);
}

bool keyWithModifiers(BaseKey base, uint8_t modifiers, KeyStroke& out) {
  ModifiedCodes codes = codesFor(base);
  uint8_t code;
  // The order of the tests settles combinations: Ctrl+Alt+Home takes the Ctrl code 0x77.
  if (modifiers & kModCtrl)
    code = codes.ctrl;
  else if (modifiers & kModAlt)
    code = codes.alt;
  else if (modifiers & kModShift)
    code = codes.shift;
  else
    code = codes.plain;
  // Catches kNone as well as Ctrl or Alt with Shift-Tab; `out` is left untouched.
  if (code == 0) return false;
  out = extendedKey(code);
  return true;
}

bool altKeyFor(uint8_t ch, KeyStroke& out) {
  // Both cases share one key, so 'x' and 'X' each give scan code 0x2D.
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (ch < 'A' || ch > 'Z') return false;
  out = extendedKey(kLetterScan[ch - 'A']);
  return true;
}

}  // namespace platform
