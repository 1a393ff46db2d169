// The host's geometry of entities: points along lines, arcs, circles and
// polylines, their classes and lengths. The plane geometry they build on is
// host/drawing/plane_geometry.cpp's.
#include <algorithm>
#include <cmath>

#include "host/base/numbers.h"
#include "host/drawing/drawing.h"
#include "host/drawing/plane_geometry.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "shell/host.h"

namespace {

// ECalPt2 takes t up to this as the end: sums of f32 steps miss 1 a little.
constexpr double kLastT = 1.0 + 1e-5;

double Distance(const Point& a, const Point& b) {
  return VectorLength(double(b.x) - a.x, double(b.y) - a.y);
}

Point Between(const Point& a, const Point& b, double f) {
  return Point{float(a.x + f * (double(b.x) - a.x)),
               float(a.y + f * (double(b.y) - a.y))};
}

// The polyline's nodes that its record holds, and whether it closes.
struct NodeRun {
  const Point* nodes;
  uint32_t count;
  bool closed;

  uint32_t Segments() const {
    if (count < 2) return 0;
    return closed ? count : count - 1;
  }
  const Point& End(uint32_t segment) const { return nodes[(segment + 1) % count]; }
};

NodeRun NodesOf(const PolylineView& polyline) {
  return NodeRun{polyline.entity.nodes, polyline.held, polyline.Closed()};
}

double RunLength(const NodeRun& run) {
  double total = 0;
  for (uint32_t i = 0; i < run.Segments(); ++i) {
    total += Distance(run.nodes[i], run.End(i));
  }
  return total;
}

// The point at the part t of the run's length; t in [0, 1].
Point AlongRun(const NodeRun& run, double t) {
  uint32_t segments = run.Segments();
  if (segments == 0) return run.nodes[0];
  const Point& last = run.End(segments - 1);
  double total = RunLength(run);
  if (t >= 1.0 || total == 0) return t >= 1.0 ? last : run.nodes[0];
  double target = t * total, done = 0;
  for (uint32_t i = 0; i < segments; ++i) {
    double piece = Distance(run.nodes[i], run.End(i));
    if (piece > 0 && target <= done + piece) {
      return Between(run.nodes[i], run.End(i), (target - done) / piece);
    }
    done += piece;
  }
  return last;
}

// The kinds that ECalPt2 samples; the others are handed to `other`.
template <typename Result, typename Sampled, typename Other>
Result VisitSampled(const EntityHeader* entity, uint32_t readable, Sampled sampled, Other other) {
  return VisitRecord(entity, readable,
                     Overloaded{[&](const LineEntity& e) -> Result { return sampled(e); },
                                [&](const ArcEntity& e) -> Result { return sampled(e); },
                                [&](const CircleEntity& e) -> Result { return sampled(e); },
                                [&](const PolylineView& e) -> Result { return sampled(e); },
                                [&](const auto&) -> Result { return other(); }});
}

}  // namespace

// Points spaced by length: lines from start to end, arcs from startAngle
// through sweep, circles from angle 0 counter-clockwise, polylines node by
// node (a closed one back to its first node). t up to kLastT is the end.
XPHOST int32_t XPCALL ECalPt2(const EntityHeader* entity, float t, Point* out) {
  if (!entity || !out || !(t >= 0.0f && double(t) <= kLastT)) return 0;
  double part = std::min(double(t), 1.0);
  auto at = Overloaded{
      [&](const LineEntity& line) -> int32_t {
        *out = part >= 1.0 ? line.end : Between(line.start, line.end, part);
        return 1;
      },
      [&](const ArcEntity& arc) -> int32_t {
        *out = PointOnCircle(arc.center.x, arc.center.y, arc.radius,
                             double(arc.startAngle) + part * arc.sweep);
        return 1;
      },
      [&](const CircleEntity& circle) -> int32_t {
        *out = PointOnCircle(circle.center.x, circle.center.y, circle.radius, part * kFullTurn);
        return 1;
      },
      [&](const PolylineView& polyline) -> int32_t {
        NodeRun run = NodesOf(polyline);
        if (run.count == 0) return 0;
        *out = AlongRun(run, part);
        return 1;
      }};
  return VisitSampled<int32_t>(entity, ReadableLength(entity), at, [] { return 0; });
}

XPHOST uint32_t XPCALL EClass(const EntityHeader* entity) {
  if (!entity) return 0;
  return VisitRecord(entity, ReadableLength(entity),
                     Overloaded{[](const CircleEntity&) { return uint32_t(kClassClosed); },
                                [](const PolylineView& polyline) {
                                  return polyline.Closed() ? uint32_t(kClassClosed) : 0u;
                                },
                                [](const auto&) { return 0u; }});
}

XPHOST uint32_t XPCALL EClassH(const EntityHeader* entity) {
  if (!entity) return 0;
  return VisitSampled<uint32_t>(
      entity, ReadableLength(entity), [](const auto&) { return uint32_t(kClassSampled); },
      [] { return 0u; });
}

XPHOST float XPCALL EInfoLength(const EntityHeader* entity) {
  if (!entity) return 0;
  auto length = Overloaded{
      [](const LineEntity& line) { return float(Distance(line.start, line.end)); },
      [](const ArcEntity& arc) {
        return float(std::fabs(double(arc.radius) * arc.sweep * kRadiansPerDegree));
      },
      [](const CircleEntity& circle) { return float(std::fabs(2 * kPi * circle.radius)); },
      [](const PolylineView& polyline) { return float(RunLength(NodesOf(polyline))); }};
  return VisitSampled<float>(entity, ReadableLength(entity), length, [] { return 0.0f; });
}

