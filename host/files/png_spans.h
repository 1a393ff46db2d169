// The shapes of one look in a band of the PNG that the spans draw
// (png_strokes.h): lines, arcs and circles of radii the spans take. They
// are gathered as the band's records are walked, then drawn a stripe of
// kStripeRows rows at a time, so that the rows drawn in stay in the
// processor's cache however the shapes wander over the band. A pixel gets
// the shapes that reach it in the order of their records, whichever band
// and stripe it is in.
#pragma once

#include <cairo/cairo.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/drawing/visit.h"
#include "host/files/png_strokes.h"
#include "host/files/png_view.h"

class SpanShapes {
 public:
  // The band's surface, rows top and down of the picture.
  SpanShapes(cairo_surface_t* band, int top, const PictureView& view);

  // Whether the spans draw the shape, whose box in pixels is `box`: if so
  // it is kept for Draw.
  bool Take(const EntityHeader* record, uint32_t readable, const PixelBox& box);
  // Draws the shapes kept, of one colour and dash (StrokePaint), and lets
  // go of them.
  void Draw(const StrokePaint& paint);

 private:
  static constexpr int kStripeRows = 48;
  using Shape = std::pair<const EntityHeader*, uint32_t>;

  cairo_surface_t* surface_;
  SpanBand band_;
  const PictureView& view_;
  std::vector<std::vector<Shape>> stripes_;
};
