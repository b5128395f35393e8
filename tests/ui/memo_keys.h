// Keys for the memo screen tests, written as text: characters are typed (ASCII, or any character as its
// UTF-8), <Name> is a key (<^Y> a control key, <x8D> a code page 437 character by its code).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/utf8.h"

namespace dbf {

// Turns a test's key text into the list of key strokes to push at the console, in the order
// written. The loop takes one typed character or one <Name> at a time, and each gives exactly one
// stroke. Since '<' opens a name, a literal one has to be written <x3C>.
inline std::vector<platform::KeyStroke> script(const std::string& text) {
  namespace key = platform::key;
  using platform::KeyStroke;
  static const std::map<std::string, KeyStroke> kNamed = {
      {"Up", key::kUp},         {"Down", key::kDown},       {"Left", key::kLeft},
      {"Right", key::kRight},   {"Home", key::kHome},       {"End", key::kEnd},
      {"PgUp", key::kPgUp},     {"PgDn", key::kPgDn},       {"^Home", key::kCtrlHome},
      {"^End", key::kCtrlEnd},  {"^PgUp", key::kCtrlPgUp},  {"^PgDn", key::kCtrlPgDn},
      {"Ins", key::kIns},       {"Del", key::kDel},         {"BS", key::kBackspace},
      {"Enter", key::kEnter},   {"Esc", key::kEscape},      {"Tab", key::kTab},
      {"F1", key::functionKey(1)}, {"F2", key::functionKey(2)}, {"F10", key::functionKey(10)},
  };
  std::vector<KeyStroke> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      size_t length = 1;
      const std::optional<char32_t> ch = platform::decodeUtf8(text, i, length);
      // ASCII and bytes that do not decode go below as single bytes; only a decoded character from
      // 0x80 up becomes a Unicode key.
      if (static_cast<uint8_t>(text[i]) >= 0x80 && ch) {
        keys.push_back(platform::keyForUnicode(*ch));
        // The loop's ++i takes the last byte: for a three-byte character i moves 2 here, then 1.
        i += length - 1;
      } else {
        keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(text[i])));
      }
      continue;
    }
    size_t end = text.find('>', i);
    std::string name = text.substr(i + 1, end - i - 1);
    i = end;
    // The length test leaves <^Home> and <^PgUp> to the table; <^Y> gives 'Y' - 'A' + 1 = 25.
    if (name.size() == 2 && name[0] == '^') {
      keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(name[1] - 'A' + 1)));
    } else if (name.size() == 3 && name[0] == 'x') {
      // <x8D> parses "8D" as hexadecimal, 141.
      keys.push_back(platform::keyForCharacter(static_cast<uint8_t>(std::stoi(name.substr(1), nullptr, 16))));
    } else {
      auto found = kNamed.find(name);
      if (found == kNamed.end()) ADD_FAILURE() << "no key named " << name;
      keys.push_back(found->second);
    }
  }
  return keys;
}

}  // namespace dbf
