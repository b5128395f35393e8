// The sorted merge across spilled pages: order, ties between pages, and the merge buffers.
#include <algorithm>
#include <random>

#include "list_fixture.h"

namespace {

using namespace dbf;
using listtest::Item;
using listtest::ListTest;
using listtest::RecordingList;

// Random items from a small alphabet, so equal texts (and equal entries) fall on different pages.
std::vector<Item> randomItems(int n, int width, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Item> items;
  for (int i = 0; i < n; ++i) {
    std::string text(1 + rng() % width, ' ');
    for (char& c : text) c = "AaB\x82 z"[rng() % 6];
    int32_t tag = static_cast<int32_t>(rng() % 7) - 3;
    items.emplace_back(text, tag == kAnyTag ? 4 : tag);  // kAnyTag would make the comparison no order
  }
  return items;
}

std::vector<Item> sortedCopy(std::vector<Item> items, bool descending) {
  auto less = [](const Item& a, const Item& b) {
    int c = a.first.compare(b.first);  // std::string compares char_traits<char>: unsigned bytes
    if (c != 0) return c < 0;
    return a.second < b.second;
  };
  std::sort(items.begin(), items.end(), less);
  if (descending) std::reverse(items.begin(), items.end());
  return items;
}

TEST_F(ListTest, MergesManyPagesInOrder) {
  for (uint8_t mode : {kSortAscending, kSortDescending}) {
    SCOPED_TRACE(int(mode));
    std::vector<Item> items = randomItems(5000, 8, 7 + mode);  // 4 pages of 1260 width-8 entries
    PagedList list(8, mode);
    for (const Item& item : items) list.add(item.second, item.first);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(drain(list), sortedCopy(items, mode == kSortDescending));
    EXPECT_EQ(list.nextSorted(), nullptr);  // a merge runs once
  }
}

// An insertion-order list merges as sequences: at each step the smallest head, the earlier page on ties.
TEST_F(ListTest, MergesUnsortedPagesHeadByHead) {
  PagedList list(8, kInsertionOrder);
  for (int i = 0; i < 1260; ++i) list.add(i, i < 2 ? "M" : "Z");  // page 0: M M Z Z ...
  list.add(100, "A");
  list.add(101, "Y");
  std::vector<Item> out = drain(list);
  ASSERT_EQ(out.size(), 1262u);
  EXPECT_EQ(out[0], Item("A", 100));
  EXPECT_EQ(out[1], Item("M", 0));
  EXPECT_EQ(out[2], Item("M", 1));
  EXPECT_EQ(out[3], Item("Y", 101));
  EXPECT_EQ(out[4], Item("Z", 2));
}

// A tag of -2 equals every tag on the right of a comparison: between equal texts the earlier page wins.
TEST_F(ListTest, EqualEntriesComeFromTheEarlierPageFirst) {
  PagedList list(8, kSortAscending);
  list.add(5, "A");
  for (int i = 0; i < 1259; ++i) list.add(i, "B");  // page 0 is full and spilled
  list.add(kAnyTag, "A");
  list.add(-3, "A");
  std::vector<Item> out = drain(list);
  ASSERT_EQ(out.size(), 1262u);
  // page 0 offers (A, 5), page 1 (A, -3) then (A, -2): -3 is below 5; then (A, 5) against (A, -2)
  // compares equal, and page 0 comes first.
  EXPECT_EQ(out[0], Item("A", -3));
  EXPECT_EQ(out[1], Item("A", 5));
  EXPECT_EQ(out[2], Item("A", kAnyTag));
  EXPECT_EQ(out[3], Item("B", 0));
}

TEST_F(ListTest, MergeBuffersFromTheHeapFigures) {
  struct Case {
    int64_t freeAboveReservePerPage;
    int bufferSize;
    bool reported;
  } cases[] = {{100000, 2048, false}, {1500, 1024, false}, {256, 256, false}, {255, 128, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeAboveReservePerPage);
    RecordingList list(8, kSortAscending);
    std::vector<Item> items = randomItems(3000, 8, 3);  // 3 pages
    for (const Item& item : items) list.add(item.second, item.first);
    ASSERT_EQ(list.count(), 3);
    int64_t free = 32768 + 3 * c.freeAboveReservePerPage;
    platform::setHeapFiguresForTesting(free, free);
    std::vector<Item> out;
    while (const ListEntry* e = list.nextSorted()) {
      if (out.empty()) {
        EXPECT_EQ(list.mergeBufSize(), c.bufferSize);
        EXPECT_EQ(list.mergeBufItems(), c.bufferSize / 13);
      }
      out.emplace_back(e->text(), e->tag());
    }
    // When the report returns, the merge goes on with the small buffers.
    using Reports = std::vector<std::pair<int, int>>;
    Reports expectedReports;
    if (c.reported) expectedReports.emplace_back(203, 5211);
    EXPECT_EQ(list.errors, expectedReports);
    EXPECT_EQ(out, sortedCopy(items, false));
    list.releaseMergeBuffers();
    EXPECT_EQ(list.mergeBufSize(), 0);
  }
}

TEST_F(ListTest, TooLittleMemoryEndsWithError203) {
  PagedList list(8, kSortAscending);
  list.add(1, "x");
  platform::setHeapFiguresForTesting(1000, 1000);
  try {
    list.nextSorted();
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 203);
    EXPECT_EQ(e.info(), 5211);
  }
}

// Entries wider than the smallest merge buffer still merge: each buffer holds at least one entry.
TEST_F(ListTest, WideEntriesWithSmallBuffers) {
  RecordingList list(255, kSortDescending);
  std::vector<Item> items;
  for (int i = 0; i < 200; ++i) items.emplace_back(std::string(200 + i % 50, static_cast<char>('a' + i % 26)), i);
  for (const Item& item : items) list.add(item.second, item.first);
  ASSERT_EQ(list.count(), 4);  // 63 entries of 260 bytes per page
  platform::setHeapFiguresForTesting(32768 + 4 * 300, 32768 + 4 * 300);
  EXPECT_EQ(drain(list), sortedCopy(items, true));
  EXPECT_TRUE(list.errors.empty());
}

// Reading positions after a merge, and merging again after releasing the buffers, stay safe.
TEST_F(ListTest, PositionsAfterAMerge) {
  PagedList list(8, kInsertionOrder);
  for (int i = 1; i <= 3000; ++i) list.add(i, "x");
  for (int i = 0; i < 1000; ++i) ASSERT_NE(list.nextSorted(), nullptr);
  list.releaseMergeBuffers();
  for (int i = 0; i < 2000; ++i) {
    const ListEntry* e = list.nextSorted();
    ASSERT_NE(e, nullptr);
  }
  EXPECT_EQ(list.nextSorted(), nullptr);
  EXPECT_EQ(list.getItem(2999)->tag(), 2999);
}

}  // namespace
