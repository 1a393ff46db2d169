#include "import/word_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "records/settings.h"
#include "shell/host.h"

namespace {

const char kExpectedNumber[] = "Error: Expected a number";

// The bit pattern 0x3DCCCCCD: 0.1 rounded to f32.
constexpr float kFirstFractionStep = 0.1f;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character that may start a number; any other one is warned about.
bool MayStartNumber(char c) {
  return IsDigit(c) || c == '.' || c == '-' || c == '+';
}

void WarnUnlessNumber(const char* cursor) {
  if (!MayStartNumber(*cursor)) WarnBox(kExpectedNumber);
}

// The divisor of numbers written without a decimal point, as an f32, read
// at every number. A stored 0 would divide by zero: it divides by 1 instead.
float Divisor() {
  int32_t divisor = importOptions.divisor;
  return divisor == 0 ? 1.0f : static_cast<float>(divisor);
}

// The fraction steps 0.1, f32(0.1 / 10), f32(that / 10), ... as the
// reader forms them one after the other, worked out once: the step after
// the last one kept here is formed as it goes.
constexpr int kKeptSteps = 16;

struct FractionSteps {
  float step[kKeptSteps];
};

FractionSteps MakeFractionSteps() {
  FractionSteps steps;
  float step = kFirstFractionStep;
  for (int i = 0; i < kKeptSteps; ++i) {
    steps.step[i] = step;
    step = static_cast<float>(step / 10.0);
  }
  return steps;
}

float NextStep(const FractionSteps& steps, int index, float step) {
  return index + 1 < kKeptSteps ? steps.step[index + 1]
                                : static_cast<float>(step / 10.0);
}

// One digit of the fraction added to the magnitude of `value`, in double
// and rounded back to f32.
float AddDigit(float value, int digit, float step) {
  double d = digit;
  if (value < 0.0f) return static_cast<float>(value - d * step);
  return static_cast<float>(value + d * step);
}

// The same sums without the rounding at every digit. For a value v in the
// binade [2^e, 2^(e+1)), where f32 values lie u = 2^(e-23) apart, adding
// d * step i and rounding gives v + add[e][i][d] exactly, whatever v is,
// as long as the sum stays below 2^(e+1): v is a whole number of u, so the
// rounding of the sum is v plus the rounding of what was added. Where the
// rounding is a tie (which goes to the even neighbour, so depends on v)
// or the step can leave the binade, the entry is NaN and the digits are
// summed one by one. Sums of these entries are exact in double.
constexpr int kLowestBinade = -24;
constexpr int kHighestBinade = 23;
constexpr int kBinades = kHighestBinade - kLowestBinade + 1;
constexpr int kTableDigits = 8;
static_assert(kTableDigits < kKeptSteps, "the step after the table is kept");

struct FractionTable {
  double add[kBinades][kTableDigits][10];
};

FractionTable MakeFractionTable(const FractionSteps& steps) {
  FractionTable table;
  for (int b = 0; b < kBinades; ++b) {
    double low = std::ldexp(1.0, kLowestBinade + b);      // v with v / u even
    double odd = low + std::ldexp(1.0, kLowestBinade + b - 23);  // v / u odd
    for (int i = 0; i < kTableDigits; ++i) {
      for (int d = 0; d < 10; ++d) {
        double added = d * static_cast<double>(steps.step[i]);
        double fromLow = static_cast<double>(static_cast<float>(low + added)) - low;
        double fromOdd = static_cast<double>(static_cast<float>(odd + added)) - odd;
        bool inside = odd + added < 2.0 * low;
        table.add[b][i][d] = inside && fromLow == fromOdd
                                 ? fromLow
                                 : std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
  return table;
}

// The lower end 2^e of the binade of a positive normal f32, and its e.
float BinadeFloor(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  bits &= 0x7F800000u;
  float floor;
  memcpy(&floor, &bits, sizeof floor);
  return floor;
}

int BinadeOf(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return static_cast<int>(bits >> 23) - 127;
}

constexpr float kTableLow = 0x1p-24f;
constexpr float kTableHigh = 0x1p24f;

// Adds the fraction digits after the point at the cursor, each extending
// the magnitude of `out`, the step divided by 10 after each digit. True
// when at least one digit was read.
bool ReadFraction(const char*& cursor, float& out) {
  static const FractionSteps steps = MakeFractionSteps();
  static const FractionTable table = MakeFractionTable(steps);
  const char* at = cursor + 1;
  float value = out;
  float step = kFirstFractionStep;
  int index = 0;
  while (IsDigit(*at)) {
    if (index < kTableDigits && value >= kTableLow && value < kTableHigh) {
      const double(*adds)[10] = table.add[BinadeOf(value) - kLowestBinade];
      double sum = value;
      const char* run = at;
      int i = index;
      for (; i < kTableDigits && IsDigit(*run); ++i, ++run) sum += adds[i][*run - '0'];
      // Below the binade's end, and not NaN.
      if (sum < 2.0 * BinadeFloor(value)) {
        value = static_cast<float>(sum);
        at = run;
        index = i;
        step = steps.step[i];
        continue;
      }
    }
    value = AddDigit(value, *at - '0', step);
    step = NextStep(steps, index, step);
    ++index;
    ++at;
  }
  bool digits = index > 0;
  out = value;
  cursor = at;
  return digits;
}

// Digits at the cursor, accumulated in 32 bits with wrap-around.
int32_t ReadDigits(const char*& cursor) {
  const char* at = cursor;
  uint32_t value = 0;
  while (IsDigit(*at)) {
    value = value * 10u + static_cast<uint32_t>(*at - '0');
    ++at;
  }
  cursor = at;
  return static_cast<int32_t>(value);
}

// ReadRealWord past the integer: the fraction or the divisor, the sign,
// and the word's own number.
bool FinishReal(const char*& cursor, float& out, WordNumber& own, bool negative,
                int32_t integer, bool digits) {
  if (digits) {
    out = static_cast<float>(integer);
  } else if (*cursor == '.') {
    out = 0.0f;
  }
  bool point = *cursor == '.';
  if (point) {
    if (ReadFraction(cursor, out)) digits = true;
  } else {
    out = static_cast<float>(static_cast<double>(out) / Divisor());
  }
  if (negative) out = -out;
  own.known = digits && !point;
  own.value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(integer))
                       : integer;
  return digits;
}

}  // namespace

bool ReadInt(const char*& cursor, int32_t& out) {
  if (IsDigit(*cursor)) {
    out = ReadDigits(cursor);
    return true;
  }
  WarnUnlessNumber(cursor);
  while (*cursor == ' ') ++cursor;
  while (*cursor == '+') ++cursor;
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  }
  bool digits = IsDigit(*cursor);
  if (digits) out = ReadDigits(cursor);
  if (negative) out = static_cast<int32_t>(0u - static_cast<uint32_t>(out));
  return digits;
}

bool ReadRealWord(const char*& cursor, float& out, WordNumber& own) {
  if (IsDigit(*cursor)) {
    int32_t integer = ReadDigits(cursor);
    return FinishReal(cursor, out, own, false, integer, true);
  }
  WarnUnlessNumber(cursor);
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  }
  int32_t integer = 0;
  bool digits = ReadInt(cursor, integer);
  return FinishReal(cursor, out, own, negative, integer, digits);
}

bool ReadReal(const char*& cursor, float& out) {
  WordNumber own;
  return ReadRealWord(cursor, out, own);
}

bool MatchCode(const char* code, char letter, int32_t number) {
  if (code[0] != letter) return false;
  if (code[1] == '\0') return true;
  const char* cursor = code + 1;
  int32_t value = 0;
  if (!ReadInt(cursor, value)) return false;
  return value == number;
}
