/*
 * Evaluates a word's value by recursive descent: each precedence level calls the next tighter one,
 * and a bracket leads back to the loosest. All levels share one cursor that only moves forward,
 * and the first thing that doesn't fit makes every level return false. With X at 10,
 * "[#5420-[1.974016]]" gives 10 - 1.974016 = 8.025984.
 */
#include "host/dialect/position_expression.h"

#include <cmath>

namespace {

// Brackets within brackets followed, no deeper: the reading's stack stays small.
constexpr int kMostDepth = 32;
constexpr long kFirstPositionParameter = 5420;  // #5420 X, #5421 Y, #5422 Z

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// sum := product {('+' | '-') product}; product := factor {('*' | '/')
// factor}; factor := number | sign factor | '[' sum ']' | '#' 5420..5422.
class Reader {
 public:
  Reader(const char* text, size_t size, const Axes& position)
      : at_(text), end_(text + size), position_(position) {}

  // Starts at a factor, not a sum, so an operator outside brackets is left over and fails the end
  // check: "[#5420-1]" passes, "#5420-1" doesn't.
  bool Whole(double* value) {
    if (!Factor(0, value)) return false;
    Blanks();
    return at_ == end_;
  }

 private:
  void Blanks() {
    while (at_ < end_ && IsBlank(*at_)) ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  // Folds from the left as it reads, so [10-4-3] is 3, not 9.
  bool Sum(int depth, double* value) {
    if (!Product(depth, value)) return false;
    for (;;) {
      bool plus = Take('+');
      if (!plus && !Take('-')) return true;
      double next;
      if (!Product(depth, &next)) return false;
      *value = plus ? *value + next : *value - next;
    }
  }
  bool Product(int depth, double* value) {
    if (!Factor(depth, value)) return false;
    for (;;) {
      bool times = Take('*');
      // '**', a power, is left to the controller.
      if (times && at_ < end_ && *at_ == '*') return false;
      if (!times && !Take('/')) return true;
      double next;
      if (!Factor(depth, &next)) return false;
      if (!times && next == 0) return false;
      *value = times ? *value * next : *value / next;
    }
  }
  bool Factor(int depth, double* value) {
    // Signs nest as brackets do, so a long run of '-' is stopped here too.
    if (depth > kMostDepth) return false;
    if (Take('-')) {
      if (!Factor(depth + 1, value)) return false;
      *value = -*value;
      return true;
    }
    if (Take('+')) return Factor(depth + 1, value);
    if (Take('[')) return Sum(depth + 1, value) && Take(']');
    if (Take('#')) return Parameter(value);
    return Number(value);
  }
  bool Parameter(double* value) {
    long number = 0;
    if (!Digits(&number) || number < kFirstPositionParameter || number > kFirstPositionParameter + 2) {
      return false;
    }
    *value = position_[static_cast<int>(number - kFirstPositionParameter)];
    return true;
  }
  // Stops after nine digits, which fit a 32-bit long; a tenth makes it fail rather than be taken
  // for the next item.
  bool Digits(long* number) {
    Blanks();
    const char* start = at_;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9' && at_ - start < 9) {
      *number = *number * 10 + (*at_++ - '0');
    }
    return at_ > start && !(at_ < end_ && *at_ >= '0' && *at_ <= '9');
  }
  // Digits and a point, the value formed once from its digits, as the
  // words' own numbers are.
  bool Number(double* value) {
    Blanks();
    double digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; at_ < end_; ++at_) {
      if (*at_ >= '0' && *at_ <= '9') {
        // Up to 15 digits the sum is exact in a double; leading zeros count too. Longer numbers
        // are refused, not rounded.
        if (++count > 15) return false;
        digits = digits * 10 + (*at_ - '0');
        decimals += point ? 1 : 0;
      } else if (*at_ == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (count == 0) return false;
    *value = decimals > 0 ? digits / std::pow(10.0, decimals) : digits;
    return true;
  }

  const char* at_;
  const char* end_;
  const Axes& position_;
};

}  // namespace

bool PositionExpression(const char* text, size_t size, const Axes& programPosition,
                        double* value) {
  Reader reader(text, size, programPosition);
  // Large products can overflow to infinity, which is refused here. On false, `value` may already
  // hold a partial result.
  return reader.Whole(value) && std::isfinite(*value);
}
