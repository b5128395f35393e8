// Tables written by other xBase programs open and read as independent readers read them
// (/work/shared/fixtures/expected/<TABLE>.jsonl): record count, deletion marks, and every field through
// the typed and stored access of the engine.
#include <gtest/gtest.h>

#include "base/data_file.h"
#include "dbf/dbf_table.h"
#include "dbf/expected_readings.h"
#include "util/dates.h"
#include "util/text.h"
#include "table_test_support.h"

namespace {

class FixtureTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { dbf::DataFile::initLayer(); }
  dbftest::TempDir dir;
};

TEST_P(FixtureTest, ReadsAsIndependentReadersDo) {
  std::string table = GetParam();
  dbftest::copyFixture(table + ".DBF", dir);
  std::vector<dbftest::JsonRecord> expected =
      dbftest::readJsonl(dbftest::fixturePath("expected/" + table + ".jsonl"));
  dbf::DbfTable t(dir.file(table));
  t.open();
  ASSERT_EQ(t.countRecords(), static_cast<int32_t>(expected.size()));
  size_t row = 0;
  for (t.goTo(dbf::kMoveFirst); !t.eof; t.goTo(dbf::kMoveNext), ++row) {
    ASSERT_LT(row, expected.size());
    const dbftest::JsonRecord& e = expected[row];
    SCOPED_TRACE("record " + std::to_string(t.recNo));
    EXPECT_EQ(t.recNo, e[0].second.number);
    EXPECT_EQ(t.deleted, e[1].second.boolean);
    ASSERT_EQ(e.size(), 2u + t.fieldCount);
    for (size_t i = 2; i < e.size(); ++i) {
      const auto& [name, value] = e[i];
      dbf::FieldDescriptor* f = t.fieldByName(name);
      ASSERT_NE(f, nullptr) << name;
      std::string stored = dbf::trimLeft(dbf::trimRight(t.getField(name)));
      if (f->type == 'M') {
        // The memo texts themselves are read through the memo file (tests/tools); here the field
        // names a block exactly when the reader found a memo.
        EXPECT_EQ(dbf::textToLong(stored) > 0, value.kind != dbftest::JsonValue::kNull) << name;
        continue;
      }
      std::string why;
      EXPECT_TRUE(dbftest::agrees(f->type, dbf::writer::cp437ToUtf8(stored), value, &why))
          << name << " = \"" << stored << "\": " << why;
      // The typed reads agree with the stored text.
      switch (f->type) {
        case 'N':
        case 'F':
          if (value.kind == dbftest::JsonValue::kNumber) EXPECT_NEAR(t.getNumberAt(f->number), value.number, 1e-9);
          else EXPECT_EQ(t.getNumberAt(f->number), 0);
          break;
        case 'D':
          if (value.kind == dbftest::JsonValue::kNull) {
            EXPECT_EQ(t.getDate(name), 0);
          } else {
            const std::string& d = value.text;
            EXPECT_EQ(t.getDate(name), dbf::dateToDay(std::stoi(d.substr(5, 2)), std::stoi(d.substr(8, 2)),
                                                      std::stoi(d.substr(0, 4))));
          }
          break;
        case 'L':
          EXPECT_EQ(t.getLogical(name), value.kind == dbftest::JsonValue::kBool && value.boolean);
          break;
      }
    }
  }
  EXPECT_EQ(row, expected.size());
}

INSTANTIATE_TEST_SUITE_P(SharedFixtures, FixtureTest, ::testing::Values("PEOPLE", "SHPLIB", "MEMO3", "MEMO4XB"));

}  // namespace
