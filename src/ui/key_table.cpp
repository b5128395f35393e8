/*
 * Answers key lookups and builds help text by scanning the bindings in table order, which decides
 * both the action that wins a shared key and the order of the help lines.
 */
#include "ui/key_table.h"

#include <algorithm>
#include <cstring>

namespace dbf {

std::optional<int> KeyTable::actionFor(platform::KeyStroke key) const {
  for (const KeyBinding& b : bindings_)
    if (std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end()) return b.action;
  return std::nullopt;
}

std::vector<platform::KeyStroke> KeyTable::keysFor(int action) const {
  std::vector<platform::KeyStroke> keys;
  for (const KeyBinding& b : bindings_)
    if (b.action == action) keys.insert(keys.end(), b.keys.begin(), b.keys.end());
  return keys;
}

std::vector<std::string> KeyTable::helpLines() const {
  size_t width = 0;
  for (const KeyBinding& b : bindings_)
    if (b.label != nullptr) width = std::max(width, std::strlen(b.label));
  std::vector<std::string> lines;
  for (const KeyBinding& b : bindings_) {
    if (b.label == nullptr) continue;
    std::string line = b.label;
    // One column past the widest listed label: with labels of 4 and 13 characters, both dashes
    // land in column 15.
    line.resize(width + 1, ' ');
    lines.push_back(line + "- " + (b.keysText != nullptr ? b.keysText : ""));
  }
  return lines;
}

}  // namespace dbf
