// The fast paths of float_text.h. Both find the decimal digits as one
// integer N of at most nine digits and a count of decimals d, so that the
// text is N with a point d digits from its end, and leave to the library
// any value whose digits they can't prove right by exact arithmetic: a
// tie, a value the library writes in the scientific form, zero, and what
// is not finite.
#include "host/base/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 10^0 to 10^12: exact as doubles.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,
                                   1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
constexpr int kMostDecimals = 12;
constexpr int kUsualDecimals = 3;
// The scaled values are taken whole by a signed 32-bit conversion, one
// instruction where an unsigned one is a call.
constexpr double kBelowInt32 = 2147483647.0;

// 2^power, for powers a double holds as a normal number.
double PowerOfTwo(int power) {
  uint64_t bits = static_cast<uint64_t>(power + 1023) << 52;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `n` with a point `decimals` digits from its end ("0.05" for 5 and
// 2); a point only where there are decimals.
char* PutFixed(char* at, uint32_t n, int decimals) {
  char digits[kFloatTextRoom];
  char* first = digits + sizeof digits;
  for (; n >= 100; n /= 100) std::memcpy(first -= 2, kDigitPairs + 2 * (n % 100), 2);
  if (n >= 10) {
    std::memcpy(first -= 2, kDigitPairs + 2 * n, 2);
  } else {
    *--first = static_cast<char>('0' + n);
  }
  int count = static_cast<int>(digits + sizeof digits - first);
  for (; count <= decimals; ++count) *--first = '0';  // a zero before the point
  int whole = count - decimals;
  std::memcpy(at, first, whole);
  at += whole;
  if (decimals > 0) {
    *at++ = '.';
    std::memcpy(at, first + whole, decimals);
    at += decimals;
  }
  return at;
}

// The fewest decimals d for which a multiple of 10^-d reads back as the
// float, and that multiple times 10^d (the nearer of two such, as the
// library picks); false to leave it to the library. |value| is below 2^24
// and at least 0.01, where the library writes the fixed form, and d at
// most 12, where |value| times 10^d is exact (24 bits of the float and at
// most 28 of 5^d), and so is every difference below.
//
// The search starts at three decimals, a program's usual, or fewer where
// the float's gaps are wider: where the floats that read back as this one
// span less than 10^-d, at most one multiple of 10^-d is among them, and
// one of fewer decimals is that one with zeros at its end.
bool ShortestDigits(float value, uint32_t* n, int* decimals) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int exponent = static_cast<int>(bits >> 23 & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFF;
  // Half the gap to each neighbour: below a power of two the gap is half.
  double halfAbove = PowerOfTwo(exponent - 127 - 24);
  double halfBelow = mantissa == 0 ? halfAbove / 2 : halfAbove;
  bool evenMantissa = (bits & 1) == 0;  // a text at the midpoint reads back as this float
  double magnitude = std::fabs(static_cast<double>(value));
  int first = kUsualDecimals;
  while (first > 0 && (halfAbove + halfBelow) * kPowersOfTen[first] >= 1) --first;
  bool single = (halfAbove + halfBelow) * kPowersOfTen[first] < 1;
  for (int d = first; d <= kMostDecimals; ++d) {
    double scaled = magnitude * kPowersOfTen[d];
    if (scaled >= kBelowInt32) return false;
    uint32_t below = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    double under = scaled - below, over = 1 - under;
    double limitBelow = halfBelow * kPowersOfTen[d], limitAbove = halfAbove * kPowersOfTen[d];
    bool belowReads = under < limitBelow || (under == limitBelow && evenMantissa);
    bool aboveReads = over < limitAbove || (over == limitAbove && evenMantissa);
    if (!belowReads && !aboveReads) continue;
    if (belowReads && aboveReads && under == over) return false;  // a tie
    bool takeAbove = aboveReads && (!belowReads || over < under);
    uint32_t nearest = takeAbove ? below + 1 : below;
    int places = d;
    if (d == first && single) {
      while (places > 0 && nearest % 10 == 0) {
        nearest /= 10;
        --places;
      }
    }
    // An integer of five digits or more may be shorter in the scientific
    // form.
    if (places == 0 && (nearest >= 10000 || nearest == 0)) return false;
    *n = nearest;
    *decimals = places;
    return true;
  }
  return false;
}

char* LibraryFloat(char* at, float value) {
  return std::to_chars(at, at + kFloatTextRoom, value).ptr;
}

char* LibrarySevenDigits(char* at, double value) {
  return std::to_chars(at, at + kFloatTextRoom, value, std::chars_format::general, 7).ptr;
}

// How far from a tie the scaled value must lie for its rounding to hold
// against the error of the one inexact division that made it (at most
// 10^7 times 2^-53, some 10^-9).
constexpr double kTieMargin = 1e-6;

}  // namespace

char* PutShortestFloat(char* at, float value) {
  float magnitude = std::fabs(value);
  uint32_t n;
  int decimals;
  if (!(magnitude >= 0.01f && magnitude < 16777216.0f) || !ShortestDigits(value, &n, &decimals)) {
    return LibraryFloat(at, value);
  }
  if (value < 0) *at++ = '-';
  return PutFixed(at, n, decimals);
}

char* PutSevenDigits(char* at, double value) {
  double magnitude = std::fabs(value);
  // %g writes the fixed form where the rounded value's exponent X is -4 to
  // 6; the fast path takes X from -4 to 6 only where no carry crosses 10^7.
  if (!(magnitude >= 1e-4 && magnitude < 9999999.0)) return LibrarySevenDigits(at, value);
  int x = 6;
  while (x > -4 && magnitude < kPowersOfTen[x + 4] * 1e-4) --x;
  // magnitude times 10^(6 - x), 10^6 <= that < 10^7 but for the rounding of
  // the comparison above.
  for (int tries = 0; tries < 2; ++tries) {
    int shift = 6 - x;
    double scaled = shift >= 0 ? magnitude * kPowersOfTen[shift] : magnitude / kPowersOfTen[-shift];
    uint32_t below = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    double fraction = scaled - below;
    if (std::fabs(fraction - 0.5) < kTieMargin) return LibrarySevenDigits(at, value);
    uint32_t n = fraction > 0.5 ? below + 1 : below;
    if (n < 1000000) {  // the exponent was one too high
      if (x == -4) return LibrarySevenDigits(at, value);
      --x;
      continue;
    }
    if (n >= 10000000) return LibrarySevenDigits(at, value);
    int decimals = shift;
    while (decimals > 0 && n % 10 == 0) {  // %g drops the zeros at the end
      n /= 10;
      --decimals;
    }
    if (value < 0) *at++ = '-';
    return PutFixed(at, n, decimals);
  }
  return LibrarySevenDigits(at, value);
}
