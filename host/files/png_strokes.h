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

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows [top, bottom) of the picture held at data, `stride` bytes a row,
// `width` pixels each: a pixel is a 32-bit word 0x??RRGGBB. Beside them, a
// bit a pixel of those found to hold the colour drawn: the strokes of a
// dense drawing fall mostly on pixels of their own colour, and a bit is
// far sooner had than the pixel. And for each tile of kTileColumns by
// kTileRows pixels, counted from the band's top, how many of its pixels
// are not known yet: a stroke passes over a tile known whole without
// looking at its rows.
class SpanBand {
 public:
  static constexpr int kTileColumns = 16, kTileRows = 24;
  static_assert(kTileColumns * kTileRows <= 0xffff, "a tile's count is of 16 bits");

  SpanBand(unsigned char* data, int stride, int width, int top, int bottom);

  // What is drawn next is in `rgb`: what was known of another colour's
  // pixels is forgotten. Called before each colour's strokes, and again
  // after anything else has drawn in another colour.
  void NextColor(uint32_t rgb);

  // Strokes draw in rows [top, bottom) of the band alone, until clipped
  // again.
  void Clip(int top, int bottom) { clipTop_ = top, clipBottom_ = bottom; }

  int Width() const { return width_; }
  int Top() const { return clipTop_; }
  int Bottom() const { return clipBottom_; }
  uint32_t* Row(int y) const {
    return reinterpret_cast<uint32_t*>(data_ + static_cast<long>(y - top_) * stride_);
  }
  // Whether the pixels [left, right] of row y are all known to hold the
  // colour: learnt from a pixel when it is drawn over. False whatever they
  // hold for a colour that doesn't settle (StrokePaint::Settles).
  bool AllKnown(int left, int right, int y) const {
    if (!settles_) return false;
    size_t from = Bit(left, y), to = Bit(right, y), first = from / 32, last = to / 32;
    uint32_t head = ~0u << (from % 32), tail = ~0u >> (31 - to % 32);
    if (first == last) return (known_[first] & head & tail) == (head & tail);
    if ((known_[first] & head) != head || (known_[last] & tail) != tail) return false;
    for (size_t word = first + 1; word < last; ++word) {
      if (known_[word] != ~0u) return false;
    }
    return true;
  }
  // Blends each pixel x of row y from left to right that isn't known to
  // hold the colour towards `rgb` by the part of it partOf(x) covers, as
  // cairo's image backend blends an opaque colour through a mask of 8
  // bits; a pixel that holds the colour, before or after, is known from
  // then on. Kept beside the strokes, which alone draw with it.
  template <typename PartOf>
  void DrawRow(int y, int left, int right, uint32_t rgb, const PartOf& partOf);

  // The last row of the tiles that hold row y.
  int TileRowEnd(int y) const { return y + (kTileRows - 1) - (y - top_) % kTileRows; }
  // Whether every pixel of the tiles that hold columns [left, right] of
  // the tiles' row that holds y is known: then so are those columns in
  // each of its rows. A tile is looked over whole the first time it is
  // asked about for a colour; after that its pixels change only as they
  // are drawn (DrawRow), so that what is known of it stays all there is.
  bool TilesKnown(int left, int right, int y) {
    if (!settles_) return false;
    size_t tileRow = static_cast<size_t>((y - top_) / kTileRows) * tilesAcross_;
    bool known = true;
    for (size_t tile = tileRow + left / kTileColumns; tile <= tileRow + right / kTileColumns;
         ++tile) {
      if (!lookedOver_[tile]) LookOver(tile);
      known = known && unknown_[tile] == 0;
    }
    return known;
  }

 private:
  size_t Bit(int x, int y) const { return static_cast<size_t>(y - top_) * width_ + x; }
  void Learn(int x, int y) {
    size_t bit = Bit(x, y);
    uint32_t& word = known_[bit / 32];
    uint32_t mask = 1u << (bit % 32);
    if (word & mask) return;
    word |= mask;
    --unknown_[static_cast<size_t>((y - top_) / kTileRows) * tilesAcross_ + x / kTileColumns];
  }
  void LookOver(size_t tile);
  bool Settled(uint32_t pixel) const { return settles_ && (pixel & 0xffffff) == rgb_; }

  unsigned char* data_;
  int stride_, width_, top_, bottom_;
  int clipTop_, clipBottom_;
  uint32_t rgb_ = 0;
  bool settles_ = false;
  std::vector<uint32_t> known_;
  int tilesAcross_;
  // The pixels of each tile, a row of tiles after another, how many of
  // them are not known yet, and whether it has been looked over.
  std::vector<uint16_t> tilePixels_, unknown_;
  std::vector<unsigned char> lookedOver_;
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
void StrokeLine(SpanBand& band, const StrokePaint& paint, double x0, double y0,
                double x1, double y1);

// An arc about (cx, cy) of radius r in pixels, from the angle `start`
// through `sweep` radians, both as cairo takes them (from the x axis
// towards y, which grows downwards), |sweep| at most a turn; a full turn is
// a circle. Meant for radii of a few pixels and up, where the stroke's
// sides are near straight across a pixel (kLeastStrokedRadius).
void StrokeArc(SpanBand& band, const StrokePaint& paint, double cx, double cy, double r,
               double start, double sweep);

constexpr double kLeastStrokedRadius = 2;
