// Paged lists read by position: page boundaries, move codes, sorting within a page, item widths.
#include <fstream>
#include <iterator>

#include "list_fixture.h"

namespace {

using namespace dbf;
using listtest::Item;
using listtest::ListTest;

// Pads with zeros on the left, so 42 becomes "00000042" and each text fills the item width of 8.
// The number may have at most 8 digits: with more, the unsigned subtraction wraps and the string
// constructor throws.
std::string name8(int i) {
  std::string s = std::to_string(i);
  return std::string(8 - s.size(), '0') + s;
}

// Binary mode keeps the page bytes as they are on disk. A file that cannot be opened gives an
// empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ListTest, InsertionOrderSpillsAFullPage) {
  PagedList list(8, kInsertionOrder);
  // 4 bytes of tag, 1 of length and 8 of text make 13; 16384 / 13 gives 1260 whole entries, so the
  // slots run from 0 to 1259.
  EXPECT_EQ(list.entrySize(), 13);
  EXPECT_EQ(list.lastSlot(), 1259);
  for (int i = 1; i <= 1259; ++i) list.add(i, name8(i));
  EXPECT_EQ(spillFile()->fileSize(), 0);
  list.add(1260, name8(1260));  // the 1260th fills page 0: it goes to offset 0, page 1 starts
  EXPECT_EQ(list.currentPage(), 1);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.at(0)->spillOffset, 0);
  EXPECT_EQ(spillFile()->fileSize(), 16384);

  // The page on disk: entries packed from byte 0, tag little-endian, length, text.
  std::string bytes = readFile(spillFile()->fileName);
  // Must stop the test on a short file, as substr throws when it starts past the end.
  ASSERT_EQ(bytes.size(), 16384u);
  // The count of 13 is needed because the literal holds zero bytes, and the literal is split so
  // that the digits of the text are not read as part of the \x08 escape.
  EXPECT_EQ(bytes.substr(0, 13), std::string("\x01\x00\x00\x00\x08" "00000001", 13));
  // 0x04EC is 1260. The last entry covers bytes 16367 to 16379, which leaves 4 bytes of the page
  // unused.
  EXPECT_EQ(bytes.substr(1259 * 13, 13), std::string("\xEC\x04\x00\x00\x08" "00001260", 13));

  list.add(1261, name8(1261));
  const ListEntry* e = list.getItem(1260);  // page 1 goes out, page 0 comes back
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text(), "00001260");
  EXPECT_EQ(e->tag(), 1260);
  EXPECT_EQ(list.currentPage(), 0);
  e = list.getItem(1261);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text(), "00001261");
  EXPECT_EQ(list.currentPage(), 1);
  // Page 1 is current here, so 1, 1261 and 2 each force a change of page, while 700, 1259 and 1260
  // are found on the page already in memory.
  for (int32_t n : {1, 700, 1259, 1261, 2, 1260}) {
    e = list.getItem(n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tag(), n);
  }
}

TEST_F(ListTest, ExactlyFullListStillAnswersItsFirstItem) {
  PagedList list(8, kInsertionOrder);
  for (int i = 1; i <= 1260; ++i) list.add(i, name8(i));
  // The 1260th add has already started page 1, so the current page is empty although the list is
  // not; the first item has to come from page 0.
  EXPECT_EQ(list.at(list.currentPage())->count(), 0);
  const ListEntry* e = list.getItem(kListFirst);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->tag(), 1);
  // A second list, still standing on its empty last page, because getItem has already moved the
  // first one.
  PagedList again(8, kInsertionOrder);
  for (int i = 1; i <= 1260; ++i) again.add(i, name8(i));
  e = again.nextSorted();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->tag(), 1);
}

TEST_F(ListTest, MoveCodes) {
  PagedList empty(8, kInsertionOrder);
  EXPECT_EQ(empty.getItem(kListFirst), nullptr);
  EXPECT_EQ(empty.nextSorted(), nullptr);

  PagedList list(8, kInsertionOrder);
  for (int i = 1; i <= 5; ++i) list.add(i * 10, name8(i));
  EXPECT_EQ(list.getItem(kListNext)->tag(), 10);  // next on a fresh list: the first item
  // Needs its own list, since the call above has given the first one a position.
  PagedList other(8, kInsertionOrder);
  for (int i = 1; i <= 5; ++i) other.add(i * 10, name8(i));
  EXPECT_EQ(other.getItem(kListPrevious)->tag(), 50);  // previous on a fresh list: the last

  // The rows run in order on one list, each starting where the row before left it. Numbers below 1
  // stop before the first item and 6 stops after the fifth; next or previous then steps back onto
  // the nearest item and clears the flag. Tag 0 can mean "nothing" because the items carry 10 to
  // 50.
  struct Step {
    int32_t n;
    int32_t tag;  // 0: nothing answered
    bool atStart, atEnd;
  } steps[] = {
      {0, 0, true, false},        {kListNext, 10, false, false}, {kListLast, 50, false, false},
      {kListNext, 0, false, true}, {kListPrevious, 50, false, false}, {6, 0, false, true},
      {kListPrevious, 50, false, false}, {kListFirst, 10, false, false}, {kListPrevious, 0, true, false},
      {kListNext, 10, false, false}, {-7, 0, true, false}, {3, 30, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.n);
    const ListEntry* e = list.getItem(s.n);
    if (s.tag == 0) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->tag(), s.tag);
    }
    EXPECT_EQ(list.atStart(), s.atStart);
    EXPECT_EQ(list.atEnd(), s.atEnd);
  }
}

TEST_F(ListTest, SortedWithinAPage) {
  const std::vector<Item> added = {{"b", 2}, {"ab", 1}, {"abc", 0}, {"b", -5}, {"\x82", 0},
                                   {"B", 9}, {"", 3},   {"b", 2},   {"ab", 7}};
  // Bytes compare unsigned, so "B" (0x42) comes before "ab" and 0x82 after "b"; a prefix precedes
  // the longer text, equal texts go by signed tag, and the duplicate ("b", 2) is kept.
  const std::vector<Item> ascending = {{"", 3},  {"B", 9}, {"ab", 1}, {"ab", 7},    {"abc", 0},
                                       {"b", -5}, {"b", 2}, {"b", 2},  {"\x82", 0}};
  for (uint8_t mode : {kSortAscending, kSortDescending}) {
    PagedList list(4, mode);
    for (const Item& item : added) list.add(item.second, item.first);
    std::vector<Item> expected = ascending;
    // Descending reverses the tags of equal texts too.
    if (mode == kSortDescending) expected.assign(ascending.rbegin(), ascending.rend());
    std::vector<Item> byPosition;
    for (int32_t n = 1; n <= list.itemCount(); ++n) {
      const ListEntry* e = list.getItem(n);
      byPosition.emplace_back(e->text(), e->tag());
    }
    EXPECT_EQ(byPosition, expected) << "mode " << int(mode);
    // The merge starts from the first entry even though the loop above left the list at its last
    // position.
    EXPECT_EQ(drain(list), expected) << "mode " << int(mode);
  }
}

TEST_F(ListTest, ModeMayChangeBetweenAdds) {
  PagedList list(12, kSortAscending);
  list.add(0, "ZETA.DBF");
  list.add(0, "ALPHA.DBF");
  // Entries already added keep their places and later ones go to the end. Sorted, "[..]" would
  // come before "[SUB]", so the expected order shows that the new mode is in force.
  list.sortMode = kInsertionOrder;
  list.add(0, "[SUB]");
  list.add(0, "[..]");
  std::vector<std::string> names;
  for (const ListEntry* e = list.getItem(kListFirst); e != nullptr; e = list.getItem(kListNext)) {
    names.push_back(e->text());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.DBF", "ZETA.DBF", "[SUB]", "[..]"}));
}

TEST_F(ListTest, WidthsAndLongTexts) {
  PagedList list(3, kInsertionOrder);
  list.add(1, "abcdef");  // kept to the item width
  EXPECT_EQ(list.getItem(1)->text(), "abc");
  PagedList wide(1000, kInsertionOrder);
  EXPECT_EQ(wide.itemWidth(), 255);
  // 255 bytes of text and 5 of tag and length make 260; 63 entries fit, so the last slot is 62.
  EXPECT_EQ(wide.lastSlot(), 16384 / 260 - 1);
  // Takes over the width and mode but no entries: the source holds one item, the new list none.
  auto like = PagedList::initLike(list);
  EXPECT_EQ(like->itemWidth(), 3);
  EXPECT_EQ(like->sortMode, kInsertionOrder);
  EXPECT_EQ(like->itemCount(), 0);
}

}  // namespace
