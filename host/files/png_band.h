// One band of the PNG's rows as they stand, read to tell whether drawing
// in a colour would change any of its pixels (see Settled and TextBatch).
#pragma once

#include <cairo/cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/files/colors.h"
#include "host/files/png_view.h"

// The colour as an RGB24 pixel holds it, where drawing it over a pixel of
// its own colour leaves that pixel as it is at any coverage: each channel
// 0 or 255, for which a blend of the colour with itself is exact. No pixel
// holds the value given for any other colour.
constexpr uint32_t kUnsettling = 1u << 24;

inline uint32_t SettlingColor(uint8_t color) {
  Rgb rgb = PaperColor(color);
  auto pure = [](uint8_t c) { return c == 0 || c == 255; };
  if (!pure(rgb.r) || !pure(rgb.g) || !pure(rgb.b)) return kUnsettling;
  return uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
}

// The rows of one band as they stand, read to tell whether drawing in a
// colour would change any of its pixels; cairo is asked to finish with the
// surface before a read that follows a drawing. What is known of its tiles of
// kTile x kTile pixels saves reading them again and again: a tile found to
// hold the colour in every pixel holds it until the colour changes, as
// drawing the colour leaves such pixels as they are; one found mixed is
// read again only once something has been drawn over it.
class BandPixels {
 public:
  // The band's surface, rows top and down of the picture.
  BandPixels(cairo_surface_t* band, int top)
      : band_(band),
        data_(cairo_image_surface_get_data(band)),
        stride_(cairo_image_surface_get_stride(band)),
        width_(cairo_image_surface_get_width(band)),
        top_(top),
        bottom_(top + cairo_image_surface_get_height(band)),
        tilesWide_((width_ + kTile - 1) / kTile),
        tiles_(static_cast<size_t>(tilesWide_) * ((bottom_ - top_ + kTile - 1) / kTile)) {}

  int Top() const { return top_; }
  int Bottom() const { return bottom_; }

  // What is drawn next is in `color` (SettlingColor).
  void Settle(uint32_t color) {
    rgb_ = color;
    std::fill(tiles_.begin(), tiles_.end(), kUnknown);
  }
  bool Settling() const { return rgb_ != kUnsettling; }

  // Whether the pixels of row y whose squares reach [from, to] all hold the
  // colour. Rows outside the band and columns outside the picture are drawn
  // by no one here, and hold anything.
  bool RowHolds(int y, double from, double to) {
    if (!Settling()) return false;
    if (y < top_ || y >= bottom_ || !(to >= 0) || !(from < width_)) return true;
    if (drawn_) cairo_surface_flush(band_), drawn_ = false;
    // Both within [0, width) once clamped, where the cast rounds down.
    int first = static_cast<int>(std::max(0.0, from));
    int last = static_cast<int>(std::min(width_ - 1.0, to));
    for (int tile = first / kTile; tile <= last / kTile; ++tile) {
      if (Tile(tile, (y - top_) / kTile) == kSolid) continue;
      int end = std::min(last, tile * kTile + kTile - 1);
      for (int x = std::max(first, tile * kTile); x <= end; ++x) {
        if (!Holds(x, y)) return false;
      }
    }
    return true;
  }

  // Whether RowHolds holds for each row from `first` to `last`: taken a
  // tile at a time, so that a tile found solid answers for all its rows.
  bool BoxHolds(int first, int last, double from, double to) {
    if (!Settling()) return false;
    first = std::max(first, top_), last = std::min(last, bottom_ - 1);
    if (first > last || !(to >= 0) || !(from < width_)) return true;
    if (drawn_) cairo_surface_flush(band_), drawn_ = false;
    int left = static_cast<int>(std::max(0.0, from));
    int right = static_cast<int>(std::min(width_ - 1.0, to));
    for (int ty = (first - top_) / kTile; ty <= (last - top_) / kTile; ++ty) {
      int y0 = std::max(first, top_ + ty * kTile), y1 = std::min(last, top_ + ty * kTile + kTile - 1);
      for (int tile = left / kTile; tile <= right / kTile; ++tile) {
        if (Tile(tile, ty) == kSolid) continue;
        int x0 = std::max(left, tile * kTile), x1 = std::min(right, tile * kTile + kTile - 1);
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            if (!Holds(x, y)) return false;
          }
        }
      }
    }
    return true;
  }

  // Something was drawn within the box, in pixels: the mixed tiles it
  // reaches are to be read again.
  void Drawn(double left, double top, double right, double bottom) {
    drawn_ = true;
    int first = std::max(top_, PixelAt(top - 1)), last = std::min(bottom_ - 1, PixelAt(bottom + 1));
    int tileLeft = std::max(0, PixelAt(left - 1)) / kTile;
    int tileRight = std::min(width_ - 1, PixelAt(right + 1)) / kTile;
    if (first > last || tileLeft > tileRight) return;
    for (int ty = (first - top_) / kTile; ty <= (last - top_) / kTile; ++ty) {
      for (int tx = tileLeft; tx <= tileRight; ++tx) {
        uint8_t& state = tiles_[static_cast<size_t>(ty) * tilesWide_ + tx];
        if (state == kMixed) state = kUnknown;
      }
    }
  }

 private:
  static constexpr int kTile = 8;
  enum : uint8_t { kUnknown, kSolid, kMixed };

  bool Holds(int x, int y) const {
    const auto* row = reinterpret_cast<const uint32_t*>(data_ + ptrdiff_t{y - top_} * stride_);
    return (row[x] & 0xffffff) == rgb_;
  }

  uint8_t Tile(int tx, int ty) {
    uint8_t& state = tiles_[static_cast<size_t>(ty) * tilesWide_ + tx];
    if (state != kUnknown) return state;
    state = kSolid;
    int yEnd = std::min(bottom_, top_ + (ty + 1) * kTile);
    int xEnd = std::min(width_, (tx + 1) * kTile);
    for (int y = top_ + ty * kTile; y < yEnd && state == kSolid; ++y) {
      for (int x = tx * kTile; x < xEnd; ++x) {
        if (!Holds(x, y)) {
          state = kMixed;
          break;
        }
      }
    }
    return state;
  }

  cairo_surface_t* band_;
  const unsigned char* data_;
  int stride_, width_, top_, bottom_;
  bool drawn_ = true;  // since the last read
  uint32_t rgb_ = kUnsettling;
  int tilesWide_;
  std::vector<uint8_t> tiles_;
};
