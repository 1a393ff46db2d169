// The host's plane geometry: angles in degrees growing counter-clockwise,
// computed in double and rounded to f32 once, at the end. Pure functions
// of their arguments: nothing here reads the drawing.
#include "host/drawing/plane_geometry.h"

#include <algorithm>
#include <cmath>

#include "host/base/numbers.h"
#include "shell/host.h"

namespace {

// Circles within this part of their radii sum touch.
constexpr double kTangentTolerance = 1e-6;
constexpr double kSamePoint = 1e-5;

// The argument of atan is brought to within 1/512 of one of the points
// k/256 of [0, 1], whose atan is kept: the series then needs three terms,
// the fourth being below 1e-17 of the result.
constexpr int kAtanPoints = 256;

struct AtanTable {
  double at[kAtanPoints + 1];  // atan(k / 256), worked out in long double
};

AtanTable MakeAtanTable() {
  AtanTable table;
  for (int k = 0; k <= kAtanPoints; ++k) {
    table.at[k] = static_cast<double>(std::atan(static_cast<long double>(k) / kAtanPoints));
  }
  return table;
}

// atan of t for |t| <= 1/512, by its series.
double AtanSmall(double t) {
  double t2 = t * t;
  double sum = ((1.0 / 5) * t2 - 1.0 / 3) * t2;
  return t + t * sum;
}

const AtanTable kAtan = MakeAtanTable();

// Where atan of the smaller over the larger of |x| and |y| lands, in
// degrees, by the octant: (not steep, steep) x (x >= 0, x < 0) x (y >= 0,
// y < 0), as offset + sign * atan. Below the x axis the direction is a
// turn less the one above it.
struct Octant {
  double offset, sign;
};
constexpr Octant kOctants[8] = {
    {0.0, 1.0},   {90.0, -1.0},  {180.0, -1.0}, {90.0, 1.0},
    {360.0, -1.0}, {270.0, 1.0}, {180.0, 1.0},  {270.0, -1.0},
};

// The direction of (x, y) in degrees, [0, 360], as the C library's atan2
// gives it in radians, turned to degrees, the negative half moved up a
// turn; in plain double arithmetic, the same on every platform and far
// quicker than the x87 library routine of 32-bit x86. The argument is
// brought to [0, 1] by symmetry, then next to a point of the table; the
// symmetries are picked from tables, since the quadrant of a direction
// can't be guessed ahead.
double DirectionDegrees(double y, double x) {
  if (y == 0.0 || x == 0.0 || !std::isfinite(x) || !std::isfinite(y)) {
    double degrees = std::atan2(y, x) * kDegreesPerRadian;
    return degrees < 0 ? degrees + kFullTurn : degrees;
  }
  double a = std::fabs(y), b = std::fabs(x);
  double ratio = std::min(a, b) / std::max(a, b);
  int k = static_cast<int>(ratio * kAtanPoints + 0.5);
  double c = static_cast<double>(k) / kAtanPoints;
  double r = kAtan.at[k] + AtanSmall((ratio - c) / (1.0 + ratio * c));
  const Octant& octant = kOctants[(a > b) + 2 * (x < 0) + 4 * (y < 0)];
  return octant.offset + octant.sign * (r * kDegreesPerRadian);
}

// cos and sin of an angle in degrees, exact at the multiples of 90.
void CosSin(double degrees, double* c, double* s) {
  double turn = std::fmod(degrees, kFullTurn);
  if (turn < 0) turn += kFullTurn;
  if (turn >= kFullTurn) turn -= kFullTurn;
  if (turn == 0.0) { *c = 1; *s = 0; return; }
  if (turn == 90.0) { *c = 0; *s = 1; return; }
  if (turn == 180.0) { *c = -1; *s = 0; return; }
  if (turn == 270.0) { *c = 0; *s = -1; return; }
  *c = std::cos(turn * kRadiansPerDegree);
  *s = std::sin(turn * kRadiansPerDegree);
}

bool Finite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

}  // namespace

Point PointOnCircle(double cx, double cy, double r, double degrees) {
  double c, s;
  CosSin(degrees, &c, &s);
  return Point{float(cx + r * c), float(cy + r * s)};
}

// A direction a hair below a full turn that rounds to 360 in f32 is 0.
XPHOST float XPCALL Angle(float x1, float y1, float x2, float y2) {
  float angle = float(DirectionDegrees(double(y2) - y1, double(x2) - x1));
  return angle >= 360.0f ? 0.0f : angle;
}

XPHOST float XPCALL Dist2P(float x1, float y1, float x2, float y2) {
  return float(VectorLength(double(x2) - x1, double(y2) - y1));
}

// Positive on the left of the line's direction. A line whose two points
// coincide measures the distance to that point.
XPHOST float XPCALL DistP2L(float x, float y, const Line2* line) {
  double dx = double(line->to.x) - line->from.x;
  double dy = double(line->to.y) - line->from.y;
  double px = double(x) - line->from.x, py = double(y) - line->from.y;
  double length = VectorLength(dx, dy);
  if (length == 0) return float(VectorLength(px, py));
  return float((dx * py - dy * px) / length);
}

// 0 for coincident centres, circles too far apart, one inside the other or
// a negative radius; 1 at the touching point of tangent circles (within a
// millionth of the radii sum); else 2, the first on the left of the line
// from the first centre to the second.
XPHOST int32_t XPCALL IntCC2(const Circle2* c1, const Circle2* c2, Point* out) {
  double r1 = c1->radius, r2 = c2->radius;
  double dx = double(c2->center.x) - c1->center.x;
  double dy = double(c2->center.y) - c1->center.y;
  double d = VectorLength(dx, dy);
  if (!Finite(r1, r2, d) || r1 < 0 || r2 < 0 || d == 0) return 0;
  double sum = r1 + r2, difference = std::fabs(r1 - r2);
  double tolerance = kTangentTolerance * sum;
  if (d > sum + tolerance || d < difference - tolerance) return 0;
  double ux = dx / d, uy = dy / d;
  double cx = c1->center.x, cy = c1->center.y;
  bool outside = std::fabs(d - sum) <= tolerance;
  // Circles of (nearly) equal radii close together cross twice instead.
  bool inside = difference > tolerance && std::fabs(d - difference) <= tolerance;
  if (outside || inside) {
    double along = (outside || r1 >= r2) ? r1 : -r1;
    out[0] = Point{float(cx + ux * along), float(cy + uy * along)};
    return 1;
  }
  double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  double across = std::sqrt(std::max(0.0, r1 * r1 - along * along));
  double bx = cx + ux * along, by = cy + uy * along;
  out[0] = Point{float(bx - uy * across), float(by + ux * across)};
  out[1] = Point{float(bx + uy * across), float(by - ux * across)};
  return 2;
}

// Into (0, 360]: a whole number of turns, 0 among them, becomes 360.
XPHOST float XPCALL ANorm(float angle) {
  // Within one turn either way fmod gives the angle itself.
  double turn = (angle > -360.0f && angle < 360.0f) ? double(angle)
                                                   : std::fmod(double(angle), kFullTurn);
  if (turn <= 0) turn += kFullTurn;
  float normal = float(turn);
  return normal <= 0.0f ? 360.0f : normal;
}

XPHOST void XPCALL PConv(float cx, float cy, float r, float angle, Point* out) {
  *out = PointOnCircle(cx, cy, r, angle);
}

XPHOST int32_t XPCALL FNSame2(const Point* a, const Point* b) {
  if (!a || !b) return 0;
  return std::fabs(double(a->x) - b->x) <= kSamePoint &&
         std::fabs(double(a->y) - b->y) <= kSamePoint;
}
