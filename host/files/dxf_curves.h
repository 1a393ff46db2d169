// The curves of a DXF file cut into chords: the arcs of polyline bulges,
// ellipses, splines and arcs that a block reference stretches. Each returns
// the points of the curve, its first and its last among them, such that no
// chord strays from the curve by more than `tolerance`; pure functions of
// their arguments, the same points on every runner.
#pragma once

#include <vector>

#include "host/files/dxf_budget.h"
#include "host/files/dxf_plane.h"

struct Vertex {
  Vec at;
  double bulge = 0;  // of the arc to the next vertex: the tangent of a quarter of its angle
};

struct Spline {
  int degree = 3;
  std::vector<double> knots;
  std::vector<Vec> control;
  std::vector<double> weights;  // one a control point
  std::vector<Vec> fit;
  bool closed = false;
};

// The pieces of an arc of this radius and sweep (radians) whose chords stay
// within the tolerance: at least 1, at most the nodes a polyline holds.
int ArcPieces(double radius, double sweep, double tolerance);

// The arc about `center` from `start` through `sweep` radians, in equal
// pieces (a whole circle ends where it began).
std::vector<Vec> ArcPoints(Vec center, double radius, double start, double sweep,
                           double tolerance);

// The nodes of a polyline with bulges, its arcs cut into chords; a closed
// one's last arc runs back to the first vertex, which is not repeated.
std::vector<Vec> BulgePoints(const std::vector<Vertex>& vertices, bool closed, double tolerance);

// The ellipse about `center` whose major axis ends at center + major, its
// minor axis `ratio` of that, from parameter `start` through `sweep`
// (radians).
std::vector<Vec> EllipsePoints(Vec center, Vec major, double ratio, double start, double sweep,
                               double tolerance);

// A spline by its control points (its own knots where they fit, else
// clamped and uniform; a degree of 1 to one less than the points), or, with
// fewer than two, through its fit points. A point of degree p costs the
// square of p over kDeBoorPerVisit visits of *budget (none: no bound);
// when they run out, the spline gives no points and *spent is set.
constexpr int kDeBoorPerVisit = 16;
std::vector<Vec> SplinePoints(const Spline& spline, double tolerance,
                              VisitBudget* budget = nullptr, bool* spent = nullptr);
