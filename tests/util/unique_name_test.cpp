// Unique names: the letters and digits from the clock, and no repeat of the previous name.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/clock.h"
#include "util/text.h"

namespace {

using namespace dbf;

class UniqueNameTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::setClockForTesting({}); }
};

TEST_F(UniqueNameTest, NameFromTheClock) {
  platform::setClockForTesting([] {
    platform::DateTime t;
    t.year = 2023;
    t.month = 12;
    t.day = 14;
    t.hour = 20;
    t.minute = 56;
    t.second = 30;
    t.hundredths = 45;
    return t;
  });
  EXPECT_EQ(uniqueName(), "IZBHL27I");
}

// With a clock frozen for a few readings, the second call waits until it moves on.
TEST_F(UniqueNameTest, NeverRepeatsThePreviousName) {
  int readings = 0;
  platform::setClockForTesting([&readings] {
    platform::DateTime t;
    t.month = 1;
    t.day = 1;
    t.hundredths = (readings++ / 5) % 100;
    return t;
  });
  std::string first = uniqueName();
  std::string second = uniqueName();
  EXPECT_NE(first, second);
  EXPECT_GE(readings, 6);
}

TEST_F(UniqueNameTest, RealClockNamesAreEightLettersOrDigits) {
  std::string previous;
  for (int i = 0; i < 3; ++i) {
    std::string name = uniqueName();
    ASSERT_EQ(name.size(), 8u);
    EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
    for (char c : name) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z')) << name;
    EXPECT_NE(name, previous);
    previous = name;
  }
}

}  // namespace
