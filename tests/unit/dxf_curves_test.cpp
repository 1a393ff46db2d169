// The curves `open` cuts into chords, held against the curves themselves:
// each curve worked out here densely with the C library's sines, every
// point of it within the tolerance of the chords, the chords' ends on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/files/dxf_curves.h"
#include "records/entities.h"

namespace {

constexpr double kPiHere = 3.14159265358979323846;

double DistanceToSegment(Vec p, Vec a, Vec b) {
  double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far the curve at t in [t0, t1], taken at many points, strays from the
// chords through `points` at most.
double Stray(const std::vector<Vec>& points, const std::function<Vec(double)>& curve, double t0,
             double t1) {
  double most = 0;
  constexpr int kSamples = 4000;
  for (int i = 0; i <= kSamples; ++i) {
    Vec p = curve(t0 + (t1 - t0) * i / kSamples);
    double nearest = INFINITY;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      nearest = std::min(nearest, DistanceToSegment(p, points[k], points[k + 1]));
    }
    most = std::max(most, nearest);
  }
  return most;
}

double Apart(Vec a, Vec b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A cubic spline of these control points and the knots 0, 1, 2, ...
Spline UniformCubic(const std::vector<Vec>& control) {
  Spline s;
  s.degree = 3;
  s.control = control;
  s.weights.assign(control.size(), 1.0);
  for (size_t i = 0; i < control.size() + 4; ++i) s.knots.push_back(double(i));
  return s;
}

std::vector<Vec> Wrapped(std::vector<Vec> points) {
  for (size_t i = 0; i < 3; ++i) points.push_back(points[i]);
  return points;
}

// The uniform cubic B-spline by its basis in closed form: at u in
// [3 + j, 4 + j], the blend of control points j to j + 3.
std::function<Vec(double)> UniformCubicAt(const std::vector<Vec>& c) {
  return [c](double u) {
    size_t j = std::min(size_t(std::max(0.0, std::floor(u - 3))), c.size() - 4);
    double t = u - 3 - double(j), s = 1 - t;
    double b[4] = {s * s * s / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                   (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
    Vec p{0, 0};
    for (int k = 0; k < 4; ++k) p = Vec{p.x + b[k] * c[j + k].x, p.y + b[k] * c[j + k].y};
    return p;
  };
}

struct CurveCase {
  const char* name;
  std::vector<Vec> points;              // as cut
  std::function<Vec(double)> curve;     // the reference
  double t0, t1, tolerance;
};

TEST(DxfCurves, ChordsStayWithinTheToleranceOfTheCurve) {
  auto circle = [](Vec c, double r) {
    return [c, r](double t) { return Vec{c.x + r * std::cos(t), c.y + r * std::sin(t)}; };
  };
  auto ellipse = [](Vec c, Vec major, double ratio) {
    return [=](double t) {
      return Vec{c.x + major.x * std::cos(t) - major.y * ratio * std::sin(t),
                 c.y + major.y * std::cos(t) + major.x * ratio * std::sin(t)};
    };
  };
  // A half circle to the left of (0,0) to (2,0), bulging down (bulge 1).
  std::vector<Vertex> half{{{0, 0}, 1}, {{2, 0}, 0}};
  // A quadratic, clamped spline: the Bezier curve of its three points.
  Spline bezier;
  bezier.degree = 2;
  bezier.control = {{0, 0}, {5, 10}, {10, 0}};
  bezier.weights = {1, 1, 1};
  auto quadratic = [](double t) {
    return Vec{10 * t * (1 - t) + 10 * t * t, 20 * t * (1 - t)};
  };
  // Cubic splines of uniform knots that start and end at no control point
  // (unclamped): one open, one closed as DXF writes it (its first three
  // control points again at the end), wavy enough that a piece's middle
  // may lie on its chord while its quarters don't.
  std::vector<Vec> star;
  for (int i = 0; i < 8; ++i) {
    double r = i % 2 ? 3 : 10, a = i * kPiHere / 4;
    star.push_back(Vec{r * std::cos(a), r * std::sin(a)});
  }
  Spline open = UniformCubic(star), closed = UniformCubic(Wrapped(star));
  closed.closed = true;
  // A quartic Bezier curve, x = t and y = 10 t (t - 1/4)(t - 1/2)(t - 1):
  // the first half's middle lies on its chord, its quarters 0.05 off.
  Spline wave;
  wave.degree = 4;
  wave.control = {{0, 0}, {0.25, -0.3125}, {0.5, 10.0 / 12}, {0.75, -0.9375}, {1, 0}};
  wave.weights.assign(5, 1.0);
  auto quartic = [](double t) { return Vec{t, 10 * t * (t - 0.25) * (t - 0.5) * (t - 1)}; };
  const CurveCase cases[] = {
      {"arc of a quarter turn", ArcPoints({1, 2}, 10, 0, kPiHere / 2, 0.01),
       circle({1, 2}, 10), 0, kPiHere / 2, 0.01},
      {"arc clockwise", ArcPoints({0, 0}, 3, 1, -2.5, 0.001), circle({0, 0}, 3), 1, -1.5, 0.001},
      {"bulge of a half circle", BulgePoints(half, false, 0.001), circle({1, 0}, 1), kPiHere,
       2 * kPiHere, 0.001},
      {"ellipse turned, whole", EllipsePoints({5, 5}, {3, 4}, 0.4, 0, 2 * kPiHere, 0.005),
       ellipse({5, 5}, {3, 4}, 0.4), 0, 2 * kPiHere, 0.005},
      {"ellipse, a part", EllipsePoints({0, 0}, {10, 0}, 0.5, 0.5, 2, 0.002),
       ellipse({0, 0}, {10, 0}, 0.5), 0.5, 2.5, 0.002},
      {"spline of three control points", SplinePoints(bezier, 0.001), quadratic, 0, 1, 0.001},
      {"spline whose piece's middle lies on its chord", SplinePoints(wave, 0.01), quartic, 0, 1,
       0.01},
      {"cubic spline, unclamped", SplinePoints(open, 0.02), UniformCubicAt(open.control), 3,
       double(open.control.size()), 0.02},
      {"cubic spline, closed and unclamped", SplinePoints(closed, 0.02),
       UniformCubicAt(closed.control), 3, double(closed.control.size()), 0.02},
      {"cubic spline, closed, fine", SplinePoints(closed, 0.0005),
       UniformCubicAt(closed.control), 3, double(closed.control.size()), 0.0005},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.points.size(), 3u);
    EXPECT_LT(Apart(c.points.front(), c.curve(c.t0)), 1e-9);
    EXPECT_LT(Apart(c.points.back(), c.curve(c.t1)), 1e-9);
    // The sines here and the portable ones differ in the last bits only.
    double stray = Stray(c.points, c.curve, c.t0, c.t1);
    EXPECT_LE(stray, c.tolerance * (1 + 1e-6));
    // And not cut into many more chords than the tolerance asks.
    EXPECT_GT(stray, c.tolerance / 8) << c.points.size() << " points";
  }
}

TEST(DxfCurves, ArcPiecesHasItsBounds) {
  struct {
    const char* name;
    double radius, sweep, tolerance;
    int pieces;
  } cases[] = {
      {"radius within the tolerance", 0.5, 3, 1, 1},
      {"no number", NAN, 1, 0.1, 1},
      {"no sweep", 10, 0, 0.1, 1},
      {"a full turn of a fine tolerance", 1e6, 2 * kPiHere, 1e-9, int(kMaxPolylineNodes)},
      // A chord of 90 degrees strays r (1 - cos 45) = 0.29289 r.
      {"a quarter at its own sagitta", 1, kPiHere / 2, 0.2929, 1},
      {"a quarter just finer", 1, kPiHere / 2, 0.2928, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ArcPieces(c.radius, c.sweep, c.tolerance), c.pieces);
  }
}

TEST(DxfCurves, PolylinesAndSplinesKeepTheirPoints) {
  // A closed polyline's last arc runs back to its first vertex, which is
  // not repeated; straight segments add no points.
  std::vector<Vertex> square{{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}, {{0, 1}, 1}};
  std::vector<Vec> closed = BulgePoints(square, true, 0.01);
  ASSERT_GT(closed.size(), 4u);
  EXPECT_LT(Apart(closed[3], {0, 1}), 1e-12);
  EXPECT_GT(Apart(closed.back(), {0, 0}), 0.01) << "the first vertex is not repeated";
  for (size_t i = 4; i < closed.size(); ++i) {
    EXPECT_NEAR(Apart(closed[i], {0, 0.5}), 0.5, 1e-12) << i;
  }
  EXPECT_EQ(BulgePoints(square, false, 0.01).size(), 4u);

  // Degree 1: the control polygon itself. Fit points alone: the curve
  // passes through each of them.
  Spline polygon;
  polygon.degree = 1;
  polygon.control = {{0, 0}, {4, 1}, {2, 5}};
  polygon.weights = {1, 1, 1};
  std::vector<Vec> onPolygon = SplinePoints(polygon, 0.01);
  for (const Vec& p : onPolygon) {
    EXPECT_LT(std::min(DistanceToSegment(p, {0, 0}, {4, 1}), DistanceToSegment(p, {4, 1}, {2, 5})),
              1e-12);
  }
  Spline fitted;
  fitted.fit = {{0, 0}, {3, 2}, {6, -1}, {9, 4}};
  std::vector<Vec> through = SplinePoints(fitted, 0.01);
  for (const Vec& fit : fitted.fit) {
    double nearest = INFINITY;
    for (const Vec& p : through) nearest = std::min(nearest, Apart(p, fit));
    EXPECT_LT(nearest, 1e-12) << fit.x << "," << fit.y;
  }
}

}  // namespace
