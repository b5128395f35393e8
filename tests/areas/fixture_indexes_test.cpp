// Other programs' tables and indexes through the work areas: index order is the order an independent
// reader walked, and after rewrites and appends every index still agrees with the table.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "areas/work_areas.h"
#include "index/indexed_table_support.h"

namespace {

namespace areas = dbf::areas;

// The record numbers of an expected/*.walk file ("key<TAB>record number" per line), in order.
std::vector<int32_t> walkRecords(const std::string& index) {
  std::ifstream in(dbftest::fixturePath("expected/" + index + ".walk"));
  std::vector<int32_t> records;
  for (std::string line; std::getline(in, line);) {
    // The text after the last tab is the number, so a key that itself holds tabs does no harm. A
    // line without a tab is read from its start, since npos + 1 wraps to 0.
    if (!line.empty()) records.push_back(std::stoi(line.substr(line.rfind('\t') + 1)));
  }
  return records;
}

class FixtureIndexesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    areas::initWorkAreas();
    areas::selectArea(1);
    // Each test works on its own copies, because the rewriting test changes the table and all
    // three indexes.
    for (const char* file : {"PEOPLE.DBF", "PEOPNAME.NDX", "PEOPSAL.NDX", "PEOPBRTH.NDX"})
      dbftest::copyFixture(file, dir);
    areas::useTable(dir.file("PEOPLE"));
  }
  void TearDown() override { areas::closeAll(); }
  dbftest::TempDir dir;
};

TEST_F(FixtureIndexesTest, IndexOrderIsTheOrderOfTheIndependentWalk) {
  for (const char* index : {"PEOPNAME", "PEOPSAL", "PEOPBRTH"}) {
    SCOPED_TRACE(index);
    areas::setIndex(dir.file(index));
    std::vector<int32_t> order;
    for (areas::goTop(); !areas::eof(); areas::skip(1)) order.push_back(areas::recNo());
    std::vector<int32_t> expected = walkRecords(index);
    // Without this count a walk file that could not be opened would give an empty list, and an
    // empty index order would match it.
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(order, expected);
  }
}

TEST_F(FixtureIndexesTest, RewritesAndAppendsKeepTheirIndexesCurrent) {
  areas::setIndex(dir.file("PEOPNAME") + "," + dir.file("PEOPSAL") + "," + dir.file("PEOPBRTH"));
  uint8_t name = areas::fieldNumber("NAME"), salary = areas::fieldNumber("SALARY"), birth = areas::fieldNumber("BIRTH");
  // The fixed seed repeats the same operations on every run. The short value lists below bring in
  // duplicate and blank keys.
  std::mt19937 random(11);
  const std::vector<std::string> names = {"Anna Engel", "Zoe", "Bernd Graf", ""};
  const std::vector<std::string> salaries = {"-12.50", "0.00", "", "999999.99", "4711.00"};
  const std::vector<std::string> births = {"19650101", "", "20000229", "19000101"};
  for (int op = 0; op < 48; ++op) {
    if (op % 4 == 0) areas::blankRecord();
    else areas::goTo(1 + static_cast<int32_t>(random() % 60));
    areas::putField(name, names[random() % names.size()]);
    areas::putField(salary, salaries[random() % salaries.size()]);
    if (random() % 2) areas::putField(birth, births[random() % births.size()]);
    if (op % 4 == 0) areas::appendRecord();
    else areas::writeRecord();
  }
  // Operations 0, 4, ... 44 append: 12 new records on top of 60.
  EXPECT_EQ(areas::recCount(), 72);
  itest::expectAllConsistent(areas::currentTable());
}

}  // namespace
