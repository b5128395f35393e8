// The terminal's escape sequences turned into PC keys.
//
// The terminal back end lets terminfo decode the keys it describes; what is left (an Escape followed by
// more bytes) comes here. This decoder knows the common sequences of xterm, screen, tmux, rxvt and the
// Linux console: CSI sequences with an optional modifier parameter (ESC [1;5H is Ctrl-Home, ESC [5;5~ is
// Ctrl-PgUp, rxvt's ESC [7^ is Ctrl-Home too), SS3 sequences (ESC O A), Alt+1 .. Alt+9 and Alt+0 as
// F1 .. F10 (for terminals that keep the function keys for themselves), Alt+letter as the PC's Alt key
// and a lone Escape. Any other well-formed sequence is swallowed whole, so its bytes never arrive as
// typed characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/keys.h"

namespace platform {

enum class DecodeStatus {
  kKey,         // `key` holds the key; `length` bytes were used
  kIncomplete,  // a prefix of a sequence: wait for more bytes (if none come, decode with atEnd)
  kIgnored,     // `length` bytes form a sequence without a PC key: drop them
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kIgnored;
  KeyStroke key;
  size_t length = 0;
};

// Decodes the sequence at the start of `input`, which begins with ESC (27). `atEnd` says that no more
// bytes are coming (the escape delay ran out): a lone ESC is then the Escape key and an unfinished
// sequence is dropped.
DecodeResult decodeEscapeSequence(std::string_view input, bool atEnd);

}  // namespace platform
