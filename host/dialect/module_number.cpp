#include "host/dialect/module_number.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kMostDecimals = 9;
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// `value`'s magnitude with `decimals` digits after the point.
std::string Fixed(double value, int decimals) {
  uint64_t scaled = static_cast<uint64_t>(std::llround(std::fabs(value) * kTens[decimals]));
  uint64_t whole = scaled / static_cast<uint64_t>(kTens[decimals]);
  uint64_t part = scaled % static_cast<uint64_t>(kTens[decimals]);
  std::string text = value < 0 && scaled != 0 ? "-" : "";
  text += std::to_string(whole) + ".";
  std::string digits = std::to_string(part);
  if (decimals > 0) text += std::string(static_cast<size_t>(decimals) - digits.size(), '0') + digits;
  return text;
}

float Plus(float base, float read) {
  return static_cast<float>(static_cast<double>(base) + static_cast<double>(read));
}

}  // namespace

float ModuleReadBack(const std::string& text) {
  size_t at = 0;
  bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  uint32_t whole = 0;  // 32-bit arithmetic, as the module's integer reader
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    whole = whole * 10u + static_cast<uint32_t>(text[at] - '0');
  }
  float out = static_cast<float>(static_cast<int32_t>(whole));
  if (at < text.size() && text[at] == '.') {
    float step = 0.1f;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      double digit = text[at] - '0';
      out = out < 0.0f ? static_cast<float>(out - digit * step)
                       : static_cast<float>(out + digit * step);
      step = static_cast<float>(step / 10.0);
    }
  }
  return negative ? -out : out;
}

std::string ModuleNumber(double value, float base) {
  float want = static_cast<float>(static_cast<double>(base) + value);
  std::string best;
  double bestMiss = INFINITY;
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
    if (!(std::fabs(value) * kTens[decimals] < 9e18)) break;  // no number: no digits either
    std::string text = Fixed(value, decimals);
    float got = Plus(base, ModuleReadBack(text));
    if (got == want) return text;
    double miss = std::fabs(static_cast<double>(got) - want);
    if (miss < bestMiss) {
      bestMiss = miss;
      best = text;
    }
  }
  return best.empty() ? std::string("0.") : best;
}
