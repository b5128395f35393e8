// The numeric key codec: decimal text to doubles (exact, without floating point), the order of stored
// keys, and the listing text of a key.
#include "index/numeric_key.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

using dbf::compareNumbers;
using dbf::encodeNumber;
using dbf::numberText;

std::array<uint8_t, 8> keyOf(double value) {
  std::array<uint8_t, 8> key{};
  std::memcpy(key.data(), &value, 8);  // the machine is little-endian, like the file
  return key;
}

double valueOf(const uint8_t* key) {
  double value = 0;
  std::memcpy(&value, key, 8);
  return value;
}

struct EncodeCase {
  std::string text;
  double value;
  int errorPosition;
};

TEST(NumericKeyTest, EncodesTextToTheNearestDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  const EncodeCase cases[] = {
      {"", 0.0, 0},
      {"   ", 0.0, 0},
      {"  12.50", 12.5, 0},
      {"12.50 ", 12.5, 6},
      {"1E3", 1000.0, 0},
      {"1e3", 1000.0, 0},
      {"1000", 1000.0, 0},
      {"-1.5E+3", -1500.0, 0},
      {"1.5E-3", 0.0015, 0},
      {"0.999999999999999999", 1.0, 0},
      {"1,5", 15.0, 2},
      {"12a", 12.0, 3},
      {"1.2.3", 1.23, 0},  // a second point changes nothing
      {"5-", -5.0, 0},     // a sign counts wherever it stands
      {"123.4", 123.4, 0},
      {"0.1", 0.1, 0},
      {"-3453.76", -3453.76, 0},
      {"999999.99", 999999.99, 0},
      {"3.14159265358979323846264338327950288", 3.14159265358979323846, 0},
      {"0.000000000000000000000000000000123456789", 1.23456789e-31, 0},
      {"123456789012345678901234567890", 1.2345678901234568e29, 0},
      {std::string(80, '9'), 1e80, 0},              // more digits than the accumulator holds: rounded once, then scaled
      {"9007199254740993", 9007199254740994.0, 0},  // a tie rounds away from zero
      {"1.7976931348623157E308", DBL_MAX, 0},
      {"2.2250738585072014E-308", DBL_MIN, 0},
      // Beyond the range of doubles: infinity, subnormals, zero.
      {"1.8E308", inf, 0},
      {"-1E309", -inf, 0},
      {"1E99999999", inf, 0},  // an exponent of more digits than 16 bits hold
      {"1E-310", 1e-310, 0},
      {"4.9406564584124654E-324", 4.9406564584124654e-324, 0},
      {"1E-400", 0.0, 0},
      {"1E-99999999", 0.0, 0},
      {"0E99999999", 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t key[8];
    EXPECT_EQ(encodeNumber(c.text, key), c.errorPosition);
    EXPECT_EQ(keyOf(valueOf(key)), keyOf(c.value)) << valueOf(key) << " instead of " << c.value;
  }
}

TEST(NumericKeyTest, ZeroKeepsTheSignOfTheText) {
  uint8_t key[8];
  EXPECT_EQ(encodeNumber("-0", key), 0);
  EXPECT_EQ(key[7], 0x80);
  EXPECT_EQ(encodeNumber("-1E-400", key), 0);
  EXPECT_EQ(key[7], 0x80);
  EXPECT_EQ(encodeNumber("0", key), 0);
  EXPECT_EQ(keyOf(valueOf(key)), keyOf(0.0));
}

TEST(NumericKeyTest, AgreesWithCorrectRoundingOnRandomNumbers) {
  std::mt19937_64 random(4);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % 17);
    int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += "E" + std::to_string(static_cast<int>(random() % 600) - 300);
    SCOPED_TRACE(text);
    uint8_t key[8];
    ASSERT_EQ(encodeNumber(text, key), 0);
    double nearestEven = std::strtod(text.c_str(), nullptr);
    double got = valueOf(key);
    if (keyOf(got) == keyOf(nearestEven)) continue;
    // Only an exact tie may differ: it rounds away from zero instead of to even.
    long double midpoint = (static_cast<long double>(got) + nearestEven) / 2;
    ASSERT_EQ(midpoint, std::strtold(text.c_str(), nullptr)) << got << " instead of " << nearestEven;
    ASSERT_GT(std::fabs(got), std::fabs(nearestEven));
  }
}

TEST(NumericKeyTest, ComparesByValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const double ordered[] = {-inf, -1e300, -2.0, -1.0, -1e-310, -0.0, 0.0, 1e-310, 1.0, 2.0, 1e300, inf};
  const size_t n = std::size(ordered);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      auto a = keyOf(ordered[i]);
      auto b = keyOf(ordered[j]);
      EXPECT_EQ(compareNumbers(a.data(), b.data()), i < j ? -1 : (i > j ? 1 : 0)) << ordered[i] << " vs " << ordered[j];
    }
  }
}

TEST(NumericKeyTest, WritesListingText) {
  const std::pair<double, std::string> cases[] = {
      {123.4, " 1.2340000000E+02"},
      {0.0, " 0.0000000000E+00"},
      {-0.0, " 0.0000000000E+00"},
      {1.0, " 1.0000000000E+00"},
      {-1500.0, "-1.5000000000E+03"},
      {0.0015, " 1.5000000000E-03"},
      {-3453.76, "-3.4537600000E+03"},
      {99999999999.5, " 1.0000000000E+11"},  // the twelfth digit rounds up into a new leading digit
      {1.0 / 3.0, " 3.3333333333E-01"},
      {2.0 / 3.0, " 6.6666666667E-01"},
      {1e300, " 1.0000000000E+300"},
      {1e-300, " 1.0000000000E-300"},
      {std::numeric_limits<double>::infinity(), "              Inf"},
      {-std::numeric_limits<double>::infinity(), "             -Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "              NaN"},
  };
  for (const auto& [value, text] : cases) {
    auto key = keyOf(value);
    EXPECT_EQ(numberText(key.data()), text) << value;
  }
}

}  // namespace
