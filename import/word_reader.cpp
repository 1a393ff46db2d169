#include "import/word_reader.h"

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

// Adds the fraction digits after the point at the cursor, each extending
// the magnitude of `out`, the step divided by 10 after each digit. True
// when at least one digit was read.
bool ReadFraction(const char*& cursor, float& out) {
  static const FractionSteps steps = MakeFractionSteps();
  const char* at = cursor + 1;
  float value = out;
  float step = kFirstFractionStep;
  int index = 0;
  while (IsDigit(*at)) {
    double d = *at - '0';
    if (value < 0.0f) {
      value = static_cast<float>(value - d * step);
    } else {
      value = static_cast<float>(value + d * step);
    }
    step = NextStep(steps, index, step);
    ++index;
    ++at;
  }
  bool digits = index > 0;
  out = value;
  cursor = at;
  return digits;
}

}  // namespace

bool ReadInt(const char*& cursor, int32_t& out) {
  WarnUnlessNumber(cursor);
  while (*cursor == ' ') ++cursor;
  while (*cursor == '+') ++cursor;
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  }
  bool digits = IsDigit(*cursor);
  if (digits) {
    const char* at = cursor;
    uint32_t value = 0;
    while (IsDigit(*at)) {
      value = value * 10u + static_cast<uint32_t>(*at - '0');
      ++at;
    }
    cursor = at;
    out = static_cast<int32_t>(value);
  }
  if (negative) out = static_cast<int32_t>(0u - static_cast<uint32_t>(out));
  return digits;
}

bool ReadRealWord(const char*& cursor, float& out, WordNumber& own) {
  WarnUnlessNumber(cursor);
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

bool MatchCode(const char* code, char letter, int32_t number) {
  if (code[0] != letter) return false;
  if (code[1] == '\0') return true;
  const char* cursor = code + 1;
  int32_t value = 0;
  if (!ReadInt(cursor, value)) return false;
  return value == number;
}
