// FoxPro's binary field values: what is stored reads as the independent reader gives it, what a user
// types is stored so that it reads back the same, text that is no value changes nothing, and the null
// bits follow the fields' order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dbf/field_value.h"

namespace {

using dbf::FieldDescriptor;

// The default offset is 1 because byte 0 of a record holds the deletion mark. Null bits are not
// set up here; a test that needs them fills in those members itself.
FieldDescriptor field(char type, uint8_t length, uint16_t offset = 1) {
  FieldDescriptor f;
  f.type = type;
  f.length = length;
  f.offset = offset;
  f.visualFoxPro = true;
  return f;
}

// Puts a blank deletion mark in front of the given bytes, so the first of them lands at offset 1,
// where field() expects it.
std::vector<uint8_t> record(std::initializer_list<uint8_t> fieldBytes) {
  std::vector<uint8_t> r(1 + fieldBytes.size(), ' ');
  std::copy(fieldBytes.begin(), fieldBytes.end(), r.begin() + 1);
  return r;
}

TEST(FieldValue, StoredBytesReadAsTheReaderGivesThem) {
  struct Case {
    char type;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // Numbers are stored lowest byte first. Y counts ten-thousandths: 123456 reads 12.3456, and
  // 10000 reads 1 because trailing zeros are dropped, whereas B and O keep ".0" on whole numbers.
  // T holds a day number in its first four bytes and milliseconds in the last four.
  const Case cases[] = {
      {'I', {0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
      {'I', {0x00, 0x00, 0x00, 0x80}, "-2147483648"},
      {'+', {0x2A, 0, 0, 0}, "42"},
      {'Y', {0x40, 0xE2, 0x01, 0, 0, 0, 0, 0}, "12.3456"},               // 123456
      {'Y', {0x78, 0xEC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-0.5"},  // -5000
      {'Y', {0x10, 0x27, 0, 0, 0, 0, 0, 0}, "1"},                       // 10000
      {'Y', {0, 0, 0, 0, 0, 0, 0, 0x80}, "-922337203685477.5808"},
      {'B', {0, 0, 0, 0, 0, 0, 0x0A, 0x40}, "3.25"},
      {'B', {0, 0, 0, 0, 0, 0, 0, 0}, "0.0"},
      {'O', {0x00, 0x00, 0x00, 0x20, 0x5F, 0xA0, 0x02, 0xC2}, "-10000000000.0"},
      {'B', {0x48, 0xAF, 0xBC, 0x9A, 0xF2, 0xD7, 0x7A, 0x3E}, "1e-07"},
      {'B', {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, "inf"},
      {'T', {0x8C, 0x3D, 0x25, 0, 0, 0, 0, 0}, "1970-01-01T00:00:00"},            // day 2440588
      {'T', {0x8C, 0x3D, 0x25, 0, 0xFA, 0, 0, 0}, "1970-01-01T00:00:00.250"},     // 250 ms
      {'T', {0x8C, 0x3D, 0x25, 0, 0x00, 0x5C, 0x26, 0x05}, "1970-01-02T00:00:00"}, // 86400000 ms roll over
      {'@', {0, 0, 0, 0, 5, 0, 0, 0}, ""},                                          // day 0: empty
      {'0', {0x05, 0x80}, "0580"},
      {'I', {1, 2}, "0102"},  // a length the type cannot hold: its bytes, never past the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.text);
    FieldDescriptor f = field(c.type, static_cast<uint8_t>(c.bytes.size()));
    std::vector<uint8_t> r(1 + c.bytes.size(), ' ');
    std::copy(c.bytes.begin(), c.bytes.end(), r.begin() + 1);
    EXPECT_EQ(dbf::typedValueText(f, r.data()), c.text);
  }
}

TEST(FieldValue, TypedTextIsStoredAndReadsBack) {
  struct Case {
    char type;
    const char* typed;
    const char* reads;  // null: refused, nothing changes
  };
  const Case cases[] = {
      {'I', " 123 ", "123"},        {'I', "-2147483648", "-2147483648"}, {'I', "2147483648", nullptr},
      {'I', "12a", nullptr},        {'I', "", "0"},                      {'I', "+7", "7"},
      {'Y', "12.3456", "12.3456"},  {'Y', "-0.5", "-0.5"},               {'Y', "1.23456", nullptr},
      {'Y', ".25", "0.25"},         {'Y', "-", nullptr},                 {'Y', "1e5", nullptr},
      {'B', "3.25", "3.25"},        {'B', "-1e10", "-10000000000.0"},    {'B', "nan", nullptr},
      {'B', "0.1", "0.1"},          {'O', "x", nullptr},
      {'T', "2021-03-04 05:06:07", "2021-03-04T05:06:07"},               {'T', "2021-03-04T05:06", "2021-03-04T05:06:00"},
      {'T', "1999-12-31", "1999-12-31T00:00:00"},                        {'T', "", ""},
      {'T', "2021-02-30", nullptr}, {'T', "2021-03-04 25:00", nullptr},  {'T', "21-3-4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " \"" + c.typed + "\"");
    FieldDescriptor f = field(c.type, c.type == 'I' ? 4 : 8);
    // The filler 0xAB makes even a partial write show up when refused text is compared with the
    // copy taken before.
    std::vector<uint8_t> r(1 + f.length, 0xAB);
    const std::vector<uint8_t> before = r;
    const bool stored = dbf::storeTypedValue(f, r.data(), c.typed);
    EXPECT_EQ(stored, c.reads != nullptr);
    if (c.reads) EXPECT_EQ(dbf::typedValueText(f, r.data()), c.reads);
    else EXPECT_EQ(r, before);
  }
}

// Null bits: a field whose bit is set reads ".NULL." whatever its bytes; storing a value clears the bit
// alone, leaving the other fields' bits.
TEST(FieldValue, ANullBitReadsNullAndATypedValueClearsIt) {
  // The record is laid out as qty in bytes 1 to 4, name in 5 to 7 and the null flags in byte 8.
  // Here qty owns bit 1 and name bit 0, so a mix-up of the two masks fails the test.
  FieldDescriptor qty = field('I', 4, 1);
  FieldDescriptor name = field('C', 3, 5);
  qty.nullBit = 1;
  name.nullBit = 0;
  for (FieldDescriptor* f : {&qty, &name}) {
    f->nullFlagsOffset = 8;
    f->nullFlagsLength = 1;
  }
  // Both bits are set although both fields hold usable bytes, 7 and "abc"; the bit wins over the
  // bytes.
  std::vector<uint8_t> r = record({7, 0, 0, 0, 'a', 'b', 'c', 0b11});
  EXPECT_TRUE(dbf::isNullValue(name, r.data()));
  EXPECT_EQ(dbf::typedValueText(qty, r.data()), ".NULL.");
  ASSERT_TRUE(dbf::storeTypedValue(qty, r.data(), "9"));
  // Clearing bit 1 turns 0b11 into 0b01: qty has its new value, and name is still null with its
  // bytes untouched.
  EXPECT_EQ(r, record({9, 0, 0, 0, 'a', 'b', 'c', 0b01}));
  EXPECT_EQ(dbf::typedValueText(qty, r.data()), "9");
  dbf::setNullValue(name, r.data(), false);
  // The flags are the last byte; with name's bit cleared too, none is left.
  EXPECT_EQ(r.back(), 0);
}

TEST(FieldValue, MemoBlockNumbersBinaryInFourBytesElseDigits) {
  // The explicit length is needed because the bytes contain zeros, which would end a plain literal
  // early. Lowest byte first, 8 + 1 * 256 gives 264.
  EXPECT_EQ(dbf::memoBlockNumber(std::string("\x08\x01\x00\x00", 4)), 264);
  EXPECT_EQ(dbf::memoBlockNumber(std::string("\xFF\xFF\xFF\xFF", 4)), 0);  // past any file: none
  EXPECT_EQ(dbf::memoBlockNumber("        12"), 12);
  // Digits broken up by other characters give 0, the same answer as for no memo, rather than the
  // part that could be read.
  EXPECT_EQ(dbf::memoBlockNumber("      1x 2"), 0);
  EXPECT_EQ(dbf::memoBlockNumber("99999999999"), 0);
  EXPECT_EQ(dbf::memoBlockBytes(264, 4), std::string("\x08\x01\x00\x00", 4));
  EXPECT_EQ(dbf::memoBlockBytes(12, 10), "        12");
  // Block 0 is written as blanks in a digit field, not as a "0".
  EXPECT_EQ(dbf::memoBlockBytes(0, 10), "          ");
}

}  // namespace
