#include "host/files/dxf_curves.h"

#include <algorithm>
#include <cmath>

#include "records/entities.h"

namespace {

// A curve is first cut into this many pieces a quarter turn (ellipses) or a
// knot span (splines), then each piece halved until its chord is close
// enough all along, at most kMaxHalvings times.
constexpr int kFirstPieces = 2;
constexpr int kMaxHalvings = 14;
// No curve is cut into more points than this, whatever its numbers.
constexpr size_t kMaxCurvePoints = 4 * size_t{kMaxPolylineNodes};

// The spline's knots: its own when they fit its control points, else
// clamped and uniform.
std::vector<double> KnotsOf(const Spline& s) {
  size_t n = s.control.size(), p = static_cast<size_t>(std::max(1, s.degree));
  if (s.knots.size() == n + p + 1) return s.knots;
  std::vector<double> knots;
  for (size_t i = 0; i < n + p + 1; ++i) {
    knots.push_back(i <= p ? 0.0 : i >= n ? double(n - p) : double(i - p));
  }
  return knots;
}

// The knot span of a parameter: the first k from the degree p up to n - 1
// (n control points) with u < knots[k + 1], else n - 1, as a walk from p
// finds it, by a binary search. Knots of the file need not rise, nor be
// numbers: the search runs on their running maximum, and a NaN knot stops
// every walk that reaches it.
class KnotSpans {
 public:
  KnotSpans(const std::vector<double>& knots, int p, int n) : p_(p), n_(n), stop_(n) {
    double highest = -INFINITY;
    for (int j = p + 1; j < n; ++j) {
      if (std::isnan(knots[j])) {
        stop_ = j;
        break;
      }
      highest = std::max(highest, knots[j]);
      rising_.push_back(highest);
    }
  }
  int SpanOf(double u) const {
    if (std::isnan(u)) return p_;
    auto above = std::upper_bound(rising_.begin(), rising_.end(), u);
    int first = std::min(stop_, p_ + 1 + static_cast<int>(above - rising_.begin()));
    return std::min(first, n_) - 1;
  }

 private:
  int p_, n_;
  int stop_;                    // the first NaN knot's index, or n
  std::vector<double> rising_;  // the highest of knots p + 1 .. j, from j = p + 1
};

// de Boor's algorithm on the weighted control points.
Vec SplineAt(const Spline& s, const std::vector<double>& knots, const KnotSpans& spans,
             double u) {
  int p = std::max(1, s.degree);
  int n = static_cast<int>(s.control.size());
  int k = spans.SpanOf(u);
  std::vector<double> x(p + 1), y(p + 1), w(p + 1);
  for (int j = 0; j <= p; ++j) {
    int i = std::min(std::max(j + k - p, 0), n - 1);
    w[j] = s.weights[i];
    x[j] = s.control[i].x * w[j];
    y[j] = s.control[i].y * w[j];
  }
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      double left = knots[j + k - p], right = knots[j + 1 + k - r];
      double a = right > left ? (u - left) / (right - left) : 0;
      x[j] = (1 - a) * x[j - 1] + a * x[j];
      y[j] = (1 - a) * y[j - 1] + a * y[j];
      w[j] = (1 - a) * w[j - 1] + a * w[j];
    }
  }
  return w[p] != 0 ? Vec{x[p] / w[p], y[p] / w[p]} : Vec{x[p], y[p]};
}

double DistanceToChord(Vec p, Vec a, Vec b) {
  Vec ab = b - a;
  double length = Length(ab);
  if (length == 0) return Length(p - a);
  return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / length;
}

// A point of a curve and its parameter.
struct Probe {
  double t;
  Vec at;
};

template <typename Curve>
Probe ProbeAt(const Curve& curve, double t) {
  return Probe{t, curve(t)};
}

// A piece is flat enough when its quarters and its middle lie this part of
// the tolerance from its chord at most: between them the curve may stray a
// little further (a cubic's piece whose middle lies on its chord, at most
// 3% further than at its quarters).
constexpr double kProbedPart = 0.9;

// Appends the points of the curve for t in (a.t, b.t], halving each piece
// until its quarters q1, q3 and its middle m lie close enough to its
// chord; each point computed once.
template <typename Curve>
void SampleCurve(const Curve& curve, Probe a, Probe q1, Probe m, Probe q3, Probe b,
                 double tolerance, int depth, std::vector<Vec>* out) {
  if (depth < kMaxHalvings && out->size() < kMaxCurvePoints) {
    double strays = std::max({DistanceToChord(q1.at, a.at, b.at),
                              DistanceToChord(m.at, a.at, b.at),
                              DistanceToChord(q3.at, a.at, b.at)});
    if (strays > kProbedPart * tolerance) {
      SampleCurve(curve, a, ProbeAt(curve, (a.t + q1.t) / 2), q1,
                  ProbeAt(curve, (q1.t + m.t) / 2), m, tolerance, depth + 1, out);
      SampleCurve(curve, m, ProbeAt(curve, (m.t + q3.t) / 2), q3,
                  ProbeAt(curve, (q3.t + b.t) / 2), b, tolerance, depth + 1, out);
      return;
    }
  }
  out->push_back(b.at);
}

template <typename Curve>
std::vector<Vec> Sampled(const Curve& curve, double t0, double t1, int pieces, double tolerance) {
  Probe a = ProbeAt(curve, t0);
  std::vector<Vec> points{a.at};
  for (int i = 0; i < pieces; ++i) {
    double from = t0 + (t1 - t0) * i / pieces, to = t0 + (t1 - t0) * (i + 1) / pieces;
    Probe b = ProbeAt(curve, to);
    double quarter = (to - from) / 4;
    SampleCurve(curve, a, ProbeAt(curve, from + quarter), ProbeAt(curve, from + 2 * quarter),
                ProbeAt(curve, from + 3 * quarter), b, tolerance, 0, &points);
    a = b;
  }
  return points;
}

// A spline given by its fit points alone passes through them, curved
// between them as a Catmull-Rom curve by chord length, sampled to the
// tolerance.
std::vector<Vec> FitPoints(const std::vector<Vec>& fit, double tolerance) {
  if (fit.size() < 3) return fit;
  std::vector<Vec> points{fit[0]};
  for (size_t i = 0; i + 1 < fit.size(); ++i) {
    Vec p0 = fit[i], p1 = fit[i + 1];
    Vec before = i > 0 ? fit[i - 1] : p0 - (p1 - p0);
    Vec after = i + 2 < fit.size() ? fit[i + 2] : p1 + (p1 - p0);
    double d0 = std::max(Length(p0 - before), 1e-12), d1 = std::max(Length(p1 - p0), 1e-12);
    double d2 = std::max(Length(after - p1), 1e-12);
    // The tangents at both ends of the piece, for a parameter of 0 to 1.
    Vec m0 = d1 * (1 / (d0 + d1)) * ((d1 / d0) * (p0 - before) + (d0 / d1) * (p1 - p0));
    Vec m1 = d1 * (1 / (d1 + d2)) * ((d2 / d1) * (p1 - p0) + (d1 / d2) * (after - p1));
    auto at = [&](double t) {
      double t2 = t * t, t3 = t2 * t;
      return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 +
             (t3 - t2) * m1;
    };
    std::vector<Vec> piece = Sampled(at, 0.0, 1.0, kFirstPieces, tolerance);
    points.insert(points.end(), piece.begin() + 1, piece.end());
  }
  return points;
}

}  // namespace

int ArcPieces(double radius, double sweep, double tolerance) {
  double r = std::fabs(radius);
  if (!(r > tolerance)) return 1;
  // The angle whose chord strays by the tolerance: 2 acos(1 - t/r), as
  // acos(x) = 2 atan(sqrt((1 - x) / (1 + x))).
  double x = 1 - tolerance / r;
  double step = 4 * PortableAtan(std::sqrt((1 - x) / (1 + x)));
  double pieces = std::ceil(std::fabs(sweep) / step);
  if (!(pieces >= 1)) return 1;  // no number
  return static_cast<int>(std::min(pieces, double(kMaxPolylineNodes)));
}

std::vector<Vec> ArcPoints(Vec center, double radius, double start, double sweep,
                           double tolerance) {
  auto at = [center, radius](double u) {
    return center + radius * Vec{PortableCos(u), PortableSin(u)};
  };
  int pieces = ArcPieces(radius, sweep, tolerance);
  std::vector<Vec> points;
  for (int k = 0; k <= pieces; ++k) points.push_back(at(start + sweep * k / pieces));
  return points;
}

std::vector<Vec> BulgePoints(const std::vector<Vertex>& v, bool closed, double tolerance) {
  std::vector<Vec> points;
  for (size_t i = 0; i < v.size(); ++i) {
    points.push_back(v[i].at);
    bool last = i + 1 == v.size();
    if (last && !closed) break;
    const Vertex& from = v[i];
    Vec to = v[last ? 0 : i + 1].at;
    double angle = 4 * PortableAtan(from.bulge);
    Vec chord = to - from.at;
    if (!(std::fabs(angle) > 1e-9) || Length(chord) == 0) continue;
    double offset = (1 - from.bulge * from.bulge) / (4 * from.bulge);
    Vec center = 0.5 * (from.at + to) + Vec{-chord.y * offset, chord.x * offset};
    double radius = Length(from.at - center);
    double start = PortableAtan2(from.at.y - center.y, from.at.x - center.x);
    int pieces = ArcPieces(radius, angle, tolerance);
    for (int k = 1; k < pieces; ++k) {
      double a = start + angle * k / pieces;
      points.push_back(center + radius * Vec{PortableCos(a), PortableSin(a)});
    }
  }
  return points;
}

std::vector<Vec> EllipsePoints(Vec center, Vec major, double ratio, double start, double sweep,
                               double tolerance) {
  Vec minor = Vec{-major.y * ratio, major.x * ratio};
  auto at = [&](double t) { return center + PortableCos(t) * major + PortableSin(t) * minor; };
  int quarters = static_cast<int>(std::ceil(sweep / (kPi / 2) - 1e-9));
  return Sampled(at, start, start + sweep, kFirstPieces * std::max(1, quarters), tolerance);
}

std::vector<Vec> SplinePoints(const Spline& given, double tolerance, VisitBudget* budget,
                              bool* spent) {
  if (given.control.size() < 2) return FitPoints(given.fit, tolerance);
  // A degree of 1 to one less than the control points: a larger one (or
  // none) the points can't carry.
  Spline s = given;
  s.degree = std::min(std::max(1, s.degree), static_cast<int>(s.control.size()) - 1);
  std::vector<double> knots = KnotsOf(s);
  size_t p = static_cast<size_t>(s.degree);
  size_t n = s.control.size();
  double u0 = knots[p], u1 = knots[n];
  if (!(u1 > u0)) return s.control;
  KnotSpans knotSpans(knots, static_cast<int>(p), static_cast<int>(n));
  // Once the budget is spent every point is NaN, which no chord strays
  // from: the sampling ends in a piece a span.
  uint64_t cost = uint64_t(p) * p / kDeBoorPerVisit;
  bool out = false;
  auto at = [&](double u) {
    if (out || (cost > 0 && budget && !budget->Spend(cost))) {
      out = true;
      return Vec{NAN, NAN};
    }
    return SplineAt(s, knots, knotSpans, std::min(u, u1));
  };
  int spans = 0;
  for (size_t i = p; i < n; ++i) spans += knots[i + 1] > knots[i] ? 1 : 0;
  std::vector<Vec> points = Sampled(at, u0, u1, kFirstPieces * std::max(1, spans), tolerance);
  if (!out) return points;
  if (spent) *spent = true;
  return std::vector<Vec>();
}
