// Numbers written for the module's reader: it reads the digits after a
// decimal point one by one into a 32-bit float, each step rounded, so the
// text of a number is chosen by reading it back as the module does.
#pragma once

#include <cstddef>
#include <string>

// What the module reads from "[-]DIGITS[.DIGITS]": the integer part in 32
// bits, the fraction summed digit by digit in 32-bit steps.
float ModuleReadBack(const char* text, size_t size);
inline float ModuleReadBack(const std::string& text) {
  return ModuleReadBack(text.data(), text.size());
}

// A text with a decimal point of `value` that the module reads so that
// `base` plus it, in 32-bit floats, is the float nearest to `base` +
// `value` (with `base` 0: the float nearest to `value`): its digits chosen
// one by one as the module sums them, no more than it takes, at most 9.
std::string ModuleNumber(double value, float base = 0.0f);
