// Key upkeep: insertion behind equal keys, splits, new roots, new highest keys carried upward, deletion
// with emptied nodes unlinked and keyless nodes mended, a root handed to its only child, checked page by
// page on small trees and against a model on larger ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "ndx_test_support.h"

namespace {

using dbf::NdxIndex;
using ndxtest::pad;
using Entries = std::vector<std::pair<std::string, int32_t>>;

class NdxUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }

  // An index of 4-byte character keys, at most 4 keys a node (entries of 12 bytes).
  std::string smallIndex() { return ndxtest::makeEmptyIndex(dir, "SMALL", {4, 4}); }

  std::vector<uint8_t> file(const std::string& name) { return ndxtest::readFile(name + ".NDX"); }

  static void expectSound(NdxIndex& index) {
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
  }

  dbftest::TempDir dir;
};

TEST_F(NdxUpdateTest, FullLeafSplitsIntoHalvesUnderANewRoot) {
  std::string name = smallIndex();
  NdxIndex index(name);
  const std::pair<const char*, int32_t> inserts[] = {{"B", 1}, {"D", 2}, {"A", 3}, {"C", 4}};
  for (auto [key, rec] : inserts) index.updateKey(rec, key, true);
  {
    auto bytes = file(name);
    ASSERT_EQ(bytes.size(), 2u * 512);
    auto leaf = ndxtest::pageOf(bytes, 1, index);
    ASSERT_EQ(leaf.keyCount(), 4);
    const std::pair<const char*, int32_t> expected[] = {{"A", 3}, {"B", 1}, {"C", 4}, {"D", 2}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(leaf.key(i), pad(expected[i].first, 4));
      EXPECT_EQ(leaf.recNo(i), expected[i].second);
      EXPECT_EQ(leaf.child(i), 0);
    }
  }

  index.updateKey(5, "E", true);  // five entries: 2 stay on page 1, 3 go to page 2, page 3 is the root
  auto bytes = file(name);
  ASSERT_EQ(bytes.size(), 4u * 512);
  EXPECT_EQ(dbf::ndx::get32(&bytes[0]), 3);  // root
  EXPECT_EQ(dbf::ndx::get32(&bytes[4]), 4);  // next free page = page count
  auto lower = ndxtest::pageOf(bytes, 1, index);
  ASSERT_EQ(lower.keyCount(), 2);
  EXPECT_EQ(lower.key(1), pad("B", 4));
  auto upper = ndxtest::pageOf(bytes, 2, index);
  ASSERT_EQ(upper.keyCount(), 3);
  EXPECT_EQ(upper.key(0), pad("C", 4));
  EXPECT_EQ(upper.key(2), pad("E", 4));
  EXPECT_EQ(upper.recNo(2), 5);
  auto root = ndxtest::pageOf(bytes, 3, index);
  ASSERT_EQ(root.keyCount(), 1);
  EXPECT_EQ(root.child(0), 1);
  EXPECT_EQ(root.recNo(0), 0);
  EXPECT_EQ(root.key(0), pad("B", 4));
  EXPECT_EQ(root.child(1), 2);

  index.updateKey(6, "F", true);  // a new highest key: the root's entry for page 2 follows it
  bytes = file(name);
  EXPECT_EQ(ndxtest::pageOf(bytes, 3, index).key(1), pad("F", 4));
  expectSound(index);
}

TEST_F(NdxUpdateTest, ChangedHighestKeyIsCarriedToTheParent) {
  std::string name = smallIndex();
  NdxIndex index(name);
  const std::pair<const char*, int32_t> inserts[] = {{"A", 3}, {"B", 1}, {"C", 4}, {"D", 2}, {"E", 5}};
  for (auto [key, rec] : inserts) index.updateKey(rec, key, true);
  index.updateKey(1, "Z", false);  // B, the highest key of page 1, moves behind E
  auto bytes = file(name);
  auto root = ndxtest::pageOf(bytes, 3, index);
  EXPECT_EQ(root.key(0), pad("A", 4));
  EXPECT_EQ(ndxtest::pageOf(bytes, 1, index).keyCount(), 1);
  auto upper = ndxtest::pageOf(bytes, 2, index);
  ASSERT_EQ(upper.keyCount(), 4);
  EXPECT_EQ(upper.key(3), pad("Z", 4));
  EXPECT_EQ(upper.recNo(3), 1);
  expectSound(index);
}

TEST_F(NdxUpdateTest, RootLeftWithOneChildHandsTheRootToIt) {
  std::string name = smallIndex();
  NdxIndex index(name);
  const std::pair<const char*, int32_t> inserts[] = {{"A", 3}, {"B", 1}, {"C", 4}, {"D", 2}, {"E", 5}};
  for (auto [key, rec] : inserts) index.updateKey(rec, key, true);
  index.updateKey(1, "Z", false);
  index.updateKey(3, "Y", false);  // page 1 loses its only key, and root page 3 its first child

  // Page 2 (C D E Z) became the root, then took Y and split: C D stay, E Y Z go to page 4, and page 5 is
  // the new root. Pages 1 and 3 left the tree and were emptied.
  auto bytes = file(name);
  ASSERT_EQ(bytes.size(), 6u * 512);
  EXPECT_EQ(dbf::ndx::get32(&bytes[0]), 5);
  for (int page : {1, 3}) {
    auto emptied = ndxtest::pageOf(bytes, page, index);
    EXPECT_TRUE(std::all_of(emptied.bytes, emptied.bytes + 512, [](uint8_t b) { return b == 0; }))
        << "page " << page << " keeps bytes of the tree";
  }
  auto root = ndxtest::pageOf(bytes, 5, index);
  ASSERT_EQ(root.keyCount(), 1);
  EXPECT_EQ(root.child(0), 2);
  EXPECT_EQ(root.key(0), pad("D", 4));
  EXPECT_EQ(root.child(1), 4);
  EXPECT_EQ(ndxtest::walk(index),
            (Entries{{pad("C", 4), 4}, {pad("D", 4), 2}, {pad("E", 4), 5}, {pad("Y", 4), 3}, {pad("Z", 4), 1}}));
  expectSound(index);
}

TEST_F(NdxUpdateTest, EmptiedRootBecomesAnEmptyLeaf) {
  // Root page 3 holds no key and one child, leaf page 2 with the only entry (record 1, key "K").
  std::vector<uint8_t> bytes = ndxtest::emptyIndexBytes({4, 4});
  bytes.resize(4 * 512, 0);
  using dbf::ndx::put16;
  using dbf::ndx::put32;
  put32(&bytes[0], 3);
  put32(&bytes[4], 4);
  put16(&bytes[2 * 512], 1);
  put32(&bytes[2 * 512 + 8], 1);
  bytes[2 * 512 + 12] = 'K';
  put32(&bytes[3 * 512 + 4], 2);
  std::string name = dir.file("ROOT");
  ndxtest::writeFile(name + ".NDX", bytes);

  NdxIndex index(name);
  index.updateKey(1, "Q", false);  // the leaf empties, then the root: the new key lands in the root leaf
  bytes = file(name);
  auto root = ndxtest::pageOf(bytes, 3, index);
  ASSERT_EQ(root.keyCount(), 1);
  EXPECT_EQ(root.child(0), 0);
  EXPECT_EQ(root.key(0), pad("Q", 4));
  EXPECT_EQ(ndxtest::pageOf(bytes, 2, index).keyCount(), 0);
  EXPECT_EQ(ndxtest::walk(index), (Entries{{pad("Q", 4), 1}}));
  expectSound(index);
}

TEST_F(NdxUpdateTest, EqualKeysGoBehindTheExistingOnes) {
  NdxIndex index(smallIndex());
  const int32_t records[] = {5, 3, 9, 1, 7, 2};
  for (int32_t r : records) index.updateKey(r, "K", true);
  index.updateKey(4, "A", true);
  Entries expected = {{pad("A", 4), 4}};
  for (int32_t r : records) expected.emplace_back(pad("K", 4), r);
  EXPECT_EQ(ndxtest::walk(index), expected);
  expectSound(index);
}

TEST_F(NdxUpdateTest, UnchangedKeyWritesNothing) {
  std::string name = smallIndex();
  NdxIndex index(name);
  for (int r = 1; r <= 7; ++r) index.updateKey(r, "K" + std::to_string(r), true);
  auto before = file(name);
  index.updateKey(3, "K3", false);
  index.replaceKey(4, "K4", "K4");
  index.updateKey(99, "K9", false);  // a record without an entry is not added
  EXPECT_EQ(file(name), before);
}

// The model of an index: entries sorted by key, a new entry behind all equal keys.
class Model {
 public:
  void insert(const std::string& key, int32_t rec) {
    auto at = std::upper_bound(entries_.begin(), entries_.end(), key,
                               [](const std::string& k, const auto& e) { return k < e.first; });
    entries_.insert(at, {key, rec});
    keys_[rec] = key;
  }
  void rewrite(const std::string& key, int32_t rec) {
    if (keys_[rec] == key) return;
    entries_.erase(std::find(entries_.begin(), entries_.end(), std::make_pair(keys_[rec], rec)));
    insert(key, rec);
  }
  const std::string& keyOf(int32_t rec) { return keys_[rec]; }
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
  std::map<int32_t, std::string> keys_;
};

// Random inserts and rewrites, and every 100 of them a wave that moves every entry of a run of keys
// (about one subtree's worth, or more) out of its key range, so that whole subtrees leave the tree.
// After every round and every wave: the walk gives the model's entries, the tree passes the check (no
// interior node without a key among its rules), and a reader that follows keyed entries as other
// programs do reaches every entry. Some waves leave the root with one child: the tree gets lower.
TEST_F(NdxUpdateTest, RandomInsertsAndRewritesKeepATreeThatMatchesTheModel) {
  struct Case {
    int keyLength;
    int maxKeys;
    int alphabet;  // distinct keys: few give long runs of duplicates crossing pages
  };
  const Case cases[] = {{4, 4, 6}, {4, 5, 400}, {4, 2, 300}, {20, 18, 30}};
  int lowered = 0;  // rounds after which the tree had fewer levels than before
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxKeys);
    std::string name = ndxtest::makeEmptyIndex(dir, "MODEL" + std::to_string(c.maxKeys), {c.keyLength, c.maxKeys});
    NdxIndex index(name);
    index.setFlushMode(dbf::kFlushNever);
    Model model;
    std::mt19937 random(c.maxKeys);
    int32_t records = 0;
    int depth = 0;
    auto randomKey = [&] { return pad("K" + std::to_string(random() % c.alphabet), c.keyLength); };
    auto rewrite = [&](int32_t rec, const std::string& key, bool byWalk) {
      if (byWalk)
        index.updateKey(rec, key, false);
      else
        index.replaceKey(rec, model.keyOf(rec), key);
      model.rewrite(key, rec);
    };
    auto expectAllReached = [&] {
      ASSERT_EQ(ndxtest::walk(index), model.entries());
      dbf::NdxCheckReport report = dbf::checkNdxTree(index);
      ASSERT_TRUE(report.ok()) << report.problems.front();
      ndxtest::ReaderWalk reader = ndxtest::readerWalk(name + ".NDX");
      EXPECT_FALSE(reader.stopped);
      ASSERT_EQ(reader.entries, model.entries());
      if (report.depth < depth) ++lowered;
      depth = report.depth;
    };
    auto wave = [&] {
      const Entries& all = model.entries();
      size_t width = std::min(all.size() / 2, static_cast<size_t>(c.maxKeys * (c.maxKeys + 1)) * (1 + random() % 3));
      size_t first = random() % (all.size() - width + 1);
      std::string low = all[first].first;
      std::string high = all[first + width - 1].first;
      std::vector<int32_t> leaving;
      for (size_t i = first; i < first + width; ++i) leaving.push_back(all[i].second);
      for (int32_t rec : leaving) {
        std::string key = randomKey();
        for (int attempt = 0; attempt < 20 && key >= low && key <= high; ++attempt)
          key = pad((random() % 2 ? "A" : "Z") + std::to_string(random() % c.alphabet), c.keyLength);
        rewrite(rec, key, rec % 2 != 0);
      }
    };
    for (int op = 0; op < 700; ++op) {
      if (records < 40 || random() % 3 == 0) {
        std::string key = randomKey();
        index.updateKey(++records, key, true);
        model.insert(key, records);
      } else {
        rewrite(1 + static_cast<int32_t>(random() % records), randomKey(), op % 2 != 0);
      }
      if (op % 100 == 99) {
        ASSERT_NO_FATAL_FAILURE(expectAllReached());
        wave();
        ASSERT_NO_FATAL_FAILURE(expectAllReached());
      }
    }
    Entries backwards = model.entries();
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(ndxtest::walkBackwards(index), backwards);
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.entries, records);
    EXPECT_GE(report.depth, 3);
  }
  EXPECT_GT(lowered, 0);
}

TEST_F(NdxUpdateTest, PositionIsRecoveredAfterAnUpdate) {
  NdxIndex index(smallIndex());
  for (int r = 1; r <= 12; ++r) index.updateKey(r, std::string(1, static_cast<char>('A' + r)), true);
  ASSERT_EQ(index.find("F"), 5);
  index.updateKey(20, "A", true);  // the path is discarded, the position remembered
  EXPECT_TRUE(index.path().empty());
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 6);
  EXPECT_EQ(index.skipKey(dbf::kSkipPrevious), 5);

  // The current record's key changed: the next step lands on the entry now standing where it stood.
  index.updateKey(5, "ZZ", false);
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 6);
}

TEST_F(NdxUpdateTest, PositionIsRecoveredInARunOfEqualKeysOutOfRecordOrder) {
  NdxIndex index(smallIndex());
  index.updateKey(5, "K", true);
  index.updateKey(9, "K", true);
  index.updateKey(3, "B", true);
  index.updateKey(7, "L", true);
  index.updateKey(3, "K", false);  // a rewrite puts record 3 behind 5 and 9
  ASSERT_EQ(ndxtest::walk(index), (Entries{{pad("K", 4), 5}, {pad("K", 4), 9}, {pad("K", 4), 3}, {pad("L", 4), 7}}));

  ASSERT_TRUE(index.locateEntry("K", 3));
  index.updateKey(20, "A", true);  // detaches the position
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 7);
  ASSERT_TRUE(index.locateEntry("K", 3));
  index.updateKey(21, "A", true);
  EXPECT_EQ(index.skipKey(dbf::kSkipPrevious), 9);

  // Record 3 left the run: the step lands among the equal keys on the first record number not below 3.
  ASSERT_TRUE(index.locateEntry("K", 3));
  index.updateKey(3, "Z", false);
  EXPECT_EQ(index.skipKey(dbf::kSkipNext), 5);
}

}  // namespace
