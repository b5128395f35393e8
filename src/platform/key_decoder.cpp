#include "platform/key_decoder.h"

#include <vector>

namespace platform {

namespace {

constexpr char kEsc = 27;
// A CSI sequence longer than this is garbage, not a key.
constexpr size_t kMaxSequence = 32;

DecodeResult keyResult(KeyStroke k, size_t length) { return {DecodeStatus::kKey, k, length}; }
DecodeResult ignored(size_t length) { return {DecodeStatus::kIgnored, {}, length}; }
DecodeResult incomplete() { return {DecodeStatus::kIncomplete, {}, 0}; }

DecodeResult withModifiers(BaseKey base, int modifierParam, size_t length) {
  // xterm encodes modifiers as 1 + (shift 1, alt 2, ctrl 4, meta 8).
  uint8_t mods = modifierParam > 1 ? static_cast<uint8_t>((modifierParam - 1) & 7) : 0;
  KeyStroke k;
  if (!keyWithModifiers(base, mods, k)) return ignored(length);
  return keyResult(k, length);
}

BaseKey tildeKey(int n) {
  switch (n) {
    case 1: case 7: return BaseKey::kHome;
    case 2: return BaseKey::kIns;
    case 3: return BaseKey::kDel;
    case 4: case 8: return BaseKey::kEnd;
    case 5: return BaseKey::kPgUp;
    case 6: return BaseKey::kPgDn;
    case 11: return BaseKey::kF1;
    case 12: return BaseKey::kF2;
    case 13: return BaseKey::kF3;
    case 14: return BaseKey::kF4;
    case 15: return BaseKey::kF5;
    case 17: return BaseKey::kF6;
    case 18: return BaseKey::kF7;
    case 19: return BaseKey::kF8;
    case 20: return BaseKey::kF9;
    case 21: return BaseKey::kF10;
    case 23: return BaseKey::kF11;
    case 24: return BaseKey::kF12;
    default: return BaseKey::kNone;
  }
}

// The key a final letter names (CSI or SS3): cursor keys, Home/End, F1-F4, Shift-Tab.
BaseKey letterKey(char c) {
  switch (c) {
    case 'A': return BaseKey::kUp;
    case 'B': return BaseKey::kDown;
    case 'C': return BaseKey::kRight;
    case 'D': return BaseKey::kLeft;
    case 'H': return BaseKey::kHome;
    case 'F': return BaseKey::kEnd;
    case 'P': return BaseKey::kF1;
    case 'Q': return BaseKey::kF2;
    case 'R': return BaseKey::kF3;
    case 'S': return BaseKey::kF4;
    case 'Z': return BaseKey::kShiftTab;
    default: return BaseKey::kNone;
  }
}

// ESC [ params intermediates final.
DecodeResult decodeCsi(std::string_view in, bool atEnd) {
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (in.size() >= 3 && in[2] == '[') {
    if (in.size() < 4) return atEnd ? ignored(in.size()) : incomplete();
    char c = in[3];
    if (c >= 'A' && c <= 'E')
      return withModifiers(static_cast<BaseKey>(static_cast<int>(BaseKey::kF1) + (c - 'A')), 1, 4);
    return ignored(4);
  }
  size_t i = 2;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;  // parameter bytes
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;  // intermediate bytes
  if (i >= in.size()) {
    if (atEnd || i >= kMaxSequence) return ignored(in.size());
    return incomplete();
  }
  char final = in[i];
  size_t length = i + 1;
  if (final < 0x40 || final > 0x7E) return ignored(i);  // not a sequence after all: drop up to here

  std::vector<int> params;
  int value = -1;
  for (size_t j = 2; j < i; ++j) {
    char c = in[j];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) return ignored(length);
    } else if (c == ';') {
      params.push_back(value < 0 ? 1 : value);
      value = -1;
    } else {
      return ignored(length);  // private markers, intermediates: nothing we know
    }
  }
  if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 1 : value);
  int first = params.empty() ? 1 : params[0];
  int modifier = params.size() >= 2 ? params[1] : 1;

  switch (final) {
    case '~':
      return withModifiers(tildeKey(first), modifier, length);
    case '^':  // rxvt: Ctrl
      return withModifiers(tildeKey(first), 1 + kModCtrl, length);
    case '$':  // rxvt: Shift
      return withModifiers(tildeKey(first), 1 + kModShift, length);
    case '@':  // rxvt: Ctrl+Shift
      return withModifiers(tildeKey(first), 1 + kModCtrl + kModShift, length);
    default:  // a letter: no parameter, or 1 and a modifier
      if (params.size() > 2 || first != 1) return ignored(length);
      return withModifiers(letterKey(final), modifier, length);
  }
}

// ESC O final, optionally with a modifier digit before the final (ESC O 5 H on some terminals).
// `in` holds at least three bytes.
DecodeResult decodeSs3(std::string_view in, bool atEnd) {
  size_t i = 2;
  int modifier = 1;
  if (in[i] >= '1' && in[i] <= '9') {
    modifier = in[i] - '0';
    if (++i >= in.size()) return atEnd ? ignored(in.size()) : incomplete();
  }
  char final = in[i];
  size_t length = i + 1;
  if (final == 'M') return keyResult(key::kEnter, length);  // keypad Enter
  return withModifiers(letterKey(final), modifier, length);
}

}  // namespace

DecodeResult decodeEscapeSequence(std::string_view in, bool atEnd) {
  if (in.empty() || in[0] != kEsc) return ignored(in.empty() ? 0 : 1);
  if (in.size() == 1) return atEnd ? keyResult(key::kEscape, 1) : incomplete();
  char c = in[1];
  // Escape followed by a control key or a non-ASCII byte: two keys, the Escape first.
  if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) return keyResult(key::kEscape, 1);
  if (c == '[') return decodeCsi(in, atEnd);
  if (c == 'O') {
    if (in.size() < 3) {
      if (!atEnd) return incomplete();
      KeyStroke alt;
      altKeyFor('O', alt);
      return keyResult(alt, 2);  // Alt+O
    }
    return decodeSs3(in, atEnd);
  }
  if (c >= '1' && c <= '9') return keyResult(key::functionKey(c - '0'), 2);
  if (c == '0') return keyResult(key::functionKey(10), 2);
  KeyStroke alt;
  if (altKeyFor(static_cast<uint8_t>(c), alt)) return keyResult(alt, 2);
  return ignored(2);
}

}  // namespace platform
