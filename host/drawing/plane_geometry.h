// The host's plane geometry: the services of shell/host.h that take only
// points, circles and angles (Angle, Dist2P, DistP2L, IntCC2, ANorm,
// PConv, FNSame2), and what the entity geometry builds on. Nothing here
// reads the drawing, so a host without a store links it alone.
#pragma once

#include <cmath>

#include "records/entities.h"

// The length of (dx, dy). The differences of two f32 coordinates can't
// overflow or underflow when squared in double, so no hypot is needed.
inline double VectorLength(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// The point of the circle about (cx, cy) of radius r at the angle, in
// degrees; exact at the multiples of 90.
Point PointOnCircle(double cx, double cy, double r, double degrees);
