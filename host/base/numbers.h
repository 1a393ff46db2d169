// Numbers the host's geometry and drawing files share.
#pragma once

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kFullTurn = 360.0;

// 1, 2 or 5 times a power of ten: the largest such number not above
// `value` (1 for a value that is none, infinite or not above 0). Scale bars
// and linetype scales are this round.
double RoundDown125(double value);

// `value` as printf's "%.Nf" writes it in the C locale, for 0 <= digits <=
// 16: the exact binary value rounded to `digits` places, half to even, a
// minus sign for every negative value and -0. Writes at most 48 bytes and
// no terminating zero; returns the end of what it wrote, or nullptr for a
// value it leaves to printf (no number, infinite, or 2^53 and beyond).
char* FixedText(double value, int digits, char* out);
