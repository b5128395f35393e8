// Damaged index files are refused with run-time error 1010 and a line saying what is wrong, never read
// or written past a buffer; when an index's error() returns, the operation that met the damage is
// abandoned and a walk ends instead of running on.
#include <gtest/gtest.h>

#include <functional>

#include "base/runtime_error.h"
#include "index/ndx_check.h"
#include "index/ndx_index.h"
#include "ndx_test_support.h"

namespace {

using dbf::NdxIndex;
using dbf::ndx::put16;
using dbf::ndx::put32;

// An index whose error operation records the report and returns.
class TolerantIndex : public NdxIndex {
 public:
  using NdxIndex::NdxIndex;
  // The override returns where a plain NdxIndex throws, so control goes back into the index after
  // the report. That lets a test see whether the interrupted operation gives up by itself.
  void error(int code, int info) override {
    errors.emplace_back(code, info);
    details.push_back(errorDetail);
  }
  std::vector<std::pair<int, int>> errors;
  std::vector<std::string> details;
};

class NdxDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }

  // A sound two-level index of 4-byte keys, 4 keys a node: leaves 1 and 2 under root 3.
  std::vector<uint8_t> twoLevels() {
    // Records 1 to 5 get keys B to F. Four fit in the root leaf and the fifth splits it, which
    // gives the second level. The index object is gone before the bytes are read back.
    std::string name = ndxtest::makeEmptyIndex(dir, "SOUND", {4, 4});
    {
      NdxIndex index(name);
      index.setFlushMode(dbf::kFlushNever);
      for (int r = 1; r <= 5; ++r) index.updateKey(r, std::string(1, static_cast<char>('A' + r)), true);
    }
    return ndxtest::readFile(name + ".NDX");
  }

  // The counter gives each damaged copy its own file. The returned name lacks the extension, as
  // the NdxIndex constructor expects.
  std::string write(const std::vector<uint8_t>& bytes) {
    std::string name = dir.file("DAMAGED" + std::to_string(++files_));
    ndxtest::writeFile(name + ".NDX", bytes);
    return name;
  }

  dbftest::TempDir dir;
  int files_ = 0;
};

// One way to damage a sound file. `apply` edits the bytes in place and may also shorten them;
// `detail` is matched as a substring, so rewording the index's messages can break these tests.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* detail;  // part of the explaining line
};

TEST_F(NdxDamageTest, DamagedHeadersAreRefusedAtOpen) {
  // Header offsets used here: root page at 0, key length at 12, keys per node at 14, numeric flag
  // at 16, entry size at 18. The limits follow from 512-byte pages: 43 entries of 12 bytes need
  // 516 bytes, and an entry needs 8 bytes plus its 4-byte key, so 11 is too small. The sound file
  // has pages 0 to 3, so root 4 is just past its end.
  const Damage damages[] = {
      {"short file", [](auto& b) { b.resize(300); }, "too few for an index header"},
      {"key length 0", [](auto& b) { put16(&b[12], 0); }, "key length of 0"},
      {"key length 101",
       [](auto& b) {
         // Entry size and node size are changed to match, leaving the key length as the only
         // fault: 8 + 101 = 109 rounds up to 112, and four such entries take 448 bytes of a page.
         put16(&b[12], 101);
         put16(&b[18], 112);
         put16(&b[14], 4);
       },
       "key length of 101"},
      {"entry size too small", [](auto& b) { put16(&b[18], 11); }, "entry size of 11"},
      {"too many keys", [](auto& b) { put16(&b[14], 43); }, "43 keys per node"},
      {"no keys", [](auto& b) { put16(&b[14], 0); }, "0 keys per node"},
      {"negative keys", [](auto& b) { put16(&b[14], -3); }, "-3 keys per node"},
      {"root beyond the file", [](auto& b) { put32(&b[0], 4); }, "root page 4"},
      {"root zero", [](auto& b) { put32(&b[0], 0); }, "root page 0"},
      {"numeric with key length 4", [](auto& b) { b[16] = 1; }, "numeric"},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = twoLevels();
    d.apply(bytes);
    std::string name = write(bytes);
    try {
      NdxIndex index(name);
      ADD_FAILURE() << "opened";
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), 1010);
      EXPECT_EQ(e.info(), 5101);
      EXPECT_NE(e.detail().find(d.detail), std::string::npos) << e.detail();
    }
  }
}

TEST_F(NdxDamageTest, DamagedNodesAreRefusedWhenReached) {
  // A node starts with a 16-bit key count; its entries follow from byte 4, 12 bytes each here:
  // child page, record number, key. So 3 * 512 + 4 is the root's first child, 12 bytes further is
  // its trailing child, and 512 + 4 + 4 is the record number of leaf 1's first entry.
  const Damage damages[] = {
      {"leaf key count above the maximum", [](auto& b) { put16(&b[512], 5); }, "holds 5 keys"},
      {"negative key count", [](auto& b) { put16(&b[3 * 512], -1); }, "holds -1 keys"},
      {"child beyond the file", [](auto& b) { put32(&b[3 * 512 + 4], 9); }, "points to page 9"},
      {"trailing child beyond the file", [](auto& b) { put32(&b[3 * 512 + 4 + 12], 70000); }, "points to page 70000"},
      {"child is the root itself", [](auto& b) { put32(&b[3 * 512 + 4], 3); }, "reached twice"},
      {"leaf entry without a record", [](auto& b) { put32(&b[512 + 4 + 4], 0); }, "record number 0"},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = twoLevels();
    d.apply(bytes);
    std::string name = write(bytes);
    std::vector<uint8_t> before = ndxtest::readFile(name + ".NDX");
    try {
      NdxIndex index(name);
      for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0;) r = index.skipKey(dbf::kSkipNext);
      index.updateKey(9, "Z", true);
      ADD_FAILURE() << "walked and updated";
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), 1010);
      EXPECT_NE(e.detail().find(d.detail), std::string::npos) << e.detail();
    }
    TolerantIndex tolerant(name);
    tolerant.setFlushMode(dbf::kFlushNever);
    // One failing direction is enough: damage in leaf 1 need not be met when starting from the
    // last key, so the first key is tried when the last one is found.
    EXPECT_EQ(tolerant.skipKey(dbf::kSkipLast) == 0 || tolerant.skipKey(dbf::kSkipFirst) == 0, true);
    EXPECT_FALSE(tolerant.errors.empty());
    EXPECT_FALSE(tolerant.locateRecord(5));  // an abandoned walk ends, it does not run on
    EXPECT_TRUE(tolerant.atEof);
    dbf::NdxCheckReport report = dbf::checkNdxTree(tolerant);
    EXPECT_FALSE(report.ok());
  }
}

TEST_F(NdxDamageTest, BranchesSharingPagesEndTheWalk) {
  // A chain of interior pages 3..22, each with one key and both children the next page, over leaf 2:
  // a walk would visit leaf 2 2^20 times.
  std::vector<uint8_t> bytes = ndxtest::emptyIndexBytes({4, 4});
  const int first = 3;
  const int last = 22;
  bytes.resize(static_cast<size_t>(last + 1) * 512, 0);
  put32(&bytes[0], first);
  // The leaf holds one entry, record 1 with key K; its child field stays 0 from the resize.
  put16(&bytes[2 * 512], 1);
  put32(&bytes[2 * 512 + 8], 1);
  bytes[2 * 512 + 12] = 'K';
  for (int p = first; p <= last; ++p) {
    uint8_t* page = &bytes[static_cast<size_t>(p) * 512];
    int child = p == last ? 2 : p + 1;
    // A count of 1 still means two children, because the trailing entry is not counted. Both point
    // to the same page, so each of the 20 levels doubles the paths to the leaf.
    put16(page, 1);
    put32(page + 4, child);
    page[4 + 8] = 'K';
    put32(page + 4 + 12, child);
  }
  std::string name = write(bytes);
  NdxIndex index(name);
  try {
    int steps = 0;
    // The cap lies above 2^20 = 1,048,576 steps, so a walk that misses the sharing reaches the
    // failure below instead of hanging the test.
    for (int32_t r = index.skipKey(dbf::kSkipFirst); r != 0 && steps < 2000000; r = index.skipKey(dbf::kSkipNext))
      ++steps;
    ADD_FAILURE() << "walked " << steps << " steps";
  } catch (const dbf::RuntimeError& e) {
    EXPECT_EQ(e.code(), 1010);
    EXPECT_NE(e.detail().find("share pages"), std::string::npos) << e.detail();
  }
  // The checker returns its findings in a report instead of throwing, and names the repeated page
  // first.
  dbf::NdxCheckReport report = dbf::checkNdxTree(index);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.problems[0].find("more than once"), std::string::npos);
}

}  // namespace
