// The plane of a DXF file's entities: points and vectors, and the affine
// maps that place a block's entities through a block reference. Turns are
// worked out by portable sines and cosines, the same on every runner.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/base/numbers.h"
#include "host/base/trig.h"

struct Vec {
  double x = 0, y = 0;
};

inline Vec operator+(Vec a, Vec b) { return Vec{a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return Vec{a.x - b.x, a.y - b.y}; }
inline Vec operator*(double f, Vec a) { return Vec{f * a.x, f * a.y}; }
inline double Length(Vec a) { return std::hypot(a.x, a.y); }

// An affine map of the plane: x' = a x + b y + e, y' = c x + d y + f.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Vec Apply(Vec p) const { return Vec{a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Vec ApplyLinear(Vec v) const { return Vec{a * v.x + b * v.y, c * v.x + d * v.y}; }
  // This map after `inner`.
  Transform After(const Transform& inner) const {
    Transform t;
    t.a = a * inner.a + b * inner.c;
    t.b = a * inner.b + b * inner.d;
    t.c = c * inner.a + d * inner.c;
    t.d = c * inner.b + d * inner.d;
    t.e = a * inner.e + b * inner.f + e;
    t.f = c * inner.e + d * inner.f + f;
    return t;
  }
  double Det() const { return a * d - b * c; }
  // The most any length grows by.
  double MaxScale() const {
    double p = a * a + b * b + c * c + d * d;
    double q = std::sqrt(std::max(0.0, p * p - 4 * Det() * Det()));
    return std::sqrt((p + q) / 2);
  }
  // Lengths grow alike in every direction (a turn, a mirror and one scale).
  bool Similar() const {
    double s = MaxScale();
    return s > 0 && std::fabs(std::fabs(Det()) - s * s) <= 1e-9 * s * s;
  }
  // No turn or scale: what the file gives goes in as it is, to the bit.
  bool Plain() const { return a == 1 && b == 0 && c == 0 && d == 1; }
  static Transform Move(double x, double y) {
    Transform t;
    t.e = x, t.f = y;
    return t;
  }
  static Transform Scale(double sx, double sy) {
    Transform t;
    t.a = sx, t.d = sy;
    return t;
  }
  static Transform Turn(double degrees) {
    Transform t;
    double sine, cosine;
    PortableSinCos(degrees * kRadiansPerDegree, &sine, &cosine);
    t.a = cosine, t.b = -sine, t.c = sine, t.d = cosine;
    return t;
  }
};

inline double DegreesOf(Vec v) { return PortableAtan2(v.y, v.x) * 180 / kPi; }
