// The line-number texts fitted to the drawing: measured on the entities an
// import appended, the toolpath's box and the spacing of its labels, in one
// pass and in memory of a fixed size, whatever the program's length.
#include "host/drawing/label_height.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/base/numbers.h"
#include "host/drawing/drawing.h"
#include "host/drawing/index_pieces.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// How far the longest text may reach beyond the toolpath's box, as a part
// of the box's larger side; what readers of the drawing expect is within 5%.
constexpr double kReach = 0.04;
// A text is as wide as this part of its height a character (as the
// drawing's extents frame it).
constexpr double kCharWidth = 0.7;
// The steps a height is rounded down to, within a power of ten.
constexpr double kSteps[] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
// The spacing of the labels is counted in bins of 1/32 of an octave's
// start, from 2^-64 to 2^64 drawing units: its median known within 6%, in
// memory that does not grow with the program.
constexpr int kBinsPerOctave = 32;  // five bits of the fraction
constexpr int kOctaves = 64;
constexpr int kBins = 2 * kOctaves * kBinsPerOctave;

// The distances between the points of consecutive texts, of those that
// stand apart (texts at one point are a block's passes over it, drawn as
// one label).
struct Spacing {
  std::vector<uint64_t> bins = std::vector<uint64_t>(kBins, 0);
  uint64_t count = 0;
  bool started = false;
  Point first{0, 0}, last{0, 0};

  void Add(const Point& at) {
    if (started) {
      AddDistance(last, at);
    } else {
      first = at;
    }
    started = true;
    last = at;
  }
  // The spacing of the texts after these, counted on their own: the two
  // that meet at the join are a pair in a row as well.
  void Join(const Spacing& after) {
    if (!after.started) return;
    if (started) {
      AddDistance(last, after.first);
    } else {
      first = after.first;
    }
    for (int i = 0; i < kBins; ++i) bins[i] += after.bins[i];
    count += after.count;
    started = true;
    last = after.last;
  }
  void AddDistance(const Point& from, const Point& to) {
    double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    double d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0) || !std::isfinite(d)) return;
    // d = 1.f * 2^e, a normal double (the points are floats): its octave
    // is e + 1 and its bin within it the fraction's leading five bits.
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    int octave = int((bits >> 52) & 0x7FF) - 1023 + 1;
    int bin = (octave + kOctaves) * kBinsPerOctave + int((bits >> 47) & (kBinsPerOctave - 1));
    ++bins[static_cast<size_t>(std::clamp(bin, 0, kBins - 1))];
    ++count;
  }
  // The lower edge of the median's bin; infinite when no two stand apart.
  double Median() const {
    uint64_t seen = 0;
    for (int i = 0; i < kBins; ++i) {
      seen += bins[i];
      if (count > 0 && seen * 2 >= count) {
        double mantissa = 0.5 + double(i % kBinsPerOctave) / (2 * kBinsPerOctave);
        return std::ldexp(mantissa, i / kBinsPerOctave - kOctaves);
      }
    }
    return INFINITY;
  }
};

double Radians(double degrees) { return degrees * kRadiansPerDegree; }

// The box of everything but the texts, and the texts' spacing and lengths.
struct Measure {
  DrawingExtents toolpath;
  Spacing spacing;
  size_t longest = 0;  // characters of the longest text

  void operator()(const PointEntity& p) { toolpath.Add(p.position.x, p.position.y); }
  void operator()(const LineEntity& l) {
    toolpath.Add(l.start.x, l.start.y);
    toolpath.Add(l.end.x, l.end.y);
  }
  // The arc's ends and the quarter points of its circle that it passes.
  void operator()(const ArcEntity& a) {
    double r = std::fabs(double(a.radius));
    if (toolpath.Holds(a.center.x - r, a.center.y - r) &&
        toolpath.Holds(a.center.x + r, a.center.y + r)) {
      return;  // its whole circle lies within the box already
    }
    double start = a.startAngle, sweep = a.sweep;
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    if (sweep < 0) start += sweep, sweep = -sweep;  // the same arc, counter-clockwise
    sweep = std::min(sweep, 360.0);
    auto add = [&](double degrees) {
      toolpath.Add(a.center.x + a.radius * std::cos(Radians(degrees)),
                   a.center.y + a.radius * std::sin(Radians(degrees)));
    };
    add(start);
    add(start + sweep);
    double first = std::ceil(start / 90) * 90;
    for (double q = first; q < start + sweep && q < first + 360; q += 90) add(q);
  }
  void operator()(const CircleEntity& c) {
    toolpath.Add(double(c.center.x) - c.radius, double(c.center.y) - c.radius);
    toolpath.Add(double(c.center.x) + c.radius, double(c.center.y) + c.radius);
  }
  void operator()(const TextView& view) {
    spacing.Add(view.entity.position);
    longest = std::max(longest, strnlen(view.entity.text, view.readable - kTextHeadLength));
  }
  void operator()(const PolylineView& p) {
    for (uint32_t i = 0; i < p.held; ++i) toolpath.Add(p.Node(i).x, p.Node(i).y);
  }
  void operator()(const OtherRecord&) {}

  // What the entities after these measure: the boxes joined as one box
  // takes their corners, in their order.
  void Join(const Measure& after) {
    if (!after.toolpath.Empty()) {
      toolpath.Add(after.toolpath.x0, after.toolpath.y0);
      toolpath.Add(after.toolpath.x1, after.toolpath.y1);
    }
    spacing.Join(after.spacing);
    longest = std::max(longest, after.longest);
  }
};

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

float FittingLabelHeight(uint32_t firstId, size_t leastEntries) {
  std::vector<IndexEntry>& index = DrawingIndex();
  std::vector<Measure> pieces = MeasureIndexInPieces<Measure>(
      PositionAtOrAfter(firstId, 0), index.size(), [&index](size_t first, size_t last, Measure* m) {
        for (size_t i = first; i < last; ++i) {
          if (index[i].Live()) VisitRecord(index[i].record, ReadableBytes(index[i]), *m);
        }
      },
      leastEntries);
  Measure& measure = pieces.front();
  for (size_t k = 1; k < pieces.size(); ++k) measure.Join(pieces[k]);
  double side = std::max(measure.toolpath.Width(), measure.toolpath.Height());
  if (measure.longest == 0 || !(side > 0) || !std::isfinite(side)) return 0;
  // A text reaches its width beyond the box to the right, its height above.
  double width = kCharWidth * measure.longest;  // of the longest, per unit of height
  double reaching = kReach * side / std::max(width, 1.0);
  double height = RoundedDown(std::min(reaching, measure.spacing.Median() / width));
  return std::isnormal(float(height)) ? float(height) : 0;
}
