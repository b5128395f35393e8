// Index files written by another xBase library: walked, searched and updated. A walk gives the entries an
// independent reader found; after insertions and rewrites the file is still a sound tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "index/numeric_key.h"
#include "ndx_test_support.h"
#include "support/temp_dir.h"

namespace {

using dbf::NdxIndex;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// The lines "key<TAB>record number" of an expected walk.
Entries expectedWalk(const std::string& name) {
  std::ifstream in(dbftest::fixturePath("expected/" + name + ".walk"), std::ios::binary);
  Entries entries;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.rfind('\t');
    entries.emplace_back(line.substr(0, tab), std::atoi(line.c_str() + tab + 1));
  }
  return entries;
}

std::string numericKey(const std::string& text) {
  uint8_t key[8];
  dbf::encodeNumber(text, key);
  return std::string(reinterpret_cast<const char*>(key), 8);
}

class NdxFixturesTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }

  // A copy of the fixture, opened by its name without extension.
  std::string copy(const std::string& name) {
    std::string path = dbftest::copyFixture(name + ".NDX", dir);
    return path.substr(0, path.size() - 4);
  }

  dbftest::TempDir dir;
};

TEST_F(NdxFixturesTest, WalksGiveTheExpectedEntries) {
  const char* names[] = {"PEOPNAME", "PEOPSAL", "PEOPBRTH"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    NdxIndex index(copy(name));
    Entries expected = expectedWalk(name);
    if (index.numericKeys()) {
      for (auto& [key, rec] : expected) key = numericKey(key);
    }
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(ndxtest::walk(index), expected);
    Entries backwards(expected.rbegin(), expected.rend());
    EXPECT_EQ(ndxtest::walkBackwards(index), backwards);
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems[0]);
    EXPECT_EQ(report.depth, 2);
  }
}

TEST_F(NdxFixturesTest, HeadersAreRead) {
  NdxIndex name(copy("PEOPNAME"));
  EXPECT_EQ(name.keyExpression(), "NAME");
  EXPECT_EQ(name.keyLength(), 20);
  EXPECT_EQ(name.maxKeys(), 18);
  EXPECT_EQ(name.entrySize(), 28);
  EXPECT_EQ(name.keyType(), 'C');
  NdxIndex salary(copy("PEOPSAL"));
  EXPECT_EQ(salary.keyType(), 'N');
  EXPECT_EQ(salary.keyTypeByte(), 1);
  NdxIndex birth(copy("PEOPBRTH"));
  birth.setKeyType('D');  // a date key in a file that keeps dates as text
  EXPECT_FALSE(birth.numericKeys());
}

TEST_F(NdxFixturesTest, SearchesFindTheFirstOfEqualKeys) {
  NdxIndex name(copy("PEOPNAME"));
  EXPECT_EQ(name.find("Anna"), 12);
  EXPECT_EQ(name.skipKey(dbf::kSkipNext), 53);
  EXPECT_EQ(name.find("Andr\x82 M\x81ller"), 3);

  NdxIndex salary(copy("PEOPSAL"));
  EXPECT_EQ(salary.find("0"), 7);  // blank salaries are 0.0: the first of six
  EXPECT_EQ(salary.find("-2339.84"), 12);
  EXPECT_EQ(salary.find("1E9"), 0);
  EXPECT_TRUE(salary.atEof);

  NdxIndex birth(copy("PEOPBRTH"));
  birth.setKeyType('D');
  EXPECT_EQ(birth.find("19320906"), 1);
  EXPECT_EQ(birth.find("        "), 4);  // blank dates sort first
}

TEST_F(NdxFixturesTest, UpdatesKeepASoundTree) {
  const char* names[] = {"PEOPNAME", "PEOPSAL", "PEOPBRTH"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string base = copy(name);
    {
      NdxIndex index(base);
      index.setFlushMode(dbf::kFlushNever);
      bool numeric = index.numericKeys();
      // Appends (records 61..160) and rewrites of existing records, some to keys already present.
      for (int32_t r = 61; r <= 160; ++r)
        index.updateKey(r, numeric ? std::to_string((r * 37) % 5000 - 2500) : "K" + std::to_string(r % 13), true);
      for (int32_t r = 1; r <= 60; r += 3)
        index.updateKey(r, numeric ? std::to_string(r * 11) : "A" + std::to_string(r % 4), false);
    }
    NdxIndex index(base);
    dbf::NdxCheckReport report = dbf::checkNdxTree(index);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
    EXPECT_EQ(report.entries, 160);
    EXPECT_EQ(ndxtest::walk(index).size(), 160u);
  }
}

}  // namespace
