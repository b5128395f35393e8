// Collections: growth by delta and the ceiling, index errors through the virtual error, ownership,
// binary search with and without duplicates, string items and byte blocks.
#include <gtest/gtest.h>

#include <vector>

#include "base/collection.h"

namespace {

using namespace dbf;

// An item that counts the live instances, so releases can be checked.
struct Counted : BaseObject {
  explicit Counted(int k = 0) : key(k) { ++live; }
  ~Counted() override { --live; }
  int key;
  static int live;
};
int Counted::live = 0;

// Reports are recorded instead of ending the program.
template <class Base>
struct Recording : Base {
  using Base::Base;
  void error(int code, int info) override { errors.push_back({code, info}); }
  std::vector<std::pair<int, int>> errors;
};

using RecordingCollection = Recording<Collection>;

class CollectionTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Counted::live, 0) << "an item was leaked or released twice"; }
};

TEST_F(CollectionTest, GrowsByDeltaUpToTheCeiling) {
  Collection c(0, 5);
  EXPECT_EQ(c.limit(), 0);
  EXPECT_EQ(c.begin(), nullptr);
  c.insert(new Counted);
  EXPECT_EQ(c.limit(), 5);
  for (int i = 0; i < 5; ++i) c.insert(new Counted);
  EXPECT_EQ(c.count(), 6);
  EXPECT_EQ(c.limit(), 10);  // +delta, never doubled

  c.setLimit(2);  // below count: limit becomes count, items kept
  EXPECT_EQ(c.limit(), 6);
  EXPECT_EQ(c.count(), 6);
  c.setLimit(20000);
  EXPECT_EQ(c.limit(), kMaxCollectionSize);
}

// A collection built with a larger maximum (the memo lines) goes past the classic ceiling, growing by
// half its size so that a hundred thousand items cost a few dozen copies of the array; it stops at its
// own maximum.
TEST_F(CollectionTest, ALargerMaximumIsAWayPastTheCeiling) {
  Recording<StringItemCollection> big(50, 10, 100000);
  int grown = 0;
  for (int i = 0, limit = big.limit(); i < 100000; ++i) {
    ASSERT_TRUE(big.insertText(0x0D, std::to_string(i)));
    if (big.limit() != limit) ++grown, limit = big.limit();
  }
  EXPECT_EQ(big.count(), 100000);
  EXPECT_LT(grown, 40);
  EXPECT_FALSE(big.insertText(0x0D, "one too many"));
  EXPECT_EQ(big.errors, (std::vector<std::pair<int, int>>{{kErrCollectionIndex, kInfoCollectionIndex}}));
  big.free(big.at(50000));
  ASSERT_TRUE(big.atInsertText(0x8D, "middle", 50000));
  EXPECT_EQ(big.at(50000)->text, "middle");
  EXPECT_EQ(big.at(99999)->text, "99999");

  RecordingCollection classic(0, 1000);
  for (int i = 0; i < kMaxCollectionSize; ++i) classic.insert(nullptr);
  EXPECT_FALSE(classic.insert(nullptr)) << "every other collection keeps its ceiling";
  EXPECT_EQ(classic.limit(), kMaxCollectionSize);
}

TEST_F(CollectionTest, BadIndexesReportAndChangeNothing) {
  RecordingCollection c(4, 4);
  Counted* a = new Counted(1);
  Counted* b = new Counted(2);
  EXPECT_TRUE(c.atInsert(0, a));
  EXPECT_TRUE(c.atInsert(c.count(), b));  // count appends
  EXPECT_EQ(c.at(1), b);

  EXPECT_EQ(c.at(2), nullptr);
  EXPECT_EQ(c.at(-1), nullptr);
  c.atDelete(2);
  c.atPut(-1, a);
  Counted extra;
  EXPECT_FALSE(c.atInsert(3, &extra));
  c.remove(&extra);  // not present
  EXPECT_EQ(c.errors, (std::vector<std::pair<int, int>>(6, {213, 0})));
  EXPECT_EQ(c.count(), 2);
  EXPECT_EQ(c.at(0), a);
  EXPECT_EQ(c.at(1), b);
}

TEST_F(CollectionTest, DefaultErrorEndsWithRuntimeError213) {
  Collection c(0, 1);
  try {
    c.at(0);
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 213);
    EXPECT_EQ(e.info(), 0);
  }
}

TEST_F(CollectionTest, FullCollectionThatCannotGrowRefuses) {
  RecordingCollection c(1, 0);
  ASSERT_TRUE(c.insert(new Counted));
  Counted refused;
  EXPECT_FALSE(c.insert(&refused));  // the caller keeps a refused item
  EXPECT_EQ(c.count(), 1);
  EXPECT_EQ(c.errors.size(), 1u);
}

TEST_F(CollectionTest, OwnershipOfItems) {
  auto c = std::make_unique<Collection>(2, 2);
  Counted* items[4];
  for (int i = 0; i < 4; ++i) c->insert(items[i] = new Counted(i));
  EXPECT_EQ(c->indexOf(items[2]), 2);

  c->atDelete(0);  // dropped, not released
  EXPECT_EQ(Counted::live, 4);
  EXPECT_EQ(c->at(0), items[1]);
  delete items[0];

  BaseObject* replaced = c->at(0);
  c->atPut(0, new Counted(9));  // replaced, not released
  delete replaced;

  c->free(items[2]);  // taken out and released
  EXPECT_EQ(Counted::live, 2);
  EXPECT_EQ(c->indexOf(items[2]), -1);

  int limit = c->limit();
  c->freeAll();
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(c->count(), 0);
  EXPECT_EQ(c->limit(), limit);  // the array stays
  c->freeAll();                  // nothing to do on an empty collection

  c->insert(new Counted);
  c->insert(nullptr);  // null items are passed over when released
  c.reset();           // the destructor releases what is left
}

// Items sorted by an integer key.
class IntSorted : public SortedCollectionOf<Counted> {
 public:
  using SortedCollectionOf::SortedCollectionOf;
  int compare(const Counted* a, const Counted* b) override { return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0); }
};

TEST_F(CollectionTest, SearchWithAndWithoutDuplicates) {
  IntSorted s(10, 5);
  std::vector<Counted*> items;
  for (int key : {1, 2, 2, 2, 2, 3, 5}) {
    items.push_back(new Counted(key));
    s.insert(items.back());
  }
  Counted two(2), four(4), zero(0), nine(9);
  int index = -1;
  EXPECT_TRUE(s.search(&two, index));
  EXPECT_EQ(index, 3);  // where the halving met an equal key
  s.duplicates = true;
  EXPECT_TRUE(s.search(&two, index));
  EXPECT_EQ(index, 1);  // the first equal key
  EXPECT_FALSE(s.search(&four, index));
  EXPECT_EQ(index, 6);
  EXPECT_FALSE(s.search(&zero, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(s.search(&nine, index));
  EXPECT_EQ(index, 7);

  EXPECT_EQ(s.indexOf(items[4]), 4);  // with duplicates: this very pointer among the equal keys
  s.duplicates = false;
  EXPECT_EQ(s.indexOf(items[4]), 3);  // without: the equal key the search found
  EXPECT_EQ(s.indexOf(&four), -1);
}

TEST_F(CollectionTest, StringItems) {
  Recording<StringItemCollection> lines(50, 10);
  EXPECT_TRUE(lines.insertText(0x0D, "abc"));
  EXPECT_TRUE(lines.insertText(0x8D, ""));
  EXPECT_EQ(lines.totalSize(), 7);
  EXPECT_TRUE(lines.atInsertText(0x0D, "first", 0));
  EXPECT_EQ(lines.at(0)->text, "first");
  EXPECT_EQ(lines.at(2)->tag, 0x8D);
  EXPECT_FALSE(lines.atInsertText(0x0D, "nowhere", 9));
  EXPECT_EQ(lines.count(), 3);
  lines.insertText(0, std::string(300, 'x'));
  EXPECT_EQ(lines.at(3)->text.size(), 255u);
  lines.insert(nullptr);
  EXPECT_EQ(lines.totalSize(), 7 + 7 + 257);
}

TEST_F(CollectionTest, ByteBlocks) {
  BlockCollection rows(2, 8, 30);
  uint8_t* row = rows.newBlock();
  EXPECT_EQ(row[29], 0);
  rows.insert(row);
  rows.atInsert(0, rows.newBlock());
  rows.insert(rows.newBlock());
  EXPECT_EQ(rows.limit(), 10);
  EXPECT_EQ(rows.at(1), row);
  rows.free(row);
  EXPECT_EQ(rows.count(), 2);
}

}  // namespace
