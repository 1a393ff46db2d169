#include "host/base/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

double RoundDown125(double value) {
  if (!(value > 0) || !std::isfinite(value)) return 1;
  double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= value * (1 + 1e-9)) return step * power;
  }
  return power;
}

namespace {

// A product of two 64-bit numbers, 128 bits wide.
struct Wide {
  uint64_t hi, lo;
};

Wide Multiply(uint64_t a, uint64_t b) {
  uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return Wide{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// Bit n (0 <= n < 128), and whether any bit below n is set.
bool BitSet(const Wide& w, int n) { return ((n < 64 ? w.lo >> n : w.hi >> (n - 64)) & 1) != 0; }
bool AnyBelow(const Wide& w, int n) {
  if (n == 0) return false;
  if (n <= 64) return (n == 64 ? w.lo : w.lo & ((uint64_t(1) << n) - 1)) != 0;
  return w.lo != 0 || (w.hi & ((uint64_t(1) << (n - 64)) - 1)) != 0;
}
// w >> n, for 0 < n < 128, where the result fits 64 bits.
uint64_t Shifted(const Wide& w, int n) {
  if (n < 64) return (w.hi << (64 - n)) | (w.lo >> n);
  return w.hi >> (n - 64);
}

// Exactly eight digits of `value` (< 10^8), two at a time.
char* EightDigits(uint32_t value, char* out) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (int i = 6; i >= 0; i -= 2, value /= 100) std::memcpy(out + i, kPairs + 2 * (value % 100), 2);
  return out + 8;
}

// 2^81 / 10^8, rounded up. For any value below 2^54, the top bits of its
// product with this, from bit 81, are value / 10^8: the rounding adds less
// than 10^8 / 2^81 a unit of value, less than 1 / 10^8 in all.
constexpr uint64_t kTenToEightReciprocal = 24178516392292584u;

// The digits of `value` (< 2^54), most significant first, at least `width`
// (1, 6 or 16) of them.
char* Digits(uint64_t value, int width, char* out) {
  if (width == 16 || value >= 100000000u) {
    uint32_t high = static_cast<uint32_t>(Shifted(Multiply(value, kTenToEightReciprocal), 81));
    uint32_t low = static_cast<uint32_t>(value) - high * 100000000u;  // modulo 2^32, exact
    out = width == 16 ? EightDigits(high, out) : Digits(high, 1, out);
    return EightDigits(low, out);
  }
  char digits[8];
  int n = 0;
  for (uint32_t rest = static_cast<uint32_t>(value); rest > 0; rest /= 10) {
    digits[n++] = static_cast<char>('0' + rest % 10);
  }
  while (n < width) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

char* FixedText(double value, int digits, char* out) {
  static const uint64_t kPowers[17] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull};
  if (digits < 0 || digits > 16) return nullptr;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
  if (biased == 0x7FF) return nullptr;  // infinite or no number
  int exponent = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) mantissa |= uint64_t(1) << 52;
  if (exponent > 0) return nullptr;  // 2^53 or more
  // value = whole + fraction / 2^shift.
  int shift = -exponent;
  uint64_t whole = shift >= 64 ? 0 : mantissa >> shift;
  uint64_t fraction = shift >= 64 ? mantissa : mantissa & ((uint64_t(1) << shift) - 1);
  uint64_t places = 0;  // the fraction in units of 10^-digits
  if (shift > 0 && fraction != 0 && shift < 128) {
    Wide scaled = Multiply(fraction, kPowers[digits]);
    places = Shifted(scaled, shift);
    // Half to even, on the exact remainder.
    if (BitSet(scaled, shift - 1) && (AnyBelow(scaled, shift - 1) || (places & 1))) ++places;
    if (places == kPowers[digits]) places = 0, ++whole;
  }
  if (bits >> 63) *out++ = '-';
  out = Digits(whole, 1, out);
  if (digits == 0) return out;
  *out++ = '.';
  return Digits(places, digits, out);
}
