// An index update works out its pages first and writes them in an order that is safe for readers and
// failures (appended pages, pages changed in place, the header, pages that left the tree); when any of
// its writes fails, the file is put back byte for byte and the index object carries on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "ndx_test_support.h"
#include "platform/write_faults.h"

namespace {

using dbf::NdxIndex;
namespace hooks = platform::testing_hooks;

// An index that notes the page of every write.
class WriteLog : public NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  void writeBlock(int64_t offset, const void* buffer, int64_t count) override {
    pages.push_back(static_cast<int32_t>(offset / dbf::ndx::kPageSize));
    NdxIndex::writeBlock(offset, buffer, count);
  }
  std::vector<int32_t> pages;
};

class NdxFailedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }
  void TearDown() override { hooks::clearWriteFaults(); }

  // 4-byte keys, at most 4 a node; after A..E: leaves 1 (A B) and 2 (C D E) under root 3.
  std::string fiveKeys() {
    std::string name = ndxtest::makeEmptyIndex(dir, "SMALL", {4, 4});
    NdxIndex index(name);
    int r = 0;
    for (const char* key : {"B", "D", "A", "C", "E"}) index.updateKey(++r, key, true);
    return name;
  }

  dbftest::TempDir dir;
};

TEST_F(NdxFailedUpdateTest, AppendedPagesAreWrittenFirstTheHeaderAfterThePagesAndEmptiedPagesLast) {
  std::string name = ndxtest::makeEmptyIndex(dir, "SMALL", {4, 4});
  WriteLog index(name);
  int r = 0;
  for (const char* key : {"B", "D", "A", "C"}) index.updateKey(++r, key, true);
  index.pages.clear();
  index.updateKey(5, "E", true);  // the root leaf splits: page 2 takes the upper half, page 3 is the root
  EXPECT_EQ(index.pages, (std::vector<int32_t>{2, 3, 1, 0}));

  index.removeKey(3, "A");
  index.pages.clear();
  index.removeKey(1, "B");  // page 1 empties and leaves; the root, left with page 2, hands over to it
  EXPECT_EQ(index.pages, (std::vector<int32_t>{0, 1, 3}));
  auto bytes = ndxtest::readFile(name + ".NDX");
  EXPECT_EQ(dbf::ndx::get32(&bytes[0]), 2);
  using Entries = std::vector<std::pair<std::string, int32_t>>;
  const Entries left = {{ndxtest::pad("C", 4), 4}, {ndxtest::pad("D", 4), 2}, {ndxtest::pad("E", 4), 5}};
  EXPECT_EQ(ndxtest::walk(index), left);
}

TEST_F(NdxFailedUpdateTest, AnUpdateFailingAtAnyWriteLeavesTheFileByteForByteAndTheIndexUsable) {
  struct Case {
    const char* what;
    std::function<void(NdxIndex&)> update;
  };
  const Case cases[] = {
      {"a split of a leaf and of the root", [](NdxIndex& i) {
         for (int r = 6; r <= 8; ++r) i.updateKey(r, "F", true);
       }},
      {"a new highest key carried to the root", [](NdxIndex& i) { i.updateKey(6, "Z", true); }},
      {"a key moved from one leaf to another", [](NdxIndex& i) { i.replaceKey(3, "A", "DD"); }},
      {"a leaf emptied and the root handed over", [](NdxIndex& i) {
         i.removeKey(3, "A");
         i.removeKey(1, "B");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = fiveKeys();
    const std::vector<uint8_t> before = ndxtest::readFile(name + ".NDX");
    std::vector<uint8_t> after;
    {
      NdxIndex reference(name);
      c.update(reference);
      after = ndxtest::readFile(name + ".NDX");
      ndxtest::writeFile(name + ".NDX", before);
    }
    for (int k = 1;; ++k) {
      ASSERT_LT(k, 100);
      ndxtest::writeFile(name + ".NDX", before);
      NdxIndex index(name);
      // The second of two updates in a case fails only after the first went through.
      hooks::failOperation(k);
      bool raised = false;
      try {
        c.update(index);
      } catch (const dbf::RuntimeError& e) {
        raised = true;
        EXPECT_TRUE(e.code() == 101 || e.code() == 2) << e.what();
      }
      const bool fired = hooks::faultFired();
      hooks::clearWriteFaults();
      if (!fired) {
        EXPECT_EQ(ndxtest::readFile(name + ".NDX"), after);
        break;
      }
      EXPECT_TRUE(raised);
      EXPECT_FALSE(index.locked);
      std::vector<uint8_t> now = ndxtest::readFile(name + ".NDX");
      EXPECT_TRUE(dbf::checkNdxTree(index).ok()) << "operation " << k;
      EXPECT_TRUE(std::equal(index.header().begin(), index.header().end(), now.begin()))
          << "the header in memory is the file's";
      if (now != before) {
        // Only a case of two updates may have the first one in: then the second try redoes both.
        ndxtest::writeFile(name + ".NDX", before);
        NdxIndex again(name);
        c.update(again);
      } else {
        c.update(index);  // the same object tries again
      }
      EXPECT_EQ(ndxtest::readFile(name + ".NDX"), after) << "operation " << k;
    }
  }
}

}  // namespace
