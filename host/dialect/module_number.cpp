/*
 * Turns numbers into decimal text and back with the same float rounding. ModuleNumber keeps in
 * `read` the sum that ModuleReadBack would get from the digits written so far, and stops once that
 * sum gives the wanted float. The casts and the order of the sums must therefore stay alike in
 * both.
 */
#include "host/dialect/module_number.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kMostDecimals = 9;

float Plus(float base, float read) {
  return static_cast<float>(static_cast<double>(base) + static_cast<double>(read));
}

}  // namespace

float ModuleReadBack(const char* text, size_t size) {
  size_t at = 0;
  bool negative = at < size && text[at] == '-';
  if (negative) ++at;
  while (at < size && text[at] == '+') ++at;
  uint32_t whole = 0;  // 32-bit arithmetic, as the module's integer reader
  for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at) {
    whole = whole * 10u + static_cast<uint32_t>(text[at] - '0');
  }
  // Past 2147483647 the whole part wraps negative and the decimals are subtracted: "4294967295.5"
  // reads as -1.5.
  float out = static_cast<float>(static_cast<int32_t>(whole));
  if (at < size && text[at] == '.') {
    float step = 0.1f;
    for (++at; at < size && text[at] >= '0' && text[at] <= '9'; ++at) {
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
  double magnitude = std::fabs(value);
  bool negative = value < 0;
  // Written as a negation so that NaN, which fails every comparison, ends here too.
  if (!(magnitude < 2147483648.0)) return negative ? "-0." : "0.";  // beyond the module's integers
  // The digits one by one, as the module sums them.
  uint32_t whole = static_cast<uint32_t>(magnitude);
  std::string text = negative ? "-" : "";
  text += std::to_string(whole) + ".";
  float read = static_cast<float>(static_cast<int32_t>(whole));
  float step = 0.1f;
  // A large base needs fewer digits: 0.00001 on base 1000 is lost in the float, so "0." already
  // hits.
  auto hit = [&] { return Plus(base, negative ? -read : read) == want; };
  for (int decimals = 0; decimals < kMostDecimals && !hit(); ++decimals) {
    // The digits after it only add: this one is the whole steps that fit,
    // the last one rounded.
    bool last = decimals == kMostDecimals - 1;
    // The float step lies slightly above 0.1, so 0.5 / step is 4.99999993; the added 1e-6 makes
    // the digit 5 instead of 4.
    double steps = (magnitude - read) / step + (last ? 0.5 : 1e-6);
    int digit = steps < 0 ? 0 : steps >= 9 ? 9 : static_cast<int>(steps);
    read = static_cast<float>(read + static_cast<double>(digit) * step);
    step = static_cast<float>(step / 10.0);
    text.push_back(static_cast<char>('0' + digit));
  }
  return text;
}
