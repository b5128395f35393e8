// Escape sequences of real terminals and the PC keys they give.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace platform {
namespace {

struct Case {
  const char* name;
  std::string input;
  KeyStroke key;
  size_t length;
};

std::string esc(const std::string& rest) { return "\x1b" + rest; }

TEST(KeyDecoderTest, SequencesGiveTheirKeys) {
  const Case kCases[] = {
      // xterm in normal and application cursor mode, screen and tmux
      {"Up", esc("[A"), key::kUp, 3},
      {"Down", esc("[B"), key::kDown, 3},
      {"Right", esc("[C"), key::kRight, 3},
      {"Left", esc("[D"), key::kLeft, 3},
      {"Up SS3", esc("OA"), key::kUp, 3},
      {"Left SS3", esc("OD"), key::kLeft, 3},
      {"Home CSI H", esc("[H"), key::kHome, 3},
      {"End CSI F", esc("[F"), key::kEnd, 3},
      {"Home SS3", esc("OH"), key::kHome, 3},
      {"End SS3", esc("OF"), key::kEnd, 3},
      {"Home 1~ (screen, tmux)", esc("[1~"), key::kHome, 4},
      {"End 4~ (screen, tmux)", esc("[4~"), key::kEnd, 4},
      {"Home 7~ (rxvt)", esc("[7~"), key::kHome, 4},
      {"End 8~ (rxvt)", esc("[8~"), key::kEnd, 4},
      {"Ins", esc("[2~"), key::kIns, 4},
      {"Del", esc("[3~"), key::kDel, 4},
      {"PgUp", esc("[5~"), key::kPgUp, 4},
      {"PgDn", esc("[6~"), key::kPgDn, 4},
      {"Shift-Tab", esc("[Z"), key::kShiftTab, 3},
      {"F1 SS3", esc("OP"), key::functionKey(1), 3},
      {"F4 SS3", esc("OS"), key::functionKey(4), 3},
      {"F1 11~ (rxvt)", esc("[11~"), key::functionKey(1), 5},
      {"F5", esc("[15~"), key::functionKey(5), 5},
      {"F6", esc("[17~"), key::functionKey(6), 5},
      {"F9", esc("[20~"), key::functionKey(9), 5},
      {"F10", esc("[21~"), key::functionKey(10), 5},
      {"F1 Linux console", esc("[[A"), key::functionKey(1), 4},
      {"F5 Linux console", esc("[[E"), key::functionKey(5), 4},
      // Ctrl variants with the xterm modifier parameter (5 = Ctrl)
      {"Ctrl-Home", esc("[1;5H"), key::kCtrlHome, 6},
      {"Ctrl-End", esc("[1;5F"), key::kCtrlEnd, 6},
      {"Ctrl-PgUp", esc("[5;5~"), key::kCtrlPgUp, 6},
      {"Ctrl-PgDn", esc("[6;5~"), key::kCtrlPgDn, 6},
      {"Ctrl-Left", esc("[1;5D"), extendedKey(scan::kCtrlLeft), 6},
      {"Ctrl-Right", esc("[1;5C"), extendedKey(scan::kCtrlRight), 6},
      {"Ctrl-Home 1;5~", esc("[1;5~"), key::kCtrlHome, 6},
      {"Ctrl-F10", esc("[21;5~"), extendedKey(0x67), 7},
      {"Ctrl-Home rxvt", esc("[7^"), key::kCtrlHome, 4},
      {"Ctrl-End rxvt", esc("[8^"), key::kCtrlEnd, 4},
      {"Ctrl-PgUp rxvt", esc("[5^"), key::kCtrlPgUp, 4},
      {"Ctrl-PgDn rxvt", esc("[6^"), key::kCtrlPgDn, 4},
      {"Ctrl-Home SS3 modifier", esc("O5H"), key::kCtrlHome, 4},
      // Shift leaves the cursor keys alone and shifts the function keys; Alt has codes of its own
      {"Shift-Up", esc("[1;2A"), key::kUp, 6},
      {"Shift-F1", esc("[1;2P"), extendedKey(scan::kShiftF1), 6},
      {"Shift-F5", esc("[15;2~"), extendedKey(scan::kShiftF1 + 4), 7},
      {"Alt-F1", esc("[1;3P"), extendedKey(scan::kAltF1), 6},
      {"Alt-PgDn", esc("[6;3~"), extendedKey(0xA1), 6},
      {"Ctrl-Shift-Home is Ctrl-Home", esc("[1;6H"), key::kCtrlHome, 6},
      // Alt+digit for terminals that keep F1 and F10 for themselves
      {"Alt-1 is F1", esc("1"), key::functionKey(1), 2},
      {"Alt-9 is F9", esc("9"), key::functionKey(9), 2},
      {"Alt-0 is F10", esc("0"), key::functionKey(10), 2},
      // Alt+letter is the PC's Alt key (the letter's scan code, no character)
      {"Alt-x", esc("x"), extendedKey(0x2D), 2},
      {"Alt-O", esc("O"), extendedKey(0x18), 2},
      // Keypad Enter in application mode
      {"keypad Enter", esc("OM"), key::kEnter, 3},
      // Escape followed by another key: the Escape alone, the rest is the next key
      {"Escape then Escape", esc("\x1b"), key::kEscape, 1},
      {"Escape then Enter", esc("\r"), key::kEscape, 1},
      {"Escape then a non-ASCII byte", esc("\xc3"), key::kEscape, 1},
      {"lone Escape", esc(""), key::kEscape, 1},
  };
  for (const Case& c : kCases) {
    DecodeResult r = decodeEscapeSequence(c.input, /*atEnd=*/true);
    EXPECT_EQ(r.status, DecodeStatus::kKey) << c.name;
    EXPECT_EQ(r.key, c.key) << c.name << ": got scan " << int(r.key.scan) << " char " << int(r.key.ch);
    EXPECT_EQ(r.length, c.length) << c.name;
  }
}

TEST(KeyDecoderTest, OnlyTheFirstSequenceIsUsed) {
  DecodeResult r = decodeEscapeSequence(esc("[Ax") + esc("[B"), false);
  EXPECT_EQ(r.status, DecodeStatus::kKey);
  EXPECT_EQ(r.key, key::kUp);
  EXPECT_EQ(r.length, 3u);
}

TEST(KeyDecoderTest, PrefixesWaitForMoreUntilTheDelayRunsOut) {
  for (const std::string& prefix : {esc(""), esc("["), esc("[1"), esc("[1;"), esc("[1;5"), esc("O"), esc("[["),
                                    esc("O5")}) {
    EXPECT_EQ(decodeEscapeSequence(prefix, false).status, DecodeStatus::kIncomplete) << prefix.substr(1);
    DecodeResult atEnd = decodeEscapeSequence(prefix, true);
    EXPECT_NE(atEnd.status, DecodeStatus::kIncomplete) << prefix.substr(1);
    EXPECT_GE(atEnd.length, 1u) << prefix.substr(1);  // the caller always makes progress
  }
  // A cut-off CSI sequence is dropped whole rather than typed as characters.
  DecodeResult r = decodeEscapeSequence(esc("[1;5"), true);
  EXPECT_EQ(r.status, DecodeStatus::kIgnored);
  EXPECT_EQ(r.length, 5u);
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  const std::pair<std::string, size_t> kCases[] = {
      {esc("[99~"), 5},          // no such key
      {esc("[?1;2c"), 7},        // a terminal's answer to a query
      {esc("[1;5E"), 6},         // keypad 5 with Ctrl
      {esc("[200~"), 6},         // bracketed paste start
      {esc("[1;2;3H"), 8},       // too many parameters for a key
      {esc("[5A"), 4},           // a count before a cursor letter is no key
      {esc("[1;5Z"), 6},         // Ctrl-Shift-Tab has no PC code
      {esc("!"), 2},             // Alt with punctuation
      {esc("[[Z"), 4},           // not a Linux console function key
      {esc("[" + std::string(40, '1')), 2 + 40},  // a runaway parameter list
  };
  for (const auto& [input, length] : kCases) {
    DecodeResult r = decodeEscapeSequence(input, false);
    EXPECT_EQ(r.status, DecodeStatus::kIgnored) << input.substr(1);
    EXPECT_EQ(r.length, length) << input.substr(1);
  }
}

TEST(KeyDecoderTest, GarbageInsideACsiSequenceEndsIt) {
  // A control byte where a final byte should be: the sequence so far is dropped, the byte is kept.
  DecodeResult r = decodeEscapeSequence(esc("[1\r"), false);
  EXPECT_EQ(r.status, DecodeStatus::kIgnored);
  EXPECT_EQ(r.length, 3u);
}

TEST(KeyDecoderTest, AnyInputIsUsedUpInBoundedSteps) {
  // Whatever a terminal (or line noise) sends, each call uses between 1 byte and all of its input once
  // no more bytes are coming, and asks for more only while that can still complete a sequence.
  std::mt19937 random(12345);
  const std::string alphabet = "\x1b[O;~^$@0123456789ABCDHFPQRSZ[]abxyz\r\x7f\xc3\x80";
  for (int round = 0; round < 20000; ++round) {
    std::string input(1, '\x1b');
    size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) input.push_back(alphabet[random() % alphabet.size()]);
    DecodeResult atEnd = decodeEscapeSequence(input, true);
    ASSERT_NE(atEnd.status, DecodeStatus::kIncomplete) << round;
    ASSERT_GE(atEnd.length, 1u) << round;
    ASSERT_LE(atEnd.length, input.size()) << round;
    DecodeResult waiting = decodeEscapeSequence(input, false);
    if (waiting.status != DecodeStatus::kIncomplete) {
      ASSERT_GE(waiting.length, 1u) << round;
      ASSERT_LE(waiting.length, input.size()) << round;
    } else {
      ASSERT_LE(input.size(), 32u) << round;  // a longer prefix is garbage, not a key
    }
  }
}

TEST(KeyDecoderTest, KeysWithModifiersFollowThePcTable) {
  KeyStroke k;
  ASSERT_TRUE(keyWithModifiers(BaseKey::kF10, 0, k));
  EXPECT_EQ(k.scan, 68);
  ASSERT_TRUE(keyWithModifiers(BaseKey::kF10, kModCtrl, k));
  EXPECT_EQ(k.scan, 0x67);
  ASSERT_TRUE(keyWithModifiers(BaseKey::kF11, 0, k));
  EXPECT_EQ(k.scan, 0x85);
  ASSERT_TRUE(keyWithModifiers(BaseKey::kDel, kModAlt, k));
  EXPECT_EQ(k.scan, 0xA3);
  EXPECT_FALSE(keyWithModifiers(BaseKey::kShiftTab, kModCtrl, k));
  EXPECT_FALSE(keyWithModifiers(BaseKey::kNone, 0, k));
}

}  // namespace
}  // namespace platform
