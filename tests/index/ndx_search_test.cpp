// Search and navigation: prefixes, the ends of the index, the unpositioned state, page reads per search,
// finding a record's entry through its key, and numeric and date keys.
#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "ndx_test_support.h"
#include "util/dates.h"

namespace {

using dbf::NdxIndex;
using ndxtest::pad;

// An index that counts the reads of its file.
class CountingIndex : public NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void readBlock(int64_t offset, void* buffer, int64_t count) override {
    ++reads;
    NdxIndex::readBlock(offset, buffer, count);
  }
  int reads = 0;
};

class NdxSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }

  // Names SMITH1.. in a tree of at most 4 keys a node, with a run of equal keys "JONES".
  std::string people() {
    std::string name = ndxtest::makeEmptyIndex(dir, "PEOPLE", {8, 4});
    NdxIndex index(name);
    index.setFlushMode(dbf::kFlushNever);
    const char* names[] = {"SMITH", "JONES", "ADAMS", "JONES", "BAKER", "JONES", "YOUNG", "JONESY", "MILLER"};
    int32_t r = 0;
    for (const char* n : names) index.updateKey(++r, n, true);
    return name;
  }

  dbftest::TempDir dir;
};

TEST_F(NdxSearchTest, FindsWholeAndPartialKeys) {
  NdxIndex index(people());
  struct Case {
    const char* key;
    int32_t found;  // record number, 0 for none
    int32_t next;   // the entry after the position find left
    bool atEof;
  };
  const Case cases[] = {
      {"JONES", 2, 4, false},  // the first of a run of equal keys
      {"JON", 2, 4, false},    // a prefix finds the first key it begins
      {"JONESY", 8, 9, false},
      {"JONESX", 0, 0, false},  // no match: positioned on the first greater key
      {"A", 3, 5, false},
      {"ZZZ", 0, 0, true},                // greater than every key: unpositioned, atEof
      {"SMITH   TOO LONG", 1, 7, false},  // a search key longer than the key length is cut to it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(index.find(c.key), c.found);
    EXPECT_EQ(index.atEof, c.atEof);
    // Without a match the index is unpositioned: the next step goes to the first entry.
    EXPECT_EQ(index.skipKey(dbf::kSkipNext), c.found ? c.next : 3);
  }
  index.find("MIM");
  EXPECT_EQ(index.skipKey(dbf::kSkipPrevious), 3);  // unpositioned: previous goes to the first entry too
}

TEST_F(NdxSearchTest, WalksToTheEndsAndBack) {
  NdxIndex index(people());
  EXPECT_EQ(index.skipKey(dbf::kSkipLast), 7);
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 0);
  EXPECT_TRUE(index.atEof);
  EXPECT_EQ(index.currentRecNo, 7);  // the position stays on the last entry
  EXPECT_EQ(index.skipKey(dbf::kSkipPrevious), 1);
  EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 3);
  EXPECT_EQ(index.skipKey(dbf::kSkipPrevious), 0);
  EXPECT_TRUE(index.atBof);
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 5);
  EXPECT_EQ(index.skipKey(7), 0);  // no move code: no move
  EXPECT_EQ(index.currentRecNo, 5);
  EXPECT_EQ(index.skipKey(dbf::kSkipStay), 5);
}

TEST_F(NdxSearchTest, EmptyIndexHasNoFirstOrLastEntry) {
  NdxIndex index(ndxtest::makeEmptyIndex(dir, "EMPTY"));
  EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 0);
  EXPECT_TRUE(index.atEof);
  EXPECT_EQ(index.skipKey(dbf::kSkipLast), 0);
  EXPECT_TRUE(index.atBof);
  EXPECT_EQ(index.find("A"), 0);
  EXPECT_TRUE(index.atEof);
  EXPECT_FALSE(index.locateRecord(1));
}

TEST_F(NdxSearchTest, SearchReadsOnePagePerLevel) {
  std::string name = ndxtest::makeEmptyIndex(dir, "DEEP", {6, 4});
  auto keyOf = [](int r) { return std::to_string(100000 + (r * 7919) % 1000); };  // distinct keys
  int32_t highest = 1;
  {
    NdxIndex index(name);
    index.setFlushMode(dbf::kFlushNever);
    for (int r = 1; r <= 300; ++r) {
      index.updateKey(r, keyOf(r), true);
      if (keyOf(r) > keyOf(highest)) highest = r;
    }
  }
  CountingIndex index(name);
  index.find(keyOf(1));
  int depth = index.path().depth();
  ASSERT_GE(depth, 4);
  const int headerReads = index.shared ? 1 : 0;  // a shared file re-reads its header first

  index.reads = 0;
  EXPECT_EQ(index.find(keyOf(150)), 150);
  EXPECT_EQ(index.reads, depth + headerReads);

  // locateEntry finds a record's entry through its key: one search, no walk from the first entry.
  index.reads = 0;
  EXPECT_TRUE(index.locateEntry(keyOf(highest), highest));
  EXPECT_EQ(index.reads, depth + headerReads);
  EXPECT_EQ(index.currentRecNo, highest);
  EXPECT_FALSE(index.locateEntry(keyOf(150), highest));  // not under another key

  index.reads = 0;
  index.skipKey(dbf::kSkipFirst);
  EXPECT_TRUE(index.locateRecord(highest));
  EXPECT_GT(index.reads, 50);  // the walk from the first entry reads every leaf
}

TEST_F(NdxSearchTest, LocateEntryWalksOnlyTheRunOfEqualKeys) {
  NdxIndex index(people());
  const int32_t jones[] = {2, 4, 6};
  for (int32_t r : jones) {
    EXPECT_TRUE(index.locateEntry("JONES", r));
    EXPECT_EQ(index.currentRecNo, r);
    EXPECT_EQ(index.currentKey, pad("JONES", 8));
  }
  EXPECT_FALSE(index.locateEntry("JONES", 8));  // record 8 is JONESY
  EXPECT_FALSE(index.locateEntry("JONE", 2));   // a partial key finds no entry
  EXPECT_TRUE(index.locateEntry("JONES", 4));
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 6);
}

TEST_F(NdxSearchTest, NumericKeysCompareByValue) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SALARY", {8, 4, 16, dbf::ndx::kNumericKeyType});
  NdxIndex index(name);
  EXPECT_EQ(index.keyType(), 'N');
  const char* salaries[] = {"  100.50", "-20", "3E2", "0", "  -0.5", "99.9", "100.5", "-0"};
  int32_t r = 0;
  for (const char* s : salaries) index.updateKey(++r, s, true);
  std::vector<int32_t> order;
  for (int32_t rec = index.skipKey(dbf::kSkipFirst); rec != 0; rec = index.skipKey(dbf::kSkipNext))
    order.push_back(rec);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 5, 8, 4, 6, 1, 7, 3}));
  EXPECT_EQ(index.find("100.5"), 1);
  EXPECT_EQ(index.find("1.005E2"), 1);
  EXPECT_EQ(index.find("100.4"), 0);
  EXPECT_EQ(index.skipKey(dbf::kSkipStay), 1);  // the entry find stopped at
  try {
    index.find("12x");
    FAIL() << "a number that cannot be converted is refused";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 207);
    EXPECT_EQ(e.info(), 5102);
  }
}

TEST_F(NdxSearchTest, DateKeysFollowTheFilesTypeByte) {
  dbf::initDateSettings();
  // Type byte 0: dates are kept as their 8-character stored text.
  {
    NdxIndex index(ndxtest::makeEmptyIndex(dir, "BIRTHC", {8}));
    index.setKeyType('D');
    EXPECT_FALSE(index.numericKeys());
    index.updateKey(1, "19650412", true);
    index.updateKey(2, "        ", true);
    index.updateKey(3, "19001231", true);
    EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 2);
    EXPECT_EQ(index.currentKey, "        ");
    EXPECT_EQ(index.find("1965"), 1);
  }
  // Type byte 1: dates are the double of their day number.
  {
    NdxIndex index(ndxtest::makeEmptyIndex(dir, "BIRTHN", {8, 0, 16, dbf::ndx::kNumericKeyType}));
    index.setKeyType('D');
    EXPECT_TRUE(index.numericKeys());
    index.updateKey(1, "20000101", true);
    index.updateKey(2, "19000101", true);
    EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 2);
    double day = 0;
    std::memcpy(&day, index.currentKey.data(), 8);
    EXPECT_EQ(day, 2415021.0);
    EXPECT_EQ(index.find("20000101"), 1);
  }
}

TEST_F(NdxSearchTest, NumericKeyTypeNeedsKeyLengthEight) {
  NdxIndex index(ndxtest::makeEmptyIndex(dir, "TEXT", {10}));
  try {
    index.setKeyType('N');
    FAIL() << "a numeric key on a 10-byte key length is refused";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 1010);
  }
  EXPECT_EQ(index.keyType(), 'C');
}

}  // namespace
