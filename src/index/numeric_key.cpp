// Numeric key codec.
//
// Encoding works on an unsigned 252-bit accumulator (held in four 64-bit words) whose value is read as
// the binary fraction 0.<accumulator> times 2^binaryExponent. Digits enter by multiply-by-ten-and-add
// while the top nibble (bits 248..251) is clear; the first digit that no longer fits rounds the
// accumulator once, later ones only scale. The decimal exponent is then worked off one power of ten at a
// time: dividing (after shifting the value up by whole nibbles until the top nibble is set, the remainder
// of the lowest bit dropped) or multiplying (after shifting one nibble down, rounding on the nibble
// shifted out). The steps are the nibble steps of the classic algorithm, so results match it bit for bit;
// the words only make each step a few machine operations instead of 63.
//
// A scaling loop stops early once the value is certainly above the largest double (infinity) or below
// half the smallest subnormal (zero), so even an exponent of many digits costs a bounded number of steps.
//
// The listing text is computed exactly: the 40-bit significand times a power of two becomes a decimal
// integer (a small base-10^9 big number), which is rounded to 11 significant digits.
#include "index/numeric_key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace dbf {

namespace {

// An exponent written after "E" saturates here: any value this far out is an infinity or a zero anyway.
constexpr int kExponentCap = 100000;
// Scaling stops once the binary exponent leaves this range (the value is then beyond every double).
constexpr int kBinaryExponentLimit = 1200;

class Accumulator {
 public:
  bool isZero() const { return (w_[0] | w_[1] | w_[2] | w_[3]) == 0; }
  // True while the value is below 2^248: the top nibble of the 252 bits is clear, a digit still fits.
  bool topNibbleClear() const { return (w_[3] >> 56) == 0; }

  void multiplyAdd(unsigned factor, unsigned addend) {
    unsigned __int128 carry = addend;
    for (auto& word : w_) {
      unsigned __int128 p = static_cast<unsigned __int128>(word) * factor + carry;
      word = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
  }

  void addOne() {
    for (auto& word : w_) {
      if (++word != 0) break;
    }
  }

  // Divides by ten from the top; the remainder of the lowest digit is dropped.
  void divideByTen() {
    uint64_t rest = 0;
    for (int i = 3; i >= 0; --i) {
      uint64_t high = (rest << 32) | (w_[i] >> 32);
      uint64_t qHigh = high / 10;
      rest = high % 10;
      uint64_t low = (rest << 32) | (w_[i] & 0xFFFFFFFFu);
      uint64_t qLow = low / 10;
      rest = low % 10;
      w_[i] = (qHigh << 32) | qLow;
    }
  }

  // Shifts one nibble down and answers the nibble shifted out.
  unsigned shiftNibbleDown() {
    unsigned out = static_cast<unsigned>(w_[0] & 0xF);
    for (int i = 0; i < 3; ++i) w_[i] = (w_[i] >> 4) | (w_[i + 1] << 60);
    w_[3] >>= 4;
    return out;
  }

  void shiftUp(int bits) {
    while (bits >= 64) {
      w_[3] = w_[2];
      w_[2] = w_[1];
      w_[1] = w_[0];
      w_[0] = 0;
      bits -= 64;
    }
    if (bits == 0) return;
    for (int i = 3; i > 0; --i) w_[i] = (w_[i] << bits) | (w_[i - 1] >> (64 - bits));
    w_[0] <<= bits;
  }

  // Index of the highest set bit (the value must not be zero).
  int highestBit() const {
    for (int i = 3; i >= 0; --i) {
      if (w_[i] != 0) return i * 64 + 63 - std::countl_zero(w_[i]);
    }
    return -1;
  }

  // Whole nibbles of zeros above the value within the 252 bits.
  int clearTopNibbles() const { return (251 - highestBit()) / 4; }

  // The 64 bits of the value starting at bit `shift` (shift may exceed the width: zeros).
  uint64_t bitsFrom(int shift) const {
    if (shift >= 256) return 0;
    int word = shift / 64;
    int offset = shift % 64;
    uint64_t low = w_[word] >> offset;
    if (offset != 0 && word + 1 < 4) low |= w_[word + 1] << (64 - offset);
    return low;
  }

  bool bit(int index) const {
    if (index < 0 || index >= 256) return false;
    return (w_[index / 64] >> (index % 64)) & 1;
  }

 private:
  std::array<uint64_t, 4> w_{};  // least significant word first
};

void storeBits(uint64_t bits, uint8_t key[kNumericKeyBytes]) {
  for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint64_t loadBits(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | key[i];
  return bits;
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kInfinityBits = uint64_t{0x7FF} << 52;
constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;

// The double nearest to acc * 2^(binaryExponent - 252), halfway cases away from zero (on the bit right
// after the kept ones, as the classic rounding does).
uint64_t roundToDouble(Accumulator acc, int binaryExponent) {
  int high = acc.highestBit();
  if (high < 251) {
    acc.shiftUp(251 - high);
    binaryExponent -= 251 - high;
    high = 251;
  }
  int biased = high + binaryExponent - 252 + 1023;
  if (biased >= 1) {
    if (biased >= 2047) return kInfinityBits;
    uint64_t bits = (static_cast<uint64_t>(biased) << 52) | (acc.bitsFrom(high - 52) & kFractionMask);
    bits += acc.bit(high - 53) ? 1 : 0;  // a carry out of the fraction raises the exponent
    return bits >= kInfinityBits ? kInfinityBits : bits;
  }
  // Subnormal: the value in units of 2^-1074.
  int shift = 252 - binaryExponent - 1074;
  if (shift > 256) return 0;
  uint64_t bits = acc.bitsFrom(shift);
  bits += acc.bit(shift - 1) ? 1 : 0;  // may carry into the smallest normal exponent
  return bits;
}

}  // namespace

int encodeNumber(std::string_view text, uint8_t key[kNumericKeyBytes]) {
  Accumulator acc;
  int errorPosition = 0;
  int fractionDigits = 0;
  int exponent = 0;
  bool mantissaPositive = true;
  bool exponentPositive = true;
  bool seenPoint = false;
  bool inExponent = false;
  bool roundPending = true;

  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' || c == '-') {
      bool positive = c == '+';
      if (inExponent)
        exponentPositive = positive;
      else
        mantissaPositive = positive;
    } else if (c == '.') {
      seenPoint = true;
    } else if (c == 'E' || c == 'e') {
      inExponent = true;
      seenPoint = false;
    } else if (c >= '0' && c <= '9') {
      unsigned digit = static_cast<unsigned>(c - '0');
      if (inExponent) {
        exponent = std::min(exponent * 10 + static_cast<int>(digit), kExponentCap);
        if (seenPoint) ++fractionDigits;
      } else if (acc.topNibbleClear()) {
        acc.multiplyAdd(10, digit);
        if (seenPoint) ++fractionDigits;
      } else {
        if (roundPending) {
          roundPending = false;
          if (digit >= 5) acc.addOne();
        }
        if (!seenPoint) --fractionDigits;
      }
    } else {
      errorPosition = static_cast<int>(i + 1);
    }
  }

  int decimalExponent = (exponentPositive ? exponent : -exponent) - fractionDigits;
  uint64_t sign = mantissaPositive ? 0 : kSignBit;
  if (acc.isZero()) {
    storeBits(sign, key);
    return errorPosition;
  }

  int binaryExponent = 252;
  while (decimalExponent < 0) {
    if (acc.topNibbleClear()) {
      int nibbles = acc.clearTopNibbles();
      acc.shiftUp(4 * nibbles);
      binaryExponent -= 4 * nibbles;
    }
    acc.divideByTen();
    ++decimalExponent;
    if (binaryExponent < -kBinaryExponentLimit) {  // below every subnormal
      storeBits(sign, key);
      return errorPosition;
    }
  }
  while (decimalExponent > 0) {
    if (!acc.topNibbleClear()) {
      unsigned out = acc.shiftNibbleDown();
      binaryExponent += 4;
      if (out > 7) acc.addOne();
    }
    acc.multiplyAdd(10, 0);
    --decimalExponent;
    if (binaryExponent > kBinaryExponentLimit) {  // above the largest double
      storeBits(sign | kInfinityBits, key);
      return errorPosition;
    }
  }

  storeBits(sign | roundToDouble(acc, binaryExponent), key);
  return errorPosition;
}

int compareNumbers(const uint8_t* a, const uint8_t* b) {
  bool aNegative = (a[7] & 0x80) != 0;
  bool bNegative = (b[7] & 0x80) != 0;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  int result = 0;
  for (int i = 7; i >= 0; --i) {
    if (a[i] != b[i]) {
      result = a[i] < b[i] ? -1 : 1;
      break;
    }
  }
  return aNegative ? -result : result;
}

namespace {

// A non-negative integer in base 10^9, least significant limb first.
class Decimal {
 public:
  explicit Decimal(uint64_t value) {
    do {
      limbs_.push_back(static_cast<uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (auto& limb : limbs_) {
      uint64_t p = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(p % kBase);
      carry = p / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  void multiplyByPower(uint32_t base, int power) {
    // base^k stays below 2^32 for k up to 13 (base 5) or 31 (base 2).
    int step = base == 2 ? 31 : 13;
    while (power > 0) {
      int k = std::min(power, step);
      uint32_t factor = 1;
      for (int i = 0; i < k; ++i) factor *= base;
      multiply(factor);
      power -= k;
    }
  }

  std::string digits() const {
    std::string text = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr uint64_t kBase = 1000000000;
  std::vector<uint32_t> limbs_;
};

std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string numberText(const uint8_t* key) {
  uint64_t bits = loadBits(key);
  bool negative = (bits & kSignBit) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & kFractionMask;
  if (biased == 0) return " 0.0000000000E+00";
  if (biased == 0x7FF) {
    if (fraction != 0) return rightAligned("NaN", 17);
    return rightAligned(negative ? "-Inf" : "Inf", 17);
  }

  // The value as significand * 2^power with a 40-bit significand (39 fraction bits, cut).
  uint64_t significand = (uint64_t{1} << 39) | (fraction >> 13);
  int power = biased - 1023 - 39;
  Decimal number(significand);
  int scale = 0;  // the value is number * 10^-scale
  if (power >= 0) {
    number.multiplyByPower(2, power);
  } else {
    number.multiplyByPower(5, -power);
    scale = -power;
  }
  std::string digits = number.digits();
  int decimalExponent = static_cast<int>(digits.size()) - 1 - scale;

  // Eleven significant digits, the twelfth rounding half away from zero.
  std::string kept = digits.substr(0, std::min<size_t>(11, digits.size()));
  kept.resize(11, '0');
  if (digits.size() > 11 && digits[11] >= '5') {
    int i = 10;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++decimalExponent;
    }
  }

  std::string text(1, negative ? '-' : ' ');
  text += kept[0];
  text += '.';
  text += kept.substr(1);
  text += 'E';
  text += decimalExponent < 0 ? '-' : '+';
  std::string exponentDigits = std::to_string(decimalExponent < 0 ? -decimalExponent : decimalExponent);
  if (exponentDigits.size() < 2) exponentDigits.insert(exponentDigits.begin(), '0');
  text += exponentDigits;
  return text;
}

}  // namespace dbf
