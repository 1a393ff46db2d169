// The extents of the drawing: where its live entities stand, as the files
// and pictures frame it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/base/numbers.h"
#include "host/drawing/drawing.h"
#include "host/drawing/index_pieces.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// An arc's extent is taken from this many points along it, which is close
// enough to frame it.
constexpr int kArcExtentSteps = 64;
// A text is as wide as this part of its height a character.
constexpr double kCharWidth = 0.7;

double Radians(double degrees) { return degrees * kPi / 180; }

// The box of an arc's points, from its ends and the quarter points of its
// circle that it passes, widened by a margin far beyond the roundings of
// any point worked out along it. False where that can't be told: angles so
// large that their roundings place the points anywhere on the circle, a
// sweep of a whole turn or more, no number.
bool ArcBox(const ArcEntity& a, DrawingExtents* own) {
  double start = a.startAngle, sweep = a.sweep;
  if (!(std::fabs(start) < 1e6) || !(std::fabs(sweep) < 360)) return false;
  double cx = a.center.x, cy = a.center.y, r = a.radius;
  double turn = r < 0 ? 180 : 0;  // a negative radius stands opposite
  r = std::fabs(r);
  double margin = 1e-9 * (std::fabs(cx) + std::fabs(cy) + r);
  if (!std::isfinite(margin)) return false;
  double from = std::min(start, start + sweep) + turn, to = std::max(start, start + sweep) + turn;
  auto add = [&](double degrees) {
    own->Add(cx + r * std::cos(Radians(degrees)), cy + r * std::sin(Radians(degrees)));
  };
  add(from);
  add(to);
  for (double quarter = std::ceil(from / 90) * 90; quarter < to; quarter += 90) add(quarter);
  if (own->Empty()) return false;
  own->x0 -= margin, own->y0 -= margin, own->x1 += margin, own->y1 += margin;
  return true;
}

// The cosine and sine of the last angle a text was turned by: the texts
// of a drawing mostly share theirs, and each is worked out once a run of
// them.
struct LastTurn {
  uint32_t degreesBits = 0;
  bool known = false;
  double cos = 1, sin = 0;

  bool Known(float degrees) const { return known && Bits(degrees) == degreesBits; }
  void Take(float degrees, double radians) {
    degreesBits = Bits(degrees);
    known = true;
    cos = std::cos(radians);
    sin = std::sin(radians);
  }
  static uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
};

struct ExtentAdder {
  DrawingExtents* box;
  LastTurn turn;

  void operator()(const PointEntity& p) const { box->Add(p.position.x, p.position.y); }
  void operator()(const LineEntity& l) const {
    box->Add(l.start.x, l.start.y);
    box->Add(l.end.x, l.end.y);
  }
  void operator()(const ArcEntity& a) const {
    // Every point along the arc lies within its circle's square, which is
    // worked out with the same roundings: a square inside the box can't
    // widen it, and the points along the arc need not be taken.
    double r = std::fabs(double(a.radius));
    if (box->Holds(a.center.x - r, a.center.y - r) && box->Holds(a.center.x + r, a.center.y + r)) {
      return;
    }
    // Nor can the arc's own box, where it lies strictly inside: the points
    // along the arc are within its margin.
    DrawingExtents own;
    if (ArcBox(a, &own) && box->x0 < own.x0 && own.x1 < box->x1 && box->y0 < own.y0 &&
        own.y1 < box->y1) {
      return;
    }
    for (int i = 0; i <= kArcExtentSteps; ++i) {
      double angle = Radians(a.startAngle + double(a.sweep) * i / kArcExtentSteps);
      box->Add(a.center.x + a.radius * std::cos(angle), a.center.y + a.radius * std::sin(angle));
    }
  }
  void operator()(const CircleEntity& c) const {
    // In double: a float sum loses a radius much smaller than the centre.
    double r = c.radius;
    box->Add(c.center.x - r, c.center.y - r);
    box->Add(c.center.x + r, c.center.y + r);
  }
  void operator()(const TextView& view) {
    const TextEntity& t = view.entity;
    double height = t.textSetting3;
    double width = kCharWidth * height * TextLength(&view.entity, view.readable);
    if (!turn.Known(t.textSetting2)) turn.Take(t.textSetting2, Radians(t.textSetting2));
    double c = turn.cos, s = turn.sin;
    double x = t.position.x, y = t.position.y;
    double shift = t.justification == kJustifyLeftOfPoint ? -width : 0;
    for (double u : {shift, shift + width}) {
      for (double v : {-height / 2, height}) box->Add(x + u * c - v * s, y + u * s + v * c);
    }
  }
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) box->Add(p.Node(i).x, p.Node(i).y);
  }
  void operator()(const OtherRecord&) const {}
};

}  // namespace

void DrawingExtents::Add(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  x0 = std::min(x0, x), y0 = std::min(y0, y);
  x1 = std::max(x1, x), y1 = std::max(y1, y);
}

// The box of the live entities that `counts` takes, the index shared
// among threads: each piece's box joined in their order, corners as
// points, is the box of one pass over them all.
template <typename Counts>
DrawingExtents ExtentsOf(Counts counts, size_t leastEntries) {
  const std::vector<IndexEntry>& index = DrawingIndex();
  auto measure = [&](size_t first, size_t last, DrawingExtents* box) {
    ExtentAdder adder{box, LastTurn()};
    for (size_t i = first; i < last; ++i) {
      const IndexEntry& entry = index[i];
      if (entry.Live() && counts(*entry.record)) VisitRecord(entry.record, ReadableBytes(entry), adder);
    }
  };
  DrawingExtents box;
  for (const DrawingExtents& piece : MeasureIndexInPieces<DrawingExtents>(0, index.size(), measure, leastEntries)) {
    if (piece.Empty()) continue;
    box.Add(piece.x0, piece.y0);
    box.Add(piece.x1, piece.y1);
  }
  return box;
}

DrawingExtents ExtentsOfDrawing(size_t leastEntries) {
  return ExtentsOf([](const EntityHeader&) { return true; }, leastEntries);
}

DrawingExtents ExtentsOfGeometry(size_t leastEntries) {
  return ExtentsOf([](const EntityHeader& record) { return record.kind != kKindText; },
                   leastEntries);
}
