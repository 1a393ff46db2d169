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
