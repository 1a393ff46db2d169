// The PNG's lines and arcs of one pixel's width, drawn by spans, against
// cairo stroking the same shapes: within a few levels of its pixels where
// the two differ at all, the dashes where cairo puts them, and the same
// pixels whichever bands draw them.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "host/base/numbers.h"
#include "host/files/png_strokes.h"

namespace {

constexpr int kWide = 200, kHigh = 128;
constexpr uint32_t kBlack = 0x000000, kRed = 0xff0000, kGrey = 0x808080;

struct Shape {
  enum Kind { kLine, kArc } kind;
  double a, b, c, d, e;  // x0 y0 x1 y1, or cx cy r start sweep
};

struct Case {
  const char* name;
  std::vector<Shape> shapes;
  uint32_t rgb;
  double dash;  // on, off half of it; 0 for none
};

Shape Line(double x0, double y0, double x1, double y1) {
  return {Shape::kLine, x0, y0, x1, y1, 0};
}
Shape Arc(double cx, double cy, double r, double start, double sweep) {
  return {Shape::kArc, cx, cy, r, start, sweep};
}

// A picture of white pixels 0x??RRGGBB.
struct Picture {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWide, kHigh);
  Picture() {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  ~Picture() { cairo_surface_destroy(surface); }
  unsigned char* Data() const { return cairo_image_surface_get_data(surface); }
  int Stride() const { return cairo_image_surface_get_stride(surface); }
  uint32_t At(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(Data() + y * Stride())[x] & 0xffffff;
  }
};

// Each shape stroked on its own, as the picture's bands stroke them.
void DrawByCairo(const Case& c, Picture* picture) {
  cairo_t* cr = cairo_create(picture->surface);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, (c.rgb >> 16) / 255.0, (c.rgb >> 8 & 0xff) / 255.0,
                       (c.rgb & 0xff) / 255.0);
  const double dash[2] = {c.dash, c.dash / 2};
  cairo_set_dash(cr, dash, c.dash > 0 ? 2 : 0, 0);
  for (const Shape& s : c.shapes) {
    if (s.kind == Shape::kLine) {
      cairo_move_to(cr, s.a, s.b);
      cairo_line_to(cr, s.c, s.d);
    } else {
      cairo_new_sub_path(cr);
      (s.e >= 0 ? cairo_arc : cairo_arc_negative)(cr, s.a, s.b, s.c, s.d, s.d + s.e);
      if (std::fabs(s.e) >= 2 * kPi) cairo_close_path(cr);
    }
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(picture->surface);
}

// The same by spans, in bands of the rows cut at `cuts`; with `forget`,
// each shape drawn as if the band knew nothing of its pixels.
void DrawBySpans(const Case& c, const std::vector<int>& cuts, Picture* picture,
                 bool forget = false) {
  StrokePaint paint{c.rgb, c.dash, c.dash / 2};
  for (size_t band = 0; band + 1 < cuts.size(); ++band) {
    int top = cuts[band], bottom = cuts[band + 1];
    SpanBand rows(picture->Data() + top * picture->Stride(), picture->Stride(), kWide, top,
                  bottom);
    rows.NextColor(c.rgb);
    for (const Shape& s : c.shapes) {
      if (forget) rows.NextColor(c.rgb);
      if (s.kind == Shape::kLine) {
        StrokeLine(rows, paint, s.a, s.b, s.c, s.d);
      } else {
        StrokeArc(rows, paint, s.a, s.b, s.c, s.d, s.e);
      }
    }
  }
}

struct Difference {
  int most = 0;         // levels, in the channel that differs most
  int differing = 0;    // pixels more than kClose levels apart
  int inked = 0;        // pixels not white in cairo's picture
};
constexpr int kClose = 16;

Difference Compare(const Picture& spans, const Picture& cairo) {
  Difference d;
  for (int y = 0; y < kHigh; ++y) {
    for (int x = 0; x < kWide; ++x) {
      uint32_t p = spans.At(x, y), q = cairo.At(x, y);
      int most = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        most = std::max(most, std::abs(int(p >> shift & 0xff) - int(q >> shift & 0xff)));
      }
      d.most = std::max(d.most, most);
      d.differing += most > kClose;
      d.inked += q != 0xffffff;
    }
  }
  return d;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all = {
        {"dashed rapid", {Line(5.3, 10.2, 190.7, 80.4)}, kRed, 12},
        {"dashed rapid of short dashes", {Line(3, 120, 197, 7)}, kBlack, 2.5},
        {"arc across band edges", {Arc(100.2, 64.7, 40.3, 0.3, 2.5)}, kBlack, 0},
        {"arc clockwise", {Arc(90, 60, 25.5, 1, -4)}, kGrey, 0},
        {"dashed arc", {Arc(90, 60, 45, -0.5, 4.5)}, kBlack, 9},
        {"circle", {Arc(60.4, 60.6, 30.2, 0, 2 * kPi)}, kBlack, 0},
        {"dashed circle", {Arc(130, 64, 50, 0, 2 * kPi)}, kRed, 11},
        {"small circle", {Arc(20.5, 20.5, 2.5, 0, 2 * kPi)}, kBlack, 0},
        {"lines off the picture's edge",
         {Line(-50, 20, 250, 100), Line(-30, -30, -5, 200), Line(10, -40, 190, -2)},
         kBlack, 0},
        {"zero-length lines", {Line(50, 50, 50, 50), Line(80.5, 20.5, 80.5, 20.5)}, kBlack, 0},
        {"huge coordinates", {Line(-4e6, 30.5, 4e6, 90.3), Line(100.3, -3e6, 120.7, 3e6)},
         kBlack, 0},
        {"huge coordinates, dashed", {Line(-4e6, 30.5, 4e6, 90.3), Line(100.3, -3e6, 120.7, 3e6)},
         kRed, 7},
        {"overlapping lines", {Line(10, 10, 190, 110), Line(10, 11, 190, 111)}, kGrey, 0},
    };
    Case feeds{"feed lines at several angles", {}, kBlack, 0};
    for (double degrees : {0.0, 3.0, 15.0, 30.0, 45.0, 60.0, 80.0, 90.0, 120.0, 165.0}) {
      double a = degrees * kPi / 180;
      feeds.shapes.push_back(Line(100.3, 64.2, 100.3 + 60 * std::cos(a), 64.2 - 60 * std::sin(a)));
    }
    all.push_back(feeds);
    return all;
  }();
  return cases;
}

// Per-pixel differences come from where the two place a stroke's edge
// across a pixel: cairo samples it, the spans take its area. A differing
// pixel is one of a few along an edge; a dash out of place would show as
// pixels of full ink against white.
TEST(PngStrokes, MatchCairoWithinATolerance) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Picture spans, cairo;
    DrawBySpans(c, {0, kHigh}, &spans);
    DrawByCairo(c, &cairo);
    Difference d = Compare(spans, cairo);
    EXPECT_LE(d.most, 40);
    EXPECT_LE(d.differing, d.inked / 12) << "of " << d.inked << " inked";
  }
}

// The check can fail: a dash pattern shifted by half a dash is far off.
TEST(PngStrokes, ADashOutOfPlaceIsSeen) {
  Case c = Cases()[0];
  Picture spans, cairo;
  DrawBySpans(c, {0, kHigh}, &spans);
  Case shifted = c;
  Shape& line = shifted.shapes[0];
  double dx = line.c - line.a, dy = line.d - line.b, length = std::hypot(dx, dy);
  line.a += dx / length * c.dash / 2, line.b += dy / length * c.dash / 2;
  DrawByCairo(shifted, &cairo);
  EXPECT_GT(Compare(spans, cairo).most, 200);
}

// A pixel is the same whichever band draws it, however the rows are cut.
TEST(PngStrokes, BandsJoinWithoutSeams) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Picture whole, cut;
    DrawBySpans(c, {0, kHigh}, &whole);
    DrawBySpans(c, {0, 1, 33, 64, 65, 100, kHigh}, &cut);
    EXPECT_EQ(Compare(whole, cut).most, 0);
  }
}

// What the band learns of its pixels only spares work: a dense drawing,
// whose strokes fall mostly on pixels of their own colour until whole
// tiles of the band hold it, comes out as when each stroke knows nothing.
TEST(PngStrokes, WhatIsKnownOfThePixelsChangesNone) {
  for (double dash : {0.0, 6.0}) {
    SCOPED_TRACE(dash);
    Case dense{"dense", {}, kBlack, dash};
    uint32_t seed = 12345;
    auto next = [&seed](double low, double high) {
      seed = seed * 1664525u + 1013904223u;
      return low + (high - low) * (seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < 3000; ++i) {
      dense.shapes.push_back(Line(next(10, 190), next(5, 123), next(10, 190), next(5, 123)));
      if (i % 3 == 0) {
        dense.shapes.push_back(Arc(next(30, 170), next(20, 108), next(3, 40), next(-3, 3),
                                   next(-2 * kPi, 2 * kPi)));
      }
    }
    Picture remembered, forgotten, cut;
    DrawBySpans(dense, {0, kHigh}, &remembered);
    DrawBySpans(dense, {0, kHigh}, &forgotten, true);
    DrawBySpans(dense, {0, 7, 50, 91, kHigh}, &cut);
    EXPECT_EQ(Compare(remembered, forgotten).most, 0);
    EXPECT_EQ(Compare(remembered, cut).most, 0);
  }
}

}  // namespace
