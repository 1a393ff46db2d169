// Plain numbers, the word reader's common case: a number written as
// digits, with or without a minus before it and a fraction after a point,
// with the table of fraction sums that reads the fraction. The readers are
// here, in a header, so that the engine's word loop has them inline.
// ReadInt and ReadRealWord try these first and read everything else
// themselves, so both ways give the same results.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "import/word_reader.h"
#include "records/settings.h"

namespace word_reader_internal {

// The fraction steps 0.1, f32(0.1 / 10), f32(that / 10), ... as the reader
// forms them one after the other, worked out once: the step after the last
// one kept is formed as it goes.
constexpr int kKeptSteps = 16;

struct FractionSteps {
  float step[kKeptSteps];
};

// An f32 as its bits: the fraction in the low 23, the biased exponent
// above it.
constexpr int kFractionBits = std::numeric_limits<float>::digits - 1;
constexpr int kExponentBias = std::numeric_limits<float>::max_exponent - 1;
constexpr uint32_t kExponentMask = 0xFFu << kFractionBits;
static_assert(kFractionBits == 23 && kExponentBias == 127, "IEEE binary32");
static_assert(kExponentMask == 0x7F800000u, "the exponent's bits");

// The sums of the fraction digits without the rounding at every digit. For
// a value v in the binade [2^e, 2^(e+1)), where f32 values lie u = 2^(e-23)
// apart, adding d * step i and rounding gives v + add[e][i][d] exactly,
// whatever v is, as long as the sum stays below 2^(e+1): v is a whole
// number of u, so the rounding of the sum is v plus the rounding of what
// was added. Where that rounding is a tie (which goes to the even
// neighbour, so depends on v) or the step can leave the binade, the entry
// is NaN and the digits are summed one by one. Sums of the entries are
// exact in double.
constexpr int kLowestBinade = -24;
constexpr int kHighestBinade = 23;
constexpr int kBinades = kHighestBinade - kLowestBinade + 1;
constexpr int kTableDigits = 8;
static_assert(kTableDigits < kKeptSteps, "the step after the table is kept");

struct FractionTable {
  double add[kBinades][kTableDigits][10];
  float fromZero[kTableDigits][10];  // the sum when the value is still 0
};

extern const FractionSteps kFractionSteps;
extern const FractionTable kFractionTable;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The divisor of numbers written without a decimal point, as an f32, read
// at every number. A stored 0 would divide by zero: it divides by 1 instead.
inline float Divisor() {
  int32_t divisor = importOptions.divisor;
  return divisor == 0 ? 1.0f : static_cast<float>(divisor);
}

// Digits at the cursor, accumulated in 32 bits with wrap-around.
inline int32_t ReadDigits(const char*& cursor) {
  const char* at = cursor;
  uint32_t value = 0;
  while (IsDigit(*at)) {
    value = value * 10u + static_cast<uint32_t>(*at - '0');
    ++at;
  }
  cursor = at;
  return static_cast<int32_t>(value);
}

// The binade of a positive normal f32: its e, and its lower end 2^e.
inline int BinadeOf(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return static_cast<int>(bits >> kFractionBits) - kExponentBias;
}

inline float BinadeFloor(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  bits &= kExponentMask;
  float floor;
  memcpy(&floor, &bits, sizeof floor);
  return floor;
}

// 2^e, exactly: every power of two of the binades is a normal f32.
constexpr float PowerOfTwo(int e) {
  float v = 1.0f;
  for (; e > 0; --e) v *= 2.0f;
  for (; e < 0; ++e) v *= 0.5f;
  return v;
}

// The values the table serves: from its lowest binade up to the end of its
// highest.
constexpr float kTableLow = PowerOfTwo(kLowestBinade);
constexpr float kTableHigh = PowerOfTwo(kHighestBinade + 1);
static_assert(kTableLow == 0x1p-24f && kTableHigh == 0x1p24f, "2^-24 to 2^24");

// The fraction digits from step `index` on, at `at`, added to `value` by
// the table. True, with the value and the cursor past the digits, when the
// table gives the sum of every one of them up to its last step; false,
// with nothing changed, when they must be summed one by one.
inline bool SumByTable(const char*& at, int& index, float& value) {
  float v = value;
  const char* run = at;
  int i = index;
  // While the value is 0 (the integer was 0, and then zero digits) the
  // next digit alone gives it.
  for (; v == 0.0f && i < kTableDigits && IsDigit(*run); ++i, ++run) {
    v = kFractionTable.fromZero[i][*run - '0'];
  }
  if (i < kTableDigits && IsDigit(*run)) {
    if (!(v >= kTableLow && v < kTableHigh)) return false;
    const double(*adds)[10] = kFractionTable.add[BinadeOf(v) - kLowestBinade];
    double sum = v;
    for (; i < kTableDigits && IsDigit(*run); ++i, ++run) sum += adds[i][*run - '0'];
    // Below the binade's end, and not NaN.
    if (!(sum < 2.0 * BinadeFloor(v))) return false;
    v = static_cast<float>(sum);
  }
  value = v;
  at = run;
  index = i;
  return true;
}

// ReadInt for digits at the cursor: true with all that ReadInt gives, or
// false with nothing read when the number is written otherwise.
inline bool ReadPlainInt(const char*& cursor, int32_t& out) {
  if (!IsDigit(*cursor)) return false;
  out = ReadDigits(cursor);
  return true;
}

// ReadRealWord for a number written as [-]digits[.digits]: true with all
// that ReadRealWord gives, or false with nothing read when the number is
// written otherwise or its fraction must be summed digit by digit.
inline bool ReadPlainReal(const char*& cursor, float& out, WordNumber& own) {
  const char* at = cursor;
  bool negative = *at == '-';
  if (negative) ++at;
  if (!IsDigit(*at)) return false;
  int32_t integer = ReadDigits(at);
  float value = static_cast<float>(integer);
  bool point = *at == '.';
  if (point) {
    ++at;
    int index = 0;
    if (IsDigit(*at) && !SumByTable(at, index, value)) return false;
    if (IsDigit(*at)) return false;
  } else {
    value = static_cast<float>(static_cast<double>(value) / Divisor());
  }
  out = negative ? -value : value;
  own.known = !point;
  own.value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(integer))
                       : integer;
  cursor = at;
  return true;
}

}  // namespace word_reader_internal

// The engine's way to the readers: the common case inline, the rest
// through ReadInt and ReadRealWord.
inline bool ReadIntQuick(const char*& cursor, int32_t& out) {
  return word_reader_internal::ReadPlainInt(cursor, out) || ReadInt(cursor, out);
}

inline bool ReadRealQuick(const char*& cursor, float& out, WordNumber& own) {
  return word_reader_internal::ReadPlainReal(cursor, out, own) ||
         ReadRealWord(cursor, out, own);
}
