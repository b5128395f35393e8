// KeyTable: the keys of one screen, in one table from which the screen both handles its keys and draws
// its help, so the two cannot drift apart (htop-style binding tables).
//
// Each binding names an action of the screen (its own enum, as an int), the keys that do it, and how the
// help screen shows it: a label and the keys as a user types them ("Quit", "F10, Alt+0"). A binding
// without a label does its work but is not listed (a key that only repeats another's, say).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace dbf {

struct KeyBinding {
  int action = 0;
  std::vector<platform::KeyStroke> keys;
  const char* label = nullptr;     // as the help lists it; null: not listed
  const char* keysText = nullptr;  // the keys as the help names them
};

class KeyTable {
 public:
  KeyTable(std::initializer_list<KeyBinding> bindings) : bindings_(bindings) {}
  // A screen built on another's keys (a dialog over a list, say) lists them in its own table.
  explicit KeyTable(std::vector<KeyBinding> bindings) : bindings_(std::move(bindings)) {}

  // The action of the first binding that lists `key`.
  std::optional<int> actionFor(platform::KeyStroke key) const;
  bool has(platform::KeyStroke key) const { return actionFor(key).has_value(); }
  // Every key of the bindings with `action`.
  std::vector<platform::KeyStroke> keysFor(int action) const;
  // The help lines: each listed binding as "Label        - keys", the labels padded to one width.
  std::vector<std::string> helpLines() const;
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace dbf
