// The PNG's lines and arcs of one pixel's width, drawn straight into a
// band's RGB24 pixels as cairo's image backend strokes them with butt caps:
// each pixel blended towards the colour by the part of its square the
// stroke covers. The part is the pixel's square cut by the stroke's two
// sides (exactly, for an infinite strip) times the square cut by the caps
// and dash ends along it, so that it differs from the true area only at
// the corners of a dash or an end. Dashes run from the start of the shape
// as cairo's do: on for `on` pixels, off for `off`, along the line or
// along the arc's middle, around a circle from its start across to its end
// again. A pixel's value depends only on the shape and the pixel, never on
// the band that draws it, so that bands join without seams.
#pragma once

#include <cstdint>

// The rows [top, bottom) of the picture held at data, `stride` bytes a row,
// `width` pixels each: a pixel is a 32-bit word 0x??RRGGBB.
struct BandImage {
  unsigned char* data;
  int stride, width, top, bottom;
};

// How a stroke is drawn: its colour 0xRRGGBB, and its dash pattern in
// pixels, or none when `on` is 0. A colour whose channels are each 0 or
// 255 blends with itself to itself at any coverage: pixels that hold it
// already are passed over without their coverage.
struct StrokePaint {
  uint32_t rgb;
  double on = 0, off = 0;

  bool Settles() const {
    for (int shift = 0; shift <= 16; shift += 8) {
      uint32_t channel = (rgb >> shift) & 0xff;
      if (channel != 0 && channel != 0xff) return false;
    }
    return true;
  }
};

// A line from (x0, y0) to (x1, y1) in the picture's pixels, y down. One of
// no length draws nothing, as cairo's butt caps do.
void StrokeLine(const BandImage& band, const StrokePaint& paint, double x0, double y0,
                double x1, double y1);

// An arc about (cx, cy) of radius r in pixels, from the angle `start`
// through `sweep` radians, both as cairo takes them (from the x axis
// towards y, which grows downwards), |sweep| at most a turn; a full turn is
// a circle. Meant for radii of a few pixels and up, where the stroke's
// sides are near straight across a pixel (kLeastStrokedRadius).
void StrokeArc(const BandImage& band, const StrokePaint& paint, double cx, double cy, double r,
               double start, double sweep);

constexpr double kLeastStrokedRadius = 2;
