#include "ui/type_ahead.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/utf8.h"
#include "ui/name_list.h"

namespace dbf {

namespace {

// The first position in [first, last + 1] whose name's prefix compares above `prefix` (strictly when
// `strict`), by binary search: the names' prefixes ascend through the run.
int32_t boundary(PagedList& list, const std::string& prefix, int32_t first, int32_t last, bool strict) {
  int32_t lo = first, hi = last + 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const ListEntry* e = list.getItem(mid);
    int c = e != nullptr ? comparePrefix(e->text(), prefix) : 1;
    if (strict ? c > 0 : c >= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// `typed` is `letter` repeated.
bool sameLetterOnly(const std::string& typed, const std::string& letter) {
  if (letter.empty() || typed.size() % letter.size() != 0) return false;
  for (size_t at = 0; at < typed.size(); at += letter.size())
    if (typed.compare(at, letter.size(), letter) != 0) return false;
  return true;
}

}  // namespace

bool TypeAhead::takesKey(char32_t ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
         ch == '_' || ch == '-' || (ch >= 0xA0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF));
}

int32_t TypeAhead::find(PagedList& list, const std::string& prefix, int32_t from) const {
  int32_t after = 0;  // the first match at or after `from`
  int32_t first = 0;  // the first match of all, where the search wraps to
  for (const Run& run : runs_) {
    if (run.first > run.last) continue;
    int32_t lo = boundary(list, prefix, run.first, run.last, false);
    int32_t hi = boundary(list, prefix, lo, run.last, true);  // matches are lo..hi - 1
    if (lo >= hi) continue;
    if (first == 0 || lo < first) first = lo;
    int32_t candidate = from <= lo ? lo : (from < hi ? from : 0);
    if (candidate != 0 && (after == 0 || candidate < after)) after = candidate;
  }
  return after != 0 ? after : first;
}

int32_t TypeAhead::type(PagedList& list, char32_t ch, int32_t highlighted, int64_t nowMilliseconds) {
  if (nowMilliseconds - lastKeyAt_ > kPauseMilliseconds || nowMilliseconds < lastKeyAt_) typed_.clear();
  lastKeyAt_ = nowMilliseconds;
  std::string letter;
  platform::appendUtf8(letter, ch);

  std::string prefix = typed_ + letter;
  // A first letter looks past the highlighted name; a longer text may still match it.
  int32_t target = find(list, prefix, typed_.empty() ? highlighted + 1 : highlighted);
  if (target == 0 && !typed_.empty() && sameLetterOnly(typed_, letter)) {
    // The same letter again, and no name has it twice: on to the next name with that letter.
    prefix = letter;
    target = find(list, prefix, highlighted + 1);
  }
  typed_ = target != 0 ? prefix : std::string();
  return target;
}

int64_t clockMilliseconds() {
  platform::DateTime t = platform::now();
  // Not a calendar count (every month has 31 days here), but it only grows, which is all a pause needs.
  int64_t days = (static_cast<int64_t>(t.year) * 12 + t.month) * 31 + t.day;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.hundredths * 10;
}

}  // namespace dbf
