/*
 * Turns the characters at a cursor into integers and f32 reals. ReadInt and ReadRealWord first try
 * ReadPlainInt and ReadPlainReal, and only when these return false go through the word character
 * by character. Fractions are summed with steps and a table built once during static
 * initialisation, so that table sums and digit-by-digit sums round alike. MatchCode reads the
 * number of a rule code with the same ReadInt.
 */
#include "import/word_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "import/plain_numbers.h"
#include "records/settings.h"
#include "shell/host.h"

namespace {

using namespace word_reader_internal;

const char kExpectedNumber[] = "Error: Expected a number";

// The bit pattern 0x3DCCCCCD: 0.1 rounded to f32.
constexpr float kFirstFractionStep = 0.1f;

// A character that may start a number; any other one is warned about.
bool MayStartNumber(char c) {
  return IsDigit(c) || c == '.' || c == '-' || c == '+';
}

void WarnUnlessNumber(const char* cursor) {
  if (!MayStartNumber(*cursor)) WarnBox(kExpectedNumber);
}

// Each step comes from the already rounded one before it, not from an exact power of ten; NextStep
// carries the same chain on past the kept steps.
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

// Holds what a digit really adds to a float once the sum is rounded, which within one binade
// depends only on whether v / u is even or odd. An addend of 2.3u adds 2u to both; one of 2.5u is
// a tie and adds 2u to an even v but 3u to an odd one, so that entry becomes NaN.
FractionTable MakeFractionTable(const FractionSteps& steps) {
  FractionTable table;
  for (int b = 0; b < kBinades; ++b) {
    double low = std::ldexp(1.0, kLowestBinade + b);      // v with v / u even
    double odd = low + std::ldexp(1.0, kLowestBinade + b - kFractionBits);  // v / u odd
    for (int i = 0; i < kTableDigits; ++i) {
      for (int d = 0; d < 10; ++d) {
        double added = d * static_cast<double>(steps.step[i]);
        double fromLow = static_cast<double>(static_cast<float>(low + added)) - low;
        double fromOdd = static_cast<double>(static_cast<float>(odd + added)) - odd;
        // From 2 * low on, the spacing of floats doubles and the measured difference no longer
        // holds.
        bool inside = odd + added < 2.0 * low;
        table.add[b][i][d] = inside && fromLow == fromOdd
                                 ? fromLow
                                 : std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
  // Zero lies in no binade, so its sums are kept apart.
  for (int i = 0; i < kTableDigits; ++i) {
    for (int d = 0; d < 10; ++d) table.fromZero[i][d] = AddDigit(0.0f, d, steps.step[i]);
  }
  return table;
}

// Adds the fraction digits after the point at the cursor, each extending
// the magnitude of `out`, the step divided by 10 after each digit. True
// when at least one digit was read.
bool ReadFraction(const char*& cursor, float& out) {
  const char* at = cursor + 1;
  float value = out;
  float step = kFirstFractionStep;
  int index = 0;
  while (IsDigit(*at)) {
    // Nothing in this branch moves `at` or `index`: the loop relies on SumByTable to advance both
    // when it returns true.
    if (index < kTableDigits && SumByTable(at, index, value)) {
      step = kFractionSteps.step[index];
      continue;
    }
    value = AddDigit(value, *at - '0', step);
    step = NextStep(kFractionSteps, index, step);
    ++index;
    ++at;
  }
  bool digits = index > 0;
  out = value;
  cursor = at;
  return digits;
}

}  // namespace

namespace word_reader_internal {
// The steps must stay defined above the table, which is computed from them during initialisation.
const FractionSteps kFractionSteps = MakeFractionSteps();
const FractionTable kFractionTable = MakeFractionTable(kFractionSteps);
}  // namespace word_reader_internal

bool ReadInt(const char*& cursor, int32_t& out) {
  if (ReadPlainInt(cursor, out)) return true;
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
  // Negating as unsigned makes the lowest int32_t wrap to itself instead of overflowing.
  if (negative) out = static_cast<int32_t>(0u - static_cast<uint32_t>(out));
  return digits;
}

bool ReadRealWord(const char*& cursor, float& out, WordNumber& own) {
  if (ReadPlainReal(cursor, out, own)) return true;
  WarnUnlessNumber(cursor);
  // The minus is taken before ReadInt because an integer 0 can't carry it: "-0.5" is summed as 0.5
  // and negated last.
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  }
  int32_t integer = 0;
  bool digits = ReadInt(cursor, integer);
  if (digits) {
    out = static_cast<float>(integer);
  } else if (*cursor == '.') {
    // Without this, ".5" would add its fraction to the caller's previous value.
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

bool ReadReal(const char*& cursor, float& out) {
  WordNumber own;
  return ReadRealWord(cursor, out, own);
}

// The numbers are compared, not the spelling: "G01" and "G1" both match G with 1, and "G" alone
// matches any number.
bool MatchCode(const char* code, char letter, int32_t number) {
  if (code[0] != letter) return false;
  if (code[1] == '\0') return true;
  const char* cursor = code + 1;
  int32_t value = 0;
  if (!ReadInt(cursor, value)) return false;
  return value == number;
}
