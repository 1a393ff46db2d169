// The common ground of the PNG's parts (picture_cairo.cpp): the drawing's
// coordinates in the picture's pixels, what a stroke reaches, and the arcs
// as cairo is given them.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/base/numbers.h"
#include "host/files/picture.h"
#include "records/entities.h"

constexpr double kLineWidth = 1.0;
constexpr double kPointRadius = 1.5;
constexpr double kSmallestText = 0.5;  // pixels; smaller texts are not drawn
constexpr int kArcExtentSteps = 64;
// Every entity with finite extents fits the picture, as they set the view:
// only one whose extents overflowed comes near kMaxPicturePixels.
constexpr double kMaxPixels = kMaxPicturePixels;
// An arc of a larger radius in pixels is drawn through samples along it:
// cairo would cut it into more pieces than it can trace in good time.
constexpr double kLargestArcPixels = 1e5;

// World to picture: y grows downwards in the picture.
struct PictureView {
  double left, top, scale;
  double X(double x) const { return (x - left) * scale; }
  double Y(double y) const { return (top - y) * scale; }
};

inline PictureView ViewOf(const PictureFrame& frame) {
  return PictureView{frame.left, frame.top, frame.scale};
}

inline double Radians(double degrees) { return degrees * kPi / 180; }

inline bool InRange(double pixels) {
  return std::isfinite(pixels) && std::fabs(pixels) <= kMaxPixels;
}

// An arc's angles in degrees as cairo can take them: false when one is no
// number or infinite. cairo steps a large angle down a turn at a time, so a
// start beyond a turn is taken modulo a turn and a sweep beyond a turn is a
// full turn; the angles of an arc drawn today stay as they are.
inline bool ArcAngles(const ArcEntity& a, double* start, double* sweep) {
  if (!std::isfinite(a.startAngle) || !std::isfinite(a.sweep)) return false;
  *start = a.startAngle;
  if (std::fabs(*start) > kFullTurn) *start = std::fmod(*start, kFullTurn);
  *sweep = std::max(-kFullTurn, std::min(kFullTurn, double(a.sweep)));
  return true;
}

// Point i of the kArcExtentSteps + 1 along the arc from `start` through
// `sweep` degrees, in drawing units.
inline void ArcSample(const ArcEntity& a, double start, double sweep, int i, double* x,
                      double* y) {
  double angle = Radians(start + sweep * i / kArcExtentSteps);
  *x = a.center.x + a.radius * std::cos(angle);
  *y = a.center.y + a.radius * std::sin(angle);
}

// The row or column of the picture a coordinate in pixels falls in, from
// -1 (all before the picture) up: the cast rounds towards zero, and so up
// below zero.
inline int PixelAt(double pixels) {
  double v = std::max(-1.0, std::min(pixels, kMaxPixels));
  int i = static_cast<int>(v);
  return i - (v < i);
}

// A box of the picture in pixels.
struct PixelBox {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;

  void Take(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};
