// Opening an index: the name, the key expression, and the header bytes the index does not interpret.
#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "index/ndx_index.h"
#include "ndx_test_support.h"

namespace {

using dbf::NdxIndex;

// Each test gets its own fixture object, so its files lie in a fresh temporary directory.
class NdxOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }
  dbftest::TempDir dir;
};

TEST_F(NdxOpenTest, MissingFileIsRuntimeErrorTwo) {
  std::string name = ndxtest::makeEmptyIndex(dir, "THERE");
  // THERE.NDX exists, so the second name fails only if .IDX is neither replaced nor followed by a
  // fallback to .NDX.
  const std::string missing[] = {dir.file("NOTHERE"), name + ".IDX"};  // a name's own extension is kept
  for (const auto& m : missing) {
    try {
      NdxIndex index(m);
      ADD_FAILURE() << m << " opened";
    } catch (const dbf::RuntimeError& e) {
      EXPECT_EQ(e.code(), 2);
      EXPECT_EQ(e.info(), 5101);
    }
  }
}

TEST_F(NdxOpenTest, KeyExpressionIsTrimmedAndEndsAtNulOr241Bytes) {
  std::vector<uint8_t> bytes = ndxtest::emptyIndexBytes({10, 0, 0, 0, "  UPPER(NAME) + CITY  "});
  ndxtest::writeFile(dir.file("EXPR.NDX"), bytes);
  EXPECT_EQ(NdxIndex(dir.file("EXPR")).keyExpression(), "UPPER(NAME) + CITY");

  // The fill covers bytes 24 to 264 and leaves no NUL to end the text. Reading one byte too many
  // would take in the Y, and the blank before it would no longer be trimmed.
  std::fill(bytes.begin() + 24, bytes.begin() + 24 + 241, 'X');
  bytes[24 + 241] = 'Y';  // behind the expression's 241 bytes
  bytes[24 + 240] = ' ';
  ndxtest::writeFile(dir.file("LONG.NDX"), bytes);
  EXPECT_EQ(NdxIndex(dir.file("LONG")).keyExpression(), std::string(240, 'X'));
}

TEST_F(NdxOpenTest, UninterpretedHeaderBytesSurviveUpdates) {
  // At 4 keys a node, the 20 keys inserted below need at least five leaves, so the header is
  // rewritten with new roots.
  std::vector<uint8_t> bytes = ndxtest::emptyIndexBytes({4, 4});
  for (int offset : {8, 9, 10, 11, 20, 21, 22, 23, 300, 511}) bytes[static_cast<size_t>(offset)] = 0xA5;
  bytes[17] = 0x5A;
  ndxtest::writeFile(dir.file("KEEP.NDX"), bytes);
  {
    NdxIndex index(dir.file("KEEP"));
    for (int r = 1; r <= 20; ++r) index.updateKey(r, "K" + std::to_string(r), true);  // splits, new roots
  }
  // The index above has gone out of scope by now, so this reads what it left in the file.
  std::vector<uint8_t> after = ndxtest::readFile(dir.file("KEEP.NDX"));
  for (int offset : {8, 9, 10, 11, 20, 21, 22, 23, 300, 511}) EXPECT_EQ(after[static_cast<size_t>(offset)], 0xA5);
  EXPECT_EQ(after[17], 0x5A);
  // The header counts as page 0: the empty file has 2 pages and starts with 2 here.
  EXPECT_EQ(dbf::ndx::get32(&after[4]), static_cast<int32_t>(after.size() / 512));  // next free = page count
}

}  // namespace
