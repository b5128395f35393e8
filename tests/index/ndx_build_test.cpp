// Emptying an index, building it bottom-up from a sorted list, and the text listing of its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "lists/paged_list.h"
#include "lists/sort_spill.h"
#include "ndx_test_support.h"
#include "support/tool_run.h"

namespace {

using dbf::NdxIndex;
using ndxtest::pad;

// An index that records the counts its build reports.
class ProgressIndex : public NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void buildProgress(int32_t count) override { counts.push_back(count); }
  std::vector<int32_t> counts;
};

class NdxBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbf::DataFile::initLayer();
    dbf::testing_hooks::setSpillDirectories(dir.path(), dir.path());
    dbf::testing_hooks::setLocksUnsupported(true);  // a shared file cannot be emptied
  }
  void TearDown() override {
    dbf::testing_hooks::setLocksUnsupported(false);
    dbf::releaseSpillFile();
    dbf::testing_hooks::setSpillDirectories("", "");
  }

  // Empties the index and builds it from `items` (record n gets items[n - 1]).
  static void build(NdxIndex& index, const std::vector<std::string>& items) {
    index.resetIndex();
    index.createSortList(index.numericKeys() ? 20 : index.keyLength(), dbf::kSortAscending);
    int32_t r = 0;
    for (const auto& item : items) index.sortList->add(++r, item);
    index.buildIndex(index.sortList.get(), true);
  }

  static std::vector<std::string> letters(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
      items.push_back(pad(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26), 4));
    return items;
  }

  // A small index (4-byte keys, 4 keys a node) with some entries, so the build starts from a used file.
  std::string usedIndex() {
    std::string name = ndxtest::makeEmptyIndex(dir, "BUILD", {4, 4});
    NdxIndex index(name);
    for (int r = 1; r <= 9; ++r) index.updateKey(r, "OLD" + std::to_string(r), true);
    return name;
  }

  static void expectSound(NdxIndex& index) {
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
  }

  dbftest::TempDir dir;
};

TEST_F(NdxBuildTest, ResetLeavesAnEmptyRootLeaf) {
  std::string name = usedIndex();
  NdxIndex index(name);
  ASSERT_FALSE(index.shared);
  index.resetIndex();
  auto bytes = ndxtest::readFile(name + ".NDX");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(dbf::ndx::get32(&bytes[0]), 1);
  EXPECT_EQ(dbf::ndx::get32(&bytes[4]), 2);
  EXPECT_EQ(dbf::ndx::get16(&bytes[12]), 4);  // the rest of the header is kept
  EXPECT_TRUE(std::all_of(bytes.begin() + 512, bytes.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 0);
}

TEST_F(NdxBuildTest, SharedIndexCannotBeEmptied) {
  dbf::testing_hooks::setLocksUnsupported(false);
  NdxIndex index(usedIndex());
  ASSERT_TRUE(index.shared);
  try {
    index.resetIndex();
    ADD_FAILURE() << "a shared index was emptied";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.info(), 1109);
  }
}

TEST_F(NdxBuildTest, BuildsFullLeavesAndLevelsAboveThem) {
  struct Case {
    int items;
    int pages;  // header included
    int depth;
    int32_t root;
  };
  const Case cases[] = {
      {0, 2, 1, 1},    // the emptied index
      {4, 2, 1, 1},    // one full leaf is the root
      {5, 4, 2, 3},    // two leaves (4 and 1 keys) and a root with one key
      {20, 7, 2, 6},   // five leaves under a full root of 4 keys and the trailing entry
      {21, 10, 3, 9},  // six leaves, two nodes above them, a root above those
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    std::string name = usedIndex();
    NdxIndex index(name);
    std::vector<std::string> items = letters(c.items);
    build(index, items);
    EXPECT_FALSE(index.sortList);
    auto bytes = ndxtest::readFile(name + ".NDX");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(c.pages) * 512);
    EXPECT_EQ(dbf::ndx::get32(&bytes[0]), c.root);
    EXPECT_EQ(dbf::ndx::get32(&bytes[4]), c.pages);
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
    EXPECT_EQ(report.depth, c.depth);
    EXPECT_EQ(report.entries, c.items);

    std::vector<std::pair<std::string, int32_t>> expected;
    for (int i = 0; i < c.items; ++i) expected.emplace_back(items[i], i + 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ndxtest::walk(index), expected);
  }
}

// Every count of keys up to a few levels' worth, for three node sizes, so that every remainder of a
// level's item count by its node size occurs at every level: each tree passes the check (every interior
// node with a key among its rules), gives every entry to a reader that follows keyed entries as other
// programs do, and is walked whole in both directions; the root is the last page written.
TEST_F(NdxBuildTest, EveryCountBuildsATreeThatEveryReaderWalksWhole) {
  struct Case {
    int keyLength;
    int maxKeys;  // 0: as many as fit
    int upTo;  // enough keys for every remainder at every level above the leaves, the root's excepted
  };
  const Case cases[] = {{4, 2, 60}, {10, 4, 110}, {36, 0, 150}};  // 36-byte keys: 11 a node
  for (const Case& c : cases) {
    std::string name = ndxtest::makeEmptyIndex(dir, "EVERY" + std::to_string(c.keyLength), {c.keyLength, c.maxKeys});
    NdxIndex index(name);
    index.setFlushMode(dbf::kFlushNever);
    for (int n = 1; n <= c.upTo; ++n) {
      SCOPED_TRACE("key length " + std::to_string(c.keyLength) + ", " + std::to_string(n) + " keys");
      std::vector<std::string> items = letters(n);
      for (auto& item : items) item = pad(item, c.keyLength);
      build(index, items);
      std::vector<std::pair<std::string, int32_t>> expected;
      for (int i = 0; i < n; ++i) expected.emplace_back(items[i], i + 1);
      std::sort(expected.begin(), expected.end());

      dbf::NdxCheckReport report = dbf::checkNdxTree(index);
      ASSERT_TRUE(report.ok()) << report.problems.front();
      ASSERT_EQ(report.entries, n);
      EXPECT_EQ(dbf::ndx::get32(index.header().data()), index.pageCount() - 1);
      ndxtest::ReaderWalk reader = ndxtest::readerWalk(name + ".NDX");
      EXPECT_FALSE(reader.stopped);
      ASSERT_EQ(reader.entries, expected);
      ASSERT_EQ(ndxtest::walk(index), expected);
      std::reverse(expected.begin(), expected.end());
      ASSERT_EQ(ndxtest::walkBackwards(index), expected);
    }
  }
}

// The last two nodes of a level above the leaves share their entries when the last one would hold its
// trailing entry alone: the first of the two keeps the larger half; other nodes stay full.
TEST_F(NdxBuildTest, LastTwoNodesOfALevelShareTheirEntries) {
  std::string name = usedIndex();  // 4 keys a node: 5 entries in an interior node
  NdxIndex index(name);
  build(index, letters(24));  // 6 leaves: 5 + 1 entries above them would leave a keyless node
  auto bytes = ndxtest::readFile(name + ".NDX");
  ASSERT_EQ(bytes.size(), 10u * 512);
  EXPECT_EQ(ndxtest::pageOf(bytes, 7, index).keyCount(), 2);  // 3 children
  EXPECT_EQ(ndxtest::pageOf(bytes, 8, index).keyCount(), 2);  // 3 children
  auto root = ndxtest::pageOf(bytes, 9, index);
  EXPECT_EQ(root.keyCount(), 1);
  EXPECT_EQ(root.child(0), 7);
  EXPECT_EQ(root.child(1), 8);

  build(index, letters(4 * 5 * 5 + 1));  // 26 leaves, above them 4 full nodes and two of 3 entries
  bytes = ndxtest::readFile(name + ".NDX");
  const int32_t firstAbove = 27;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ndxtest::pageOf(bytes, firstAbove + i, index).keyCount(), 4);
  EXPECT_EQ(ndxtest::pageOf(bytes, firstAbove + 4, index).keyCount(), 2);
  EXPECT_EQ(ndxtest::pageOf(bytes, firstAbove + 5, index).keyCount(), 2);
  expectSound(index);
}

// Perl's XBase::Index (Debian package libdbd-xbase-perl), a common reader of these files, walks an index
// in key order: it meets every entry, in the order we walk, in indexes built over many records (among
// them the two shapes whose last level above the leaves used to end with a keyless node: 36-byte keys
// over 20,000 records, numeric keys with many duplicates over 3,000) and after many rewrites of their
// keys. Skipped where the module is not installed.
TEST_F(NdxBuildTest, AnotherReaderWalksBuiltAndUpdatedIndexesWhole) {
  const std::string perl = "perl";
  if (dbftest::runTool(dir, perl, "-MXBase::Index -e 1").status != 0)
    GTEST_SKIP() << "Perl's XBase::Index is not installed (Debian package libdbd-xbase-perl)";
  auto perlWalk = [&](const std::string& file) {
    dbftest::ToolRun run = dbftest::runTool(
        dir, perl,
        "-MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr; $i->prepare_select;"
        " while (my ($key, $record) = $i->fetch) { print \"$record\\n\" }' '" + file + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int32_t> records;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) records.push_back(std::stoi(line));
    return records;
  };
  auto ourWalk = [](NdxIndex& index) {
    std::vector<int32_t> records;
    for (const auto& entry : ndxtest::walk(index)) records.push_back(entry.second);
    return records;
  };

  struct Case {
    ndxtest::Shape shape;
    int records;
    std::function<std::string(uint32_t)> key;  // the key text of a draw
  };
  const Case cases[] = {
      {{36}, 20000,
       [](uint32_t d) { return pad("CITY" + std::to_string(d % 40) + " NAME" + std::to_string(d % 997), 36); }},
      {{8, 0, 16, dbf::ndx::kNumericKeyType}, 3000,
       [](uint32_t d) {
         std::string text = std::to_string(d % 150);
         return std::string(10 - text.size(), ' ') + text;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    std::string name = ndxtest::makeEmptyIndex(dir, "READER", c.shape);
    NdxIndex index(name);
    index.setFlushMode(dbf::kFlushNever);
    std::mt19937 random(11);
    std::vector<std::string> keys;
    for (int r = 0; r < c.records; ++r) keys.push_back(c.key(random()));
    build(index, keys);
    std::vector<int32_t> records = ourWalk(index);
    ASSERT_EQ(records.size(), static_cast<size_t>(c.records));
    EXPECT_EQ(perlWalk(name + ".NDX"), records);

    // Rewrites: one record in ten moves to a random key, then every record of a range of keys leaves it.
    auto rewrite = [&](int32_t rec, const std::string& key) {
      index.replaceKey(rec, keys[static_cast<size_t>(rec - 1)], key);
      keys[static_cast<size_t>(rec - 1)] = key;
    };
    for (int i = 0; i < c.records / 10; ++i) rewrite(1 + static_cast<int32_t>(random() % c.records), c.key(random()));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::string low = sorted[sorted.size() / 3];
    std::string high = sorted[sorted.size() / 2];
    for (int32_t rec = 1; rec <= c.records; ++rec) {
      const std::string& key = keys[static_cast<size_t>(rec - 1)];
      if (key >= low && key <= high) rewrite(rec, key < sorted.back() ? sorted.back() : sorted.front());
    }
    expectSound(index);
    records = ourWalk(index);
    ASSERT_EQ(records.size(), static_cast<size_t>(c.records));
    EXPECT_EQ(perlWalk(name + ".NDX"), records);
  }
}

TEST_F(NdxBuildTest, BuiltPagesHoldTheHighestKeysOfTheirChildren) {
  std::string name = usedIndex();
  NdxIndex index(name);
  build(index, {"E", "B", "D", "A", "C"});
  auto bytes = ndxtest::readFile(name + ".NDX");
  auto first = ndxtest::pageOf(bytes, 1, index);
  ASSERT_EQ(first.keyCount(), 4);
  EXPECT_EQ(first.key(0), pad("A", 4));
  EXPECT_EQ(first.recNo(0), 4);
  EXPECT_EQ(first.key(3), pad("D", 4));
  auto second = ndxtest::pageOf(bytes, 2, index);
  ASSERT_EQ(second.keyCount(), 1);
  EXPECT_EQ(second.recNo(0), 1);
  auto root = ndxtest::pageOf(bytes, 3, index);
  ASSERT_EQ(root.keyCount(), 1);
  EXPECT_EQ(root.child(0), 1);
  EXPECT_EQ(root.recNo(0), 0);
  EXPECT_EQ(root.key(0), pad("D", 4));
  EXPECT_EQ(root.child(1), 2);
  EXPECT_EQ(root.key(1), pad("E", 4));  // the trailing entry carries its child's highest key too
}

TEST_F(NdxBuildTest, ReportsProgressAtEveryLevel) {
  ProgressIndex index(usedIndex());
  build(index, letters(21));
  std::vector<int32_t> expected;
  for (int n : {21, 6, 2}) {
    for (int i = 1; i <= n; ++i) expected.push_back(i);
  }
  EXPECT_EQ(index.counts, expected);
}

TEST_F(NdxBuildTest, BuildsNumericKeysAndLargeIndexes) {
  std::string name = ndxtest::makeEmptyIndex(dir, "AMOUNT", {8, 0, 16, dbf::ndx::kNumericKeyType});
  NdxIndex index(name);
  std::vector<std::string> items;
  std::mt19937 random(5);
  for (int i = 0; i < 5000; ++i) {
    std::string text = std::to_string(random() % 100000) + "." + std::to_string(random() % 10);
    items.push_back(std::string(12 - text.size(), ' ') + text);  // right-aligned texts sort like values
  }
  build(index, items);
  dbf::NdxCheckReport report = dbf::checkNdxTree(index);
  for (const auto& p : report.problems) ADD_FAILURE() << p;
  EXPECT_EQ(report.entries, 5000);
  EXPECT_EQ(report.depth, 3);
  EXPECT_NE(index.find(items[77]), 0);
  EXPECT_FALSE(index.atEof);
  // Keys added after the build go where they belong.
  index.updateKey(5001, "-1", true);
  EXPECT_EQ(index.skipKey(dbf::kSkipFirst), 5001);
  expectSound(index);
}

TEST_F(NdxBuildTest, ListingShowsHeaderAndEveryPage) {
  std::string name = usedIndex();
  NdxIndex index(name);
  build(index, {"E", "B", "D", "A", "C"});
  std::string listing = dir.file("LISTING.TXT");
  index.writeListing(listing);
  auto bytes = ndxtest::readFile(listing);
  std::string text(bytes.begin(), bytes.end());
  std::string expected = std::string(50, '-') + "\r\n" + "File Name = " + name +
                         ".NDX\r\n"
                         "Key Expression = KEY\r\n"
                         "Key Length = 4   Maximum Keys/Block = 4\r\n"
                         "Root =    3   Next Block Available:    4\r\n"
                         "Data records are at Level 2 in the hierarchy.\r\n"
                         " 1  [ 4]     0    4 A   \r\n"
                         "             0    2 B   \r\n"
                         "             0    5 C   \r\n"
                         "             0    3 D   \r\n"
                         "\r\n"
                         " 2  [ 1]     0    1 E   \r\n"
                         "\r\n"
                         " 3  [ 1]     1    0 D   \r\n"
                         "             2    0 - empty\r\n"
                         "\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(index.path().empty());

  index.resetIndex();
  index.writeListing(listing);
  bytes = ndxtest::readFile(listing);
  text.assign(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Root =    1   Next Block Available:    2\r\n"
                      "Data records are at Level 1 in the hierarchy.\r\n"
                      " 1  [ 0]\r\n"
                      "\r\n"),
            std::string::npos)
      << text;
}

TEST_F(NdxBuildTest, ListingShowsNumericKeysInScientificNotation) {
  std::string name = ndxtest::makeEmptyIndex(dir, "AMOUNT", {8, 0, 16, dbf::ndx::kNumericKeyType, "SALARY"});
  NdxIndex index(name);
  index.updateKey(1, "123.4", true);
  index.updateKey(2, "-1500", true);
  std::string listing = dir.file("LISTING.TXT");
  index.writeListing(listing);
  auto bytes = ndxtest::readFile(listing);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find(" 1  [ 2]     0    2 -1.5000000000E+03\r\n"
                      "             0    1  1.2340000000E+02\r\n"),
            std::string::npos)
      << text;
}

}  // namespace
