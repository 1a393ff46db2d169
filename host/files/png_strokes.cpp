#include "host/files/png_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "host/base/numbers.h"
#include "host/files/png_blend.h"

namespace {

constexpr double kHalfWidth = 0.5;  // of a stroke of one pixel
// Dash pieces a pixel may meet along the stroke before it is given their
// share of it instead: dashes far shorter than a pixel are a grey line.
constexpr double kMostPieces = 16;

// The part of a pixel's unit square, centred at 0, on the near side of a
// line across it: the points e with e.n <= v, for a unit normal n whose
// components are of sizes a >= b. The square's area along n is a
// trapezoid: rising over b, flat over a - b, falling over b.
struct SquareCut {
  double a, half, inner, halfA, perA, perTwoAB;

  SquareCut(double nx, double ny) {
    nx = std::fabs(nx), ny = std::fabs(ny);
    a = std::max(nx, ny);
    // A corner's triangle narrower than this is taken as none, so that
    // its reciprocal stays a number.
    double b = std::min(nx, ny) > 1e-9 ? std::min(nx, ny) : 0;
    half = (a + b) / 2, inner = (a - b) / 2, halfA = a / 2, perA = 1 / a;
    perTwoAB = b > 0 ? 1 / (2 * a * b) : 0;
  }

  double Below(double v) const {
    if (v <= -half) return 0;
    if (v >= half) return 1;
    double w = std::fabs(v);
    // Past w on the far side: the flat part's strip, or the corner's
    // triangle (where b > 0, as w < half = inner otherwise).
    double beyond = w <= inner ? (halfA - w) * perA : (half - w) * (half - w) * perTwoAB;
    return v < 0 ? beyond : 1 - beyond;
  }
  double Between(double from, double to) const { return Below(to) - Below(from); }
};

// The part of the pixel along the stroke that its on pieces cover: the
// pixel's centre at `s` along a stroke of `length`, the pixel's own
// distances `scale` times those along the stroke (1 on a line, the
// centre's radius over the arc's on an arc).
double Along(const SquareCut& cut, const StrokePaint& paint, double s, double length,
             double scale) {
  double reach = cut.half / scale;
  double from = std::max(0.0, s - reach), to = std::min(length, s + reach);
  if (!(from < to)) return 0;
  if (paint.on <= 0 && from == s - reach && to == s + reach) return 1;
  if (paint.on <= 0) return cut.Between(-s * scale, (length - s) * scale);
  double period = paint.on + paint.off;
  double first = std::floor(from / period), last = std::floor(to / period);
  if (last - first > kMostPieces) {
    return paint.on / period * cut.Between(-s * scale, (length - s) * scale);
  }
  double part = 0;
  for (double k = first; k <= last; ++k) {
    double on = k * period, off = std::min(length, on + paint.on);
    if (on < off) part += cut.Between((on - s) * scale, (off - s) * scale);
  }
  return part;
}

// The pixel blended towards the colour by the part covered, as cairo's
// image backend blends an opaque colour through a mask of 8 bits.
inline void Blend(uint32_t* pixel, uint32_t rgb, double part) {
  BlendOver(pixel, rgb, static_cast<int>(part * 255 + 0.5));
}

}  // namespace

template <typename PartOf>
void SpanBand::DrawRow(int y, int left, int right, uint32_t rgb, const PartOf& partOf) {
  // The pixels are stores of the type of the band's own words: what the
  // loop needs of the band is taken out of it first.
  uint32_t* row = Row(y);
  const uint32_t* known = known_.data();
  size_t rowBit = Bit(0, y);
  bool settles = settles_;
  for (int x = left; x <= right; ++x) {
    size_t bit = rowBit + x;
    if (settles && (known[bit / 32] >> (bit % 32) & 1)) continue;
    double part = partOf(x);
    if (!(part > 0)) continue;
    if (!Settled(row[x])) Blend(&row[x], rgb, part);
    if (Settled(row[x])) Learn(x, y);
  }
}

namespace {

// The whole number at or below v, for v well within the range of int.
inline int Floor(double v) {
  int i = static_cast<int>(v);
  return i - (v < i);
}

// The rows of the band from `from` to `to` in pixels, as [*first, *last].
inline bool RowsOf(const SpanBand& band, double from, double to, int* first, int* last) {
  *first = Floor(std::max(band.Top() - 1.0, from));
  *last = Floor(std::min(static_cast<double>(band.Bottom()), to));
  *first = std::max(*first, band.Top()), *last = std::min(*last, band.Bottom() - 1);
  return *first <= *last;
}

// The columns of the picture from `from` to `to` in pixels.
inline bool ColumnsOf(const SpanBand& band, double from, double to, int* first, int* last) {
  *first = Floor(std::max(-1.0, from));
  *last = Floor(std::min(static_cast<double>(band.Width()), to));
  *first = std::max(*first, 0), *last = std::min(*last, band.Width() - 1);
  return *first <= *last;
}

// An arc's box in pixels: its ends, in the directions (startX, startY)
// and (endX, endY) from its centre, and the points of its circle on the
// axes that it passes.
void ArcBox(double cx, double cy, double r, double start, double sweep, double startX,
            double startY, double endX, double endY, double box[4]) {
  box[0] = cx + r * std::min(startX, endX), box[2] = cx + r * std::max(startX, endX);
  box[1] = cy + r * std::min(startY, endY), box[3] = cy + r * std::max(startY, endY);
  double direction = sweep < 0 ? -1 : 1;
  for (int quarter = 0; quarter < 4; ++quarter) {
    double passed = std::fmod((quarter * kPi / 2 - start) * direction, 2 * kPi);
    if (passed < 0) passed += 2 * kPi;
    if (passed > std::fabs(sweep)) continue;
    static constexpr int kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    double x = cx + r * kCos[quarter], y = cy + r * kSin[quarter];
    box[0] = std::min(box[0], x), box[2] = std::max(box[2], x);
    box[1] = std::min(box[1], y), box[3] = std::max(box[3], y);
  }
}

// What an arc's pixel is given: the part of it across the ring, times the
// part along the arc, near its start seen from both sides of the circle.
struct ArcPart {
  const StrokePaint& paint;
  double cx, cy, r, start, direction, length, turn, halfSweep;
  bool whole;  // a full turn, undashed: every pixel of the ring is on it
  // The directions of the arc's ends from its centre, and whether its
  // pixels are those past both (at most half a turn) or either.
  double startX, startY, endX, endY;
  bool pastBoth;

  ArcPart(const StrokePaint& p, double x, double y, double radius, double from, double sweep)
      : paint(p), cx(x), cy(y), r(radius), start(from), direction(sweep < 0 ? -1.0 : 1.0),
        length(std::fabs(sweep) * radius), turn(2 * kPi * radius),
        halfSweep(std::fabs(sweep) / 2), whole(std::fabs(sweep) >= 2 * kPi && p.on <= 0),
        startX(std::cos(from)), startY(std::sin(from)), endX(std::cos(from + sweep)),
        endY(std::sin(from + sweep)), pastBoth(std::fabs(sweep) <= kPi) {}

  // Whether the pixel about (dx, dy) from the centre lies on the arc a
  // pixel's reach from either end: there the part along is whole.
  bool Inside(double dx, double dy) const {
    constexpr double kClear = 0.75;  // beyond a pixel's half diagonal
    double pastStart = direction * (startX * dy - startY * dx);
    double beforeEnd = direction * (dx * endY - dy * endX);
    return pastBoth ? pastStart >= kClear && beforeEnd >= kClear
                    : pastStart >= kClear || beforeEnd >= kClear;
  }

  double operator()(double x, double y) const {
    double dx = x - cx, dy = y - cy, rho = std::sqrt(dx * dx + dy * dy);
    if (!(rho > 0)) return 0;
    double perRho = 1 / rho;
    SquareCut cut(dx * perRho, dy * perRho);
    double off = rho - r;
    double across = cut.Between(-kHalfWidth - off, kHalfWidth - off);
    if (across <= 0 || whole || (paint.on <= 0 && Inside(dx, dy))) return across;
    // The angle from the start in the arc's direction, within half a turn
    // of the arc's middle.
    double angle = (std::atan2(dy, dx) - start) * direction - halfSweep;
    angle -= 2 * kPi * std::floor((angle + kPi) / (2 * kPi));
    double s = (angle + halfSweep) * r, scale = rho / r;
    return across * (Along(cut, paint, s, length, scale) +
                     Along(cut, paint, s - turn, length, scale) +
                     Along(cut, paint, s + turn, length, scale));
  }
};

}  // namespace

SpanBand::SpanBand(unsigned char* data, int stride, int width, int top, int bottom)
    : data_(data),
      stride_(stride),
      width_(width),
      top_(top),
      bottom_(bottom),
      clipTop_(top),
      clipBottom_(bottom),
      known_((static_cast<size_t>(width) * (bottom - top) + 31) / 32),
      tilesAcross_((width + kTileColumns - 1) / kTileColumns) {
  for (int row = top; row < bottom; row += kTileRows) {
    for (int column = 0; column < width; column += kTileColumns) {
      int pixels = std::min(kTileColumns, width - column) * std::min(kTileRows, bottom - row);
      tilePixels_.push_back(static_cast<uint16_t>(pixels));
    }
  }
  unknown_ = tilePixels_;
  lookedOver_.assign(tilePixels_.size(), 0);
}

void SpanBand::NextColor(uint32_t rgb) {
  StrokePaint paint{rgb};
  settles_ = paint.Settles();
  rgb_ = rgb;
  std::fill(known_.begin(), known_.end(), 0u);
  std::copy(tilePixels_.begin(), tilePixels_.end(), unknown_.begin());
  std::fill(lookedOver_.begin(), lookedOver_.end(), 0);
}

void SpanBand::LookOver(size_t tile) {
  lookedOver_[tile] = 1;
  if (unknown_[tile] == 0) return;
  int top = top_ + static_cast<int>(tile / tilesAcross_) * kTileRows;
  int left = static_cast<int>(tile % tilesAcross_) * kTileColumns;
  int bottom = std::min(bottom_, top + kTileRows), right = std::min(width_, left + kTileColumns);
  for (int y = top; y < bottom; ++y) {
    const uint32_t* row = Row(y);
    for (int x = left; x < right; ++x) {
      if ((row[x] & 0xffffff) == rgb_) Learn(x, y);
    }
  }
}

namespace {

// The columns [*left, *right] that a line from (x0, y0) to (x1, y1) can
// reach in a row: its part within half its width of the row, that wide
// again; and the same over several rows, holding those of each.
struct LineReach {
  double x0, y0, x1, y1, low, high, xPerY;

  LineReach(double fromX, double fromY, double toX, double toY)
      : x0(fromX), y0(fromY), x1(toX), y1(toY), low(std::min(fromY, toY)),
        high(std::max(fromY, toY)), xPerY(toY != fromY ? (toX - fromX) / (toY - fromY) : 0) {}

  // The columns of row y alone.
  bool Columns(const SpanBand& band, int y, int* left, int* right) const {
    double from = std::min(x0, x1), to = std::max(x0, x1);
    if (y1 != y0) {
      from = Across(std::max(low, y - kHalfWidth));
      to = Across(std::min(high, y + 1 + kHalfWidth));
      if (from > to) std::swap(from, to);
    }
    return ColumnsOf(band, from - kHalfWidth, to + kHalfWidth, left, right);
  }
  // Those of rows [top, bottom], which hold those of each.
  bool Columns(const SpanBand& band, int top, int bottom, int* left, int* right) const {
    double from = std::min(x0, x1), to = std::max(x0, x1);
    if (y1 != y0) {
      double ends[4] = {Across(std::max(low, top - kHalfWidth)),
                        Across(std::min(high, top + 1 + kHalfWidth)),
                        Across(std::max(low, bottom - kHalfWidth)),
                        Across(std::min(high, bottom + 1 + kHalfWidth))};
      // A slope too steep for a number bounds nothing: a row alone then
      // reaches across the band.
      if (std::isnan(ends[0] + ends[1] + ends[2] + ends[3])) {
        return ColumnsOf(band, -1, band.Width(), left, right);
      }
      from = std::min(std::min(ends[0], ends[1]), std::min(ends[2], ends[3]));
      to = std::max(std::max(ends[0], ends[1]), std::max(ends[2], ends[3]));
    }
    return ColumnsOf(band, from - kHalfWidth, to + kHalfWidth, left, right);
  }
  double Across(double y) const { return x0 + (y - y0) * xPerY; }
};

// What a line's pixels are given: the part of each across the line, times
// the part along it (Along).
struct LinePart {
  double x0, y0, length, ux, uy;
  SquareCut cut;

  LinePart(double fromX, double fromY, double dx, double dy, double span)
      : x0(fromX), y0(fromY), length(span), ux(dx / span), uy(dy / span), cut(ux, uy) {}

  void Row(SpanBand& band, const StrokePaint& paint, int y, int left, int right) const {
    double ry = y + 0.5 - y0;
    band.DrawRow(y, left, right, paint.rgb, [&](int x) {
      double rx = x + 0.5 - x0;
      double across = -rx * uy + ry * ux, along = rx * ux + ry * uy;
      double part = cut.Between(-kHalfWidth - across, kHalfWidth - across);
      // Within half a pixel's reach of neither end, an undashed line
      // covers the pixel whole along it.
      bool clear = along - cut.half >= 0 && along + cut.half <= length;
      if (part > 0 && !(paint.on <= 0 && clear)) part *= Along(cut, paint, along, length, 1);
      return part;
    });
  }
};

// A line of the paint's dashes, or solid. Rows are passed over a row of
// tiles at a time where the tiles the line reaches are known whole, and
// the line's pixels are set up for only once a row is not.
void StrokeSpans(SpanBand& band, const StrokePaint& paint, double x0, double y0, double x1,
                 double y1) {
  LineReach reach(x0, y0, x1, y1);
  int first, last;
  if (!RowsOf(band, reach.low - kHalfWidth, reach.high + kHalfWidth, &first, &last)) return;
  std::optional<LinePart> partOf;
  int left, right;
  for (int tiles = first; tiles <= last;) {
    int end = std::min(last, band.TileRowEnd(tiles));
    if (!reach.Columns(band, tiles, end, &left, &right) || band.TilesKnown(left, right, tiles)) {
      tiles = end + 1;
      continue;
    }
    if (!partOf) {
      double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
      if (!(length > 0)) return;
      partOf.emplace(x0, y0, dx, dy, length);
    }
    for (int y = tiles; y <= end; ++y) {
      if (reach.Columns(band, y, &left, &right) && !band.AllKnown(left, right, y)) {
        partOf->Row(band, paint, y, left, right);
      }
    }
    tiles = end + 1;
  }
}

// The part [*from, *to] of the line from (x0, y0) along (ux, uy) that
// lies within a few pixels of the band; false for none.
bool Within(const SpanBand& band, double x0, double y0, double ux, double uy, double* from,
            double* to) {
  constexpr double kBeside = 2;
  const double low[2] = {-kBeside, band.Top() - kBeside};
  const double high[2] = {band.Width() + kBeside, band.Bottom() + kBeside};
  const double start[2] = {x0, y0}, step[2] = {ux, uy};
  for (int axis = 0; axis < 2; ++axis) {
    if (step[axis] == 0) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
      continue;
    }
    double enter = (low[axis] - start[axis]) / step[axis];
    double leave = (high[axis] - start[axis]) / step[axis];
    if (enter > leave) std::swap(enter, leave);
    *from = std::max(*from, enter), *to = std::min(*to, leave);
  }
  return *from < *to;
}

// The ring an arc's stroke lies in, and its columns in rows [top, bottom]:
// within the outer circle at the rows' nearest, outside the inner one at
// their farthest. Left and right of the inner circle, or across it where
// it is narrower than a pixel, so that no pixel is drawn twice. The same
// bounds for a row taken alone or among others, so that the columns of
// several rows hold those of each.
struct Ring {
  double cx, cy, outer, inner;

  int Ranges(int top, int bottom, double ranges[2][2]) const {
    double nearY = std::max(0.0, std::max(top - cy, cy - (bottom + 1)));
    double farY = std::max(std::fabs(top - cy), std::fabs(bottom + 1 - cy));
    if (nearY >= outer) return 0;
    double out = std::sqrt(outer * outer - nearY * nearY);
    double in = farY < inner ? std::sqrt(inner * inner - farY * farY) : 0;
    ranges[0][0] = cx - out, ranges[0][1] = cx - in;
    ranges[1][0] = cx + in, ranges[1][1] = cx + out;
    if (in >= 1) return 2;
    ranges[0][1] = cx + out;
    return 1;
  }
};

constexpr double kReach = kHalfWidth + 1;  // the pixel's square beside the stroke

// The columns of a range of the ring within the box.
bool RingColumns(const SpanBand& band, const double range[2], const double box[4], int* left,
                 int* right) {
  return ColumnsOf(band, std::max(range[0], box[0] - kReach),
                   std::min(range[1], box[2] + kReach), left, right);
}

// Whether the tiles the ring reaches within the box in rows [top, bottom],
// of one row of tiles, are known whole.
bool RingKnown(SpanBand& band, const Ring& ring, const double box[4], int top,
               int bottom) {
  double ranges[2][2];
  int count = ring.Ranges(top, bottom, ranges), left, right;
  for (int i = 0; i < count; ++i) {
    if (RingColumns(band, ranges[i], box, &left, &right) && !band.TilesKnown(left, right, top)) {
      return false;
    }
  }
  return true;
}

void StrokeRingRow(SpanBand& band, const StrokePaint& paint, const ArcPart& partOf,
                   const Ring& ring, const double box[4], int y) {
  double ranges[2][2];
  int count = ring.Ranges(y, y, ranges), left, right;
  for (int i = 0; i < count; ++i) {
    if (RingColumns(band, ranges[i], box, &left, &right) && !band.AllKnown(left, right, y)) {
      band.DrawRow(y, left, right, paint.rgb, [&](int x) { return partOf(x + 0.5, y + 0.5); });
    }
  }
}

// Dashes whose gaps are this wide or wider share no pixel, a pixel
// reaching less than a pixel's diagonal along the line.
constexpr double kApartGap = 1.5;

}  // namespace

void StrokeLine(SpanBand& band, const StrokePaint& paint, double x0, double y0,
                double x1, double y1) {
  if (paint.on <= 0 || paint.off < kApartGap) {
    StrokeSpans(band, paint, x0, y0, x1, y1);
    return;
  }
  double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return;
  // Each dash on its own, as a solid line: the gaps are passed over, and
  // so are the dashes of the line's part that lies beyond the band.
  StrokePaint solid{paint.rgb};
  double period = paint.on + paint.off, ux = dx / length, uy = dy / length;
  double from = 0, to = length;
  if (!Within(band, x0, y0, ux, uy, &from, &to)) return;
  // A dash's ends are those of its number, whichever band draws it.
  for (double dash = std::floor(from / period); dash * period < to; ++dash) {
    double on = dash * period, off = std::min(length, on + paint.on);
    StrokeSpans(band, solid, x0 + ux * on, y0 + uy * on, x0 + ux * off, y0 + uy * off);
  }
}

void StrokeArc(SpanBand& band, const StrokePaint& paint, double cx, double cy, double r,
               double start, double sweep) {
  if (!(r > 0) || sweep == 0) return;
  sweep = std::max(-2 * kPi, std::min(2 * kPi, sweep));
  Ring ring{cx, cy, r + kHalfWidth, r - kHalfWidth};
  // The circle's box until a row of tiles is met that isn't known whole:
  // then the arc's own, whose ends take their sines.
  double box[4] = {cx - r, cy - r, cx + r, cy + r};
  int first, last;
  if (!RowsOf(band, box[1] - kReach, box[3] + kReach, &first, &last)) return;
  std::optional<ArcPart> partOf;
  for (int tiles = first; tiles <= last;) {
    int end = std::min(last, band.TileRowEnd(tiles));
    if (RingKnown(band, ring, box, tiles, end)) {
      tiles = end + 1;
      continue;
    }
    if (!partOf) {
      partOf.emplace(paint, cx, cy, r, start, sweep);
      ArcBox(cx, cy, r, start, sweep, partOf->startX, partOf->startY, partOf->endX,
             partOf->endY, box);
      int boxFirst, boxLast;
      if (!RowsOf(band, box[1] - kReach, box[3] + kReach, &boxFirst, &boxLast)) return;
      tiles = std::max(tiles, boxFirst), last = std::min(last, boxLast);
      continue;
    }
    for (int y = tiles; y <= end; ++y) StrokeRingRow(band, paint, *partOf, ring, box, y);
    tiles = end + 1;
  }
}
