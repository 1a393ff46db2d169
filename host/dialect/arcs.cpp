/*
 * Works out the geometry of circular arcs in a plane of axes u and v. An arc given by its radius
 * first gets its centre from CentreOfRadius; the other functions take an arc whose centre is
 * already set and measure angles from it. SweepOf gives the signed angle travelled, and
 * TurningAngles walks that range for the extremes of one coordinate. PointAt turns an angle into a
 * point, with the distance from centre to start as the radius.
 */
#include "host/dialect/arcs.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Two points closer than this, relative to the arc's size, are one.
constexpr double kSamePoint = 1e-9;

double Radius(const PlaneArc& arc) {
  return std::hypot(arc.start.u - arc.centre.u, arc.start.v - arc.centre.v);
}

}  // namespace

bool CentreOfRadius(PlanePoint start, PlanePoint end, double radius, bool clockwise,
                    double tolerance, PlanePoint* centre) {
  double du = end.u - start.u, dv = end.v - start.v;
  double chord = std::hypot(du, dv);
  double r = std::fabs(radius);
  if (chord <= kSamePoint * std::max(1.0, r)) return false;
  double half = chord / 2;
  double rise2 = r * r - half * half;
  if (rise2 < 0) {
    if (half - r > std::max(tolerance, 1e-6 * std::max(1.0, r))) return false;
    rise2 = 0;
  }
  double rise = std::sqrt(rise2);
  // Left of the chord for a short counter-clockwise arc.
  bool left = (radius > 0) != clockwise;
  double side = left ? 1.0 : -1.0;
  // From (0,0) to (6,0) with radius 5 counter-clockwise, half is 3 and rise 4, so the centre is
  // (3,4); clockwise, or with radius -5, it is (3,-4).
  centre->u = start.u + du / 2 - side * rise * dv / chord;
  centre->v = start.v + dv / 2 + side * rise * du / chord;
  return true;
}

double StartAngle(const PlaneArc& arc) {
  return std::atan2(arc.start.v - arc.centre.v, arc.start.u - arc.centre.u);
}

double SweepOf(const PlaneArc& arc) {
  double a0 = StartAngle(arc);
  double a1 = std::atan2(arc.end.v - arc.centre.v, arc.end.u - arc.centre.u);
  double r = Radius(arc);
  bool closed = std::hypot(arc.end.u - arc.start.u, arc.end.v - arc.start.v) <=
                kSamePoint * std::max(1.0, r);
  // From 90 to 0 degrees the difference is -90: right as it stands for clockwise, and made 270 for
  // counter-clockwise.
  double sweep = a1 - a0;
  if (arc.clockwise) {
    if (closed || sweep >= 0) sweep -= 2 * kPi;
    if (closed) sweep = -2 * kPi;
  } else {
    if (closed || sweep <= 0) sweep += 2 * kPi;
    if (closed) sweep = 2 * kPi;
  }
  // turns of 3 adds two full circles, 1 or less none, and more than 8 counts as 8.
  double more = std::max(0, std::min(arc.turns, 8) - 1) * 2 * kPi;
  return sweep + (arc.clockwise ? -more : more);
}

std::vector<double> TurningAngles(const PlaneArc& arc, bool alongU) {
  // u turns back where the sine is 0, v where the cosine is.
  double base = alongU ? 0.0 : kPi / 2;
  double a0 = StartAngle(arc);
  double sweep = SweepOf(arc);
  double eps = 1e-9;
  std::vector<double> angles;
  if (sweep > 0) {
    // eps keeps out a turn at either end: on the half circle from 0 to pi, v turns at pi/2 and u
    // nowhere.
    for (double a = base + kPi * std::ceil((a0 + eps - base) / kPi); a < a0 + sweep - eps; a += kPi) {
      angles.push_back(a);
    }
  } else {
    for (double a = base + kPi * std::floor((a0 - eps - base) / kPi); a > a0 + sweep + eps; a -= kPi) {
      angles.push_back(a);
    }
  }
  return angles;
}

PlanePoint PointAt(const PlaneArc& arc, double angle) {
  double r = Radius(arc);
  return {arc.centre.u + r * std::cos(angle), arc.centre.v + r * std::sin(angle)};
}
