// The question asked when a record is saved and another program changed a field that was also typed
// into here since the form read the record: a box showing both values, answered with a key.
#pragma once

#include <string>

namespace dbf {

enum class ConflictAnswer { kKeepMine, kTakeTheirs, kBackToForm };

// One field both programs changed: its name and the values as the user would read them (UTF-8, decoded
// from the table's code page).
struct FieldConflict {
  int field = 0;  // field number
  std::string name;
  std::string theirs;  // as the other program saved it
  std::string mine;    // as typed here
};

// Draws the box centred on the screen and waits for K (keep mine), T (take theirs) or Escape (back to
// the form); other keys beep. The caller redraws what the box covered.
ConflictAnswer askConflict(const FieldConflict& conflict);

}  // namespace dbf
