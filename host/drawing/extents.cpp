// The extents of the drawing: where its live entities stand, as the files
// and pictures frame it.
#include <algorithm>
#include <cmath>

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

struct ExtentAdder {
  DrawingExtents* box;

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
  void operator()(const TextView& view) const {
    const TextEntity& t = view.entity;
    double height = t.textSetting3;
    double width = kCharWidth * height * view.Text().size();
    double c = std::cos(Radians(t.textSetting2)), s = std::sin(Radians(t.textSetting2));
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
    for (size_t i = first; i < last; ++i) {
      const IndexEntry& entry = index[i];
      if (entry.Live() && counts(*entry.record)) {
        VisitRecord(entry.record, ReadableBytes(entry), ExtentAdder{box});
      }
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
