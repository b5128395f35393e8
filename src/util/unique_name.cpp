// Unique 8-character file base names from the system date and time.
//
// The name is a letter for (100 month + 10000 + day) mod 26, then the rest of that value in base 36
// (2 digits), then (hour + 10) * 1000000 + minute * 10000 + second * 100 + hundredths in base 36
// (5 digits), each number least significant digit first. Two calls never answer the same name in a
// row: the second waits for the clock to move on.
#include "platform/clock.h"
#include "util/text.h"

namespace dbf {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string gLastUniqueName(8, ' ');

void appendBase36(std::string& out, uint32_t value) {
  do {
    out.push_back(kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
}

std::string nameFromClock() {
  platform::DateTime t = platform::now();
  uint32_t a = static_cast<uint32_t>(100 * t.month + 10000 + t.day);
  uint32_t b = static_cast<uint32_t>((t.hour + 10) * 1000000 + t.minute * 10000 + t.second * 100 + t.hundredths);
  std::string name;
  name.push_back(static_cast<char>('A' + a % 26));
  appendBase36(name, a / 26);
  appendBase36(name, b);
  return name;
}

}  // namespace

std::string uniqueName() {
  std::string name;
  do {
    name = nameFromClock();
  } while (name == gLastUniqueName);
  gLastUniqueName = name;
  return name;
}

}  // namespace dbf
