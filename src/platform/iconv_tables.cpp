// Each byte (or pair) is converted on its own from a fresh conversion state, with the state flushed
// afterwards: some converters (CP1255, CP1258) hold a base letter back to combine it with a following
// accent, and a lone byte must still come out. A conversion that gives anything but exactly one
// character counts as undefined.
#include "platform/iconv_tables.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// UTF-32 in the machine's byte order, so a character is read back with one copy.
constexpr const char* kUnicode =
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    "UTF-32LE";
#else
    "UTF-32BE";
#endif

class Converter {
 public:
  explicit Converter(const char* from) : cd_(::iconv_open(kUnicode, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  enum Outcome { kCharacter, kIncomplete, kInvalid };

  // Converts `count` bytes (1 or 2) from a fresh state; on kCharacter `ch` holds the one character.
  Outcome convert(const uint8_t* bytes, size_t count, char32_t& ch) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char input[2];
    std::memcpy(input, bytes, count);
    char32_t output[4];
    char* in = input;
    size_t inLeft = count;
    char* out = reinterpret_cast<char*>(output);
    size_t outLeft = sizeof output;
    size_t result = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
    if (result == static_cast<size_t>(-1)) {
      int err = errno;
      if (err == EINVAL) return kIncomplete;
      if (err != E2BIG) return kInvalid;
    }
    if (inLeft != 0) return kInvalid;
    ::iconv(cd_, nullptr, nullptr, &out, &outLeft);  // what the converter held back
    size_t produced = (sizeof output - outLeft) / sizeof(char32_t);
    if (produced != 1) return kInvalid;
    ch = output[0];
    return kCharacter;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool iconvHasConverter(const char* iconvName) { return Converter(iconvName).ok(); }

std::optional<std::array<char32_t, 256>> singleByteTable(const char* iconvName) {
  Converter converter(iconvName);
  if (!converter.ok()) return std::nullopt;
  std::array<char32_t, 256> table;
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    char32_t ch = 0;
    table[b] = converter.convert(&byte, 1, ch) == Converter::kCharacter ? ch : kNoCharacter;
  }
  return table;
}

std::optional<DoubleByteTable> doubleByteTable(const char* iconvName) {
  Converter converter(iconvName);
  if (!converter.ok()) return std::nullopt;
  DoubleByteTable table;
  table.pairs.assign(256 * 256, kNoCharacter);
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    char32_t ch = 0;
    Converter::Outcome outcome = converter.convert(&byte, 1, ch);
    table.single[b] = outcome == Converter::kCharacter ? ch : kNoCharacter;
    table.lead[b] = outcome == Converter::kIncomplete;
    if (!table.lead[b]) continue;
    for (int t = 0; t < 256; ++t) {
      uint8_t pair[2] = {byte, static_cast<uint8_t>(t)};
      if (converter.convert(pair, 2, ch) == Converter::kCharacter) table.pairs[b * 256 + t] = ch;
    }
  }
  return table;
}

}  // namespace platform
