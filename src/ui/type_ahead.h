// Type-ahead in a list of names: letters and digits typed in quick succession move the highlight to the
// next name that starts with them, without regard to the case of A-Z. Names are UTF-8, and so is what is
// typed: "Mü" finds "Müller.dbf". The typed text starts again after a pause of
// kPauseMilliseconds, after any other key, and when nothing matches it; typing one letter again and again
// steps through the names that start with it.
//
// The list must hold its names in NameList order (ui/name_list.h) within each run of positions it is
// given, so a name is found by binary search: a key reads about 2 log2(run length) items of the list,
// never the whole list.
//
// Owned by its screen (the file picker); keeps only the typed text and the time of the last key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lists/paged_list.h"

namespace dbf {

class TypeAhead {
 public:
  static constexpr int64_t kPauseMilliseconds = 1000;

  // Positions first..last (inclusive) of the list are sorted names.
  struct Run {
    int32_t first = 0;
    int32_t last = -1;
  };

  // True for the characters that type ahead: ASCII letters, digits, ".", "_" and "-", and the printable
  // characters beyond ASCII.
  static bool takesKey(char32_t ch);

  void setRuns(std::vector<Run> runs) { runs_ = std::move(runs); }
  // Forgets the typed text (a key that is no type-ahead, a new list).
  void reset() { typed_.clear(); }

  // `ch` typed at `nowMilliseconds` (any clock that does not go back) with `highlighted` highlighted:
  // the position of the first name at or after the highlight (after it for a first letter), wrapping
  // round, that starts with the text typed so far; 0 when no name does (the typed text is then forgotten).
  int32_t type(PagedList& list, char32_t ch, int32_t highlighted, int64_t nowMilliseconds);

  const std::string& typed() const { return typed_; }  // UTF-8

 private:
  int32_t find(PagedList& list, const std::string& prefix, int32_t from) const;

  std::vector<Run> runs_;
  std::string typed_;
  int64_t lastKeyAt_ = 0;
};

// Milliseconds on the platform clock, for the pause between keys (never going back within a run).
int64_t clockMilliseconds();

}  // namespace dbf
