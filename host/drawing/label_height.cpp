// The line-number texts fitted to the drawing: measured on the entities an
// import appended, the toolpath's box and the spacing of its labels.
#include "host/drawing/label_height.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/base/numbers.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// How far the longest text may reach beyond the toolpath's box, as a part
// of the box's larger side; what readers of the drawing expect is within 5%.
constexpr double kReach = 0.04;
// A text is as wide as this part of its height a character (as the
// drawing's extents frame it).
constexpr double kCharWidth = 0.7;
// An arc's box is taken from this many points along it.
constexpr int kArcSteps = 64;
// The steps a height is rounded down to, within a power of ten.
constexpr double kSteps[] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8};

// The box of everything but the texts, and the texts' points and lengths.
struct Measure {
  DrawingExtents toolpath;
  std::vector<Point> labels;
  size_t longest = 0;  // characters of the longest text

  void operator()(const PointEntity& p) { toolpath.Add(p.position.x, p.position.y); }
  void operator()(const LineEntity& l) {
    toolpath.Add(l.start.x, l.start.y);
    toolpath.Add(l.end.x, l.end.y);
  }
  void operator()(const ArcEntity& a) {
    for (int i = 0; i <= kArcSteps; ++i) {
      double angle = (a.startAngle + double(a.sweep) * i / kArcSteps) * kRadiansPerDegree;
      toolpath.Add(a.center.x + a.radius * std::cos(angle), a.center.y + a.radius * std::sin(angle));
    }
  }
  void operator()(const CircleEntity& c) {
    toolpath.Add(double(c.center.x) - c.radius, double(c.center.y) - c.radius);
    toolpath.Add(double(c.center.x) + c.radius, double(c.center.y) + c.radius);
  }
  void operator()(const TextView& view) {
    labels.push_back(view.entity.position);
    longest = std::max(longest, view.Text().size());
  }
  void operator()(const PolylineView& p) {
    for (uint32_t i = 0; i < p.held; ++i) toolpath.Add(p.Node(i).x, p.Node(i).y);
  }
  void operator()(const OtherRecord&) {}
};

// The median distance between the points of consecutive texts, of those
// that stand apart (texts at one point are a block's passes over it, drawn
// as one label); infinite when none stand apart.
double MedianSpacing(const std::vector<Point>& labels) {
  std::vector<double> apart;
  for (size_t i = 1; i < labels.size(); ++i) {
    double d = std::hypot(double(labels[i].x) - labels[i - 1].x,
                          double(labels[i].y) - labels[i - 1].y);
    if (d > 0 && std::isfinite(d)) apart.push_back(d);
  }
  if (apart.empty()) return INFINITY;
  auto middle = apart.begin() + apart.size() / 2;
  std::nth_element(apart.begin(), middle, apart.end());
  return *middle;
}

// The largest step at or below `height`.
double RoundedDown(double height) {
  double decade = std::pow(10.0, std::floor(std::log10(height)));
  double best = decade;
  for (double step : kSteps) {
    if (step * decade <= height * (1 + 1e-9)) best = step * decade;
  }
  return best;
}

}  // namespace

float FittingLabelHeight(uint32_t firstId) {
  Measure measure;
  std::vector<IndexEntry>& index = DrawingIndex();
  for (size_t i = PositionAtOrAfter(firstId, 0); i < index.size(); ++i) {
    if (index[i].Live()) VisitRecord(index[i].record, ReadableBytes(index[i]), measure);
  }
  double side = std::max(measure.toolpath.Width(), measure.toolpath.Height());
  if (measure.longest == 0 || !(side > 0) || !std::isfinite(side)) return 0;
  // A text reaches its width beyond the box to the right, its height above.
  double width = kCharWidth * measure.longest;  // of the longest, per unit of height
  double reaching = kReach * side / std::max(width, 1.0);
  double height = RoundedDown(std::min(reaching, MedianSpacing(measure.labels) / width));
  return std::isnormal(float(height)) ? float(height) : 0;
}
