// The shapes of the PNG whose strokes would change no pixel of a band.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/drawing/visit.h"
#include "host/files/png_band.h"
#include "host/files/png_view.h"

// Whether every pixel a shape's stroke could reach in the band holds its
// colour already, so that stroking it would change nothing: in a dense
// drawing most shapes fall where earlier ones have left the colour solid.
// The reach taken is wider than the stroke's: half the line's width and a
// margin beside; for a curve, cairo's tolerance twice over (its curves,
// then their flattening) and the sagitta of the chords walked here.
// Polylines are always stroked: their joins reach further.
struct Settled {
  BandPixels& pixels;
  const PictureView& view;

  static constexpr double kReach = kLineWidth / 2 + 0.5;
  static constexpr double kChordSagitta = 0.25;
  static constexpr double kCurveReach = kReach + kChordSagitta + 0.25;
  static constexpr double kMostChords = 1024;

  // The segment from (x0, y0) to (x1, y1) in pixels, with reach d: a row's
  // part is the segment's part within d of the row, d wider on each side.
  bool Segment(double x0, double y0, double x1, double y1, double d) const {
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    int first = std::max(pixels.Top(), PixelAt(y0 - d));
    int last = std::min(pixels.Bottom() - 1, PixelAt(y1 + d));
    double dy = y1 - y0;
    for (int y = first; y <= last; ++y) {
      double from = x0, to = x1;
      if (dy > 0) {
        double t0 = std::max(0.0, (y - d - y0) / dy), t1 = std::min(1.0, (y + 1 + d - y0) / dy);
        from = x0 + (x1 - x0) * t0, to = x0 + (x1 - x0) * t1;
      }
      if (from > to) std::swap(from, to);
      if (!pixels.RowHolds(y, from - d, to + d)) return false;
    }
    return true;
  }

  // The arc of the circle about (cx, cy) of radius r in pixels, from
  // `start` through `sweep` radians, y up, through chords.
  bool Curve(double cx, double cy, double r, double start, double sweep) const {
    if (r < 1) return Segment(cx, cy - r, cx, cy + r, r + kCurveReach);
    double chords = std::ceil(std::fabs(sweep) / (2 * std::acos(1 - kChordSagitta / r)));
    if (!(chords <= kMostChords)) return false;
    int n = std::max(1, static_cast<int>(chords));
    double x = cx + r * std::cos(start), y = cy - r * std::sin(start);
    for (int i = 1; i <= n; ++i) {
      double angle = start + sweep * i / n;
      double nextX = cx + r * std::cos(angle), nextY = cy - r * std::sin(angle);
      if (!Segment(x, y, nextX, nextY, kCurveReach)) return false;
      x = nextX, y = nextY;
    }
    return true;
  }

  bool operator()(const PointEntity& p) const {
    double x = view.X(p.position.x), y = view.Y(p.position.y);
    return Segment(x, y - kPointRadius, x, y + kPointRadius, kPointRadius + kCurveReach);
  }
  bool operator()(const LineEntity& l) const {
    return Segment(view.X(l.start.x), view.Y(l.start.y), view.X(l.end.x), view.Y(l.end.y),
                   kReach);
  }
  bool operator()(const ArcEntity& a) const {
    double start = 0, sweep = 0;  // drawable: its angles are numbers
    ArcAngles(a, &start, &sweep);
    double r = std::fabs(a.radius * view.scale);
    if (r > kLargestArcPixels) return false;  // stroked through samples
    return Curve(view.X(a.center.x), view.Y(a.center.y), r, Radians(start), Radians(sweep));
  }
  bool operator()(const CircleEntity& c) const {
    return Curve(view.X(c.center.x), view.Y(c.center.y), std::fabs(c.radius * view.scale), 0,
                 2 * kPi);
  }
  bool operator()(const TextView&) const { return false; }
  bool operator()(const PolylineView&) const { return false; }
  bool operator()(const OtherRecord&) const { return false; }
};
