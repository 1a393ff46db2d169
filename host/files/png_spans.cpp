#include "host/files/png_spans.h"

#include <algorithm>
#include <cmath>

#include "host/base/numbers.h"

namespace {

// Whether the spans draw the shape: lines, and arcs and circles of a radius
// from kLeastStrokedRadius to kLargestArcPixels; cairo strokes the rest:
// points, polylines with their joins, the smallest arcs, and the largest,
// through samples along them.
struct BySpans {
  const PictureView& view;

  bool Radius(double radius) const {
    double r = std::fabs(radius * view.scale);
    return r >= kLeastStrokedRadius && r <= kLargestArcPixels;
  }
  bool operator()(const LineEntity&) const { return true; }
  bool operator()(const ArcEntity& a) const { return Radius(a.radius); }
  bool operator()(const CircleEntity& c) const { return Radius(c.radius); }
  template <typename Other>
  bool operator()(const Other&) const {
    return false;
  }
};

// Strokes a shape BySpans takes, as PathAdder gives it to cairo: y grows
// downwards in the picture, and the angles turn with it.
struct SpanStroke {
  SpanBand& band;
  const StrokePaint& paint;
  const PictureView& view;

  void operator()(const LineEntity& l) const {
    StrokeLine(band, paint, view.X(l.start.x), view.Y(l.start.y), view.X(l.end.x),
               view.Y(l.end.y));
  }
  void operator()(const ArcEntity& a) const {
    double start = 0, sweep = 0;
    ArcAngles(a, &start, &sweep);  // drawable: its angles are numbers
    StrokeArc(band, paint, view.X(a.center.x), view.Y(a.center.y),
              std::fabs(a.radius * view.scale), -Radians(start), -Radians(sweep));
  }
  void operator()(const CircleEntity& c) const {
    StrokeArc(band, paint, view.X(c.center.x), view.Y(c.center.y),
              std::fabs(c.radius * view.scale), 0, 2 * kPi);
  }
  template <typename Other>
  void operator()(const Other&) const {}
};

}  // namespace

SpanShapes::SpanShapes(cairo_surface_t* band, int top, const PictureView& view)
    : surface_(band),
      band_(cairo_image_surface_get_data(band), cairo_image_surface_get_stride(band),
            cairo_image_surface_get_width(band), top,
            top + cairo_image_surface_get_height(band)),
      view_(view),
      stripes_(static_cast<size_t>((band_.Bottom() - top + kStripeRows - 1) / kStripeRows)) {}

bool SpanShapes::Take(const EntityHeader* record, uint32_t readable, const PixelBox& box) {
  if (!VisitRecord(record, readable, BySpans{view_})) return false;
  int top = band_.Top();
  int first = std::max(0, PixelAt(box.top) - top);
  int last = std::min(band_.Bottom() - 1, PixelAt(box.bottom)) - top;
  for (int stripe = first / kStripeRows; stripe <= last / kStripeRows; ++stripe) {
    stripes_[stripe].emplace_back(record, readable);
  }
  return true;
}

void SpanShapes::Draw(const StrokePaint& paint) {
  cairo_surface_flush(surface_);
  band_.NextColor(paint.rgb);
  int top = band_.Top(), bottom = band_.Bottom();
  for (size_t stripe = 0; stripe < stripes_.size(); ++stripe) {
    int from = top + static_cast<int>(stripe) * kStripeRows;
    band_.Clip(from, std::min(bottom, from + kStripeRows));
    for (const Shape& shape : stripes_[stripe]) {
      VisitRecord(shape.first, shape.second, SpanStroke{band_, paint, view_});
    }
    stripes_[stripe].clear();
  }
  band_.Clip(top, bottom);
  cairo_surface_mark_dirty(surface_);
}
