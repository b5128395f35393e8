// Numbers to text and back: field-width formatting, rounding, and the strict syntax of number texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "util/text.h"

namespace {

using namespace dbf;

TEST(NumberTextTest, RealToText) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {2.675, 6, 2, "  2.68"},    // halves round away from zero on the decimal form
      {0.125, 5, 2, " 0.13"},
      {2.5, 3, 0, "  3"},         // no point without decimals
      {-2.5, 3, 0, " -3"},
      {-1234.5, 4, 1, "-1234.5"}, // never cut
      {999999.99, 9, 2, "999999.99"},
      {9.995, 5, 2, "10.00"},     // the carry reaches the whole part
      {0.0, 4, 0, "   0"},
      {-0.0, 4, 1, " 0.0"},
      {-0.001, 5, 2, "-0.00"},    // a negative value keeps its sign
      {42, 0, 3, "42.000"},
      {1e20, 0, 0, "100000000000000000000"},
      {1e-7, 0, 3, "0.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(realToText(c.value, c.width, c.decimals), c.text) << c.value;
  }
  EXPECT_EQ(realToText(std::numeric_limits<double>::infinity(), 5, 2), "     ");
  EXPECT_EQ(realToText(std::nan(""), 3, 0), "   ");
  EXPECT_EQ(realToText(1e300, 10, 5).size(), 255u);
}

TEST(NumberTextTest, LongToText) {
  EXPECT_EQ(longToText(42, 5), "   42");
  EXPECT_EQ(longToText(-42, 2), "-42");
  EXPECT_EQ(longToText(INT32_MIN, 0), "-2147483648");
}

TEST(NumberTextTest, TextToInt) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {" 12", 12},     {"12 ", 0},      {"", 0},       {" ", 0},           {"-", 0},       {"+7", 7},
      {"-32768", -32768}, {"32767", 32767}, {"32768", 0}, {"-32769", 0}, {"1a", 0}, {"99999999999999999999", 0},
      {"\t1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(textToLong("    100000"), 100000);
  EXPECT_EQ(textToLong("2147483648"), 0);
  EXPECT_EQ(textToLong("-2147483648"), INT32_MIN);
}

TEST(NumberTextTest, TextToReal) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"   12.50", 12.5}, {"-3", -3},  {"+.5", 0.5}, {"5.", 5},    {"1.5E3", 1500}, {"2e-2", 0.02},
      {"12.5a", 0},      {"12.5 ", 0}, {"", 0},      {"  ", 0},    {".", 0},        {"-", 0},
      {"1e", 0},         {"1,5", 0},   {"*********", 0}, {"1e999", 0}, {"inf", 0},  {"nan", 0},
      {"0x10", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(textToReal(c.text), c.value) << '"' << c.text << '"';
}

// A locale with a decimal comma (as a terminal program may set) changes nothing.
TEST(NumberTextTest, IndependentOfTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
  EXPECT_EQ(realToText(1.5, 4, 1), " 1.5");
  EXPECT_DOUBLE_EQ(textToReal("1.5"), 1.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// realToText and textToReal agree: what is written reads back as the value rounded.
TEST(NumberTextTest, WrittenNumbersReadBack) {
  for (double v : {0.1, 1.0 / 3, 12345.678, -0.5, 1e10, 123456789.123}) {
    for (int decimals : {0, 2, 4}) {
      std::string text = realToText(v, 20, decimals);
      EXPECT_NEAR(textToReal(text), v, 0.5 * std::pow(10.0, -decimals) + 1e-9) << text;
    }
  }
}

}  // namespace
