/*
 * Orders names without regard to ASCII case and plugs that order into a PagedList through its
 * pages' compare(). NameList's newPage() supplies such pages, and its constructor swaps the base's
 * first page for one.
 */
#include "ui/name_list.h"

#include <algorithm>

#include "lists/list_entry.h"

namespace dbf {

namespace {

// Going through uint8_t makes bytes from 0x80 up sort after ASCII even where char is signed.
uint8_t folded(char c) {
  auto b = static_cast<uint8_t>(c);
  return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b - 'A' + 'a') : b;
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int compareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = folded(a[i]) - folded(b[i]); c != 0) return sign(c);
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A page of a NameList: entries sorted by name, then by tag.
class NamePage : public ListPage {
 public:
  using ListPage::ListPage;

  int compare(const uint8_t* a, const uint8_t* b) override {
    if (a == nullptr || b == nullptr) return ListPage::compare(a, b);
    const int width = owner->itemWidth();
    auto text = [width](const uint8_t* e) {
      return std::string_view(reinterpret_cast<const char*>(e + kEntryHeader), std::min<int>(e[4], width));
    };
    int c = compareNames(text(a), text(b));
    if (c == 0) {
      int32_t ta = entry::tagOf(a), tb = entry::tagOf(b);
      // A wanted tag of kAnyTag in `b` matches on the name alone.
      if (tb == kAnyTag) return 0;
      c = ta < tb ? -1 : (ta > tb ? 1 : 0);
    }
    // Descending order reverses the tags of equal names too.
    return owner->sortMode == kSortDescending ? -c : c;
  }
};

}  // namespace

int compareNames(std::string_view a, std::string_view b) {
  if (int c = compareFolded(a, b); c != 0) return c;
  // Reached only when the folded names are equal: "A.dbf" comes before "a.dbf".
  return sign(a.compare(b));
}

int comparePrefix(std::string_view name, std::string_view prefix) {
  // "Report.dbf" against "rep" compares "Rep" and gives 0; "re" gives -1.
  return compareFolded(name.substr(0, std::min(name.size(), prefix.size())), prefix);
}

NameList::NameList(int itemWidth, uint8_t sortMode) : PagedList(itemWidth, sortMode) {
  // The base constructor made the first page before this class's newPage could be reached: replace it.
  free(at(0));
  insert(newPage());
}

ListPage* NameList::newPage() { return new NamePage(this); }

}  // namespace dbf
