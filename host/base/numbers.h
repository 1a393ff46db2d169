// Numbers the host's geometry and drawing files share.
#pragma once

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kFullTurn = 360.0;
