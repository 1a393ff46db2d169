#include "host/files/png_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/base/numbers.h"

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
  double a, b, half, inner, twoAB;

  SquareCut(double nx, double ny) {
    nx = std::fabs(nx), ny = std::fabs(ny);
    a = std::max(nx, ny), b = std::min(nx, ny);
    half = (a + b) / 2, inner = (a - b) / 2, twoAB = 2 * a * b;
  }

  double Below(double v) const {
    if (v <= -half) return 0;
    if (v >= half) return 1;
    double w = std::fabs(v);
    // Past w on the far side: the flat part's strip, or the corner's
    // triangle (where b > 0, as w < half = inner otherwise).
    double beyond = w <= inner ? (a / 2 - w) / a : (half - w) * (half - w) / twoAB;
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

inline uint32_t Mul(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 0x80;
  return (t + (t >> 8)) >> 8;
}

// The pixel blended towards the colour by the part covered, as cairo's
// image backend blends an opaque colour through a mask of 8 bits.
inline void Blend(uint32_t* pixel, uint32_t rgb, double part) {
  int mask = static_cast<int>(part * 255 + 0.5);
  if (mask <= 0) return;
  uint32_t old = *pixel;
  if (mask >= 255) {
    *pixel = (old & 0xff000000u) | rgb;
    return;
  }
  uint32_t keep = 255 - static_cast<uint32_t>(mask), blended = old & 0xff000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t channel = Mul((rgb >> shift) & 0xff, mask) + Mul((old >> shift) & 0xff, keep);
    blended |= std::min(channel, 255u) << shift;
  }
  *pixel = blended;
}

uint32_t* Row(const BandImage& band, int y) {
  return reinterpret_cast<uint32_t*>(band.data + static_cast<ptrdiff_t>(y - band.top) *
                                                     band.stride);
}

// The rows of the band from `from` to `to` in pixels, as [*first, *last].
bool RowsOf(const BandImage& band, double from, double to, int* first, int* last) {
  double top = std::max(static_cast<double>(band.top), std::floor(from));
  double bottom = std::min(band.bottom - 1.0, std::floor(to));
  if (!(top <= bottom)) return false;
  *first = static_cast<int>(top), *last = static_cast<int>(bottom);
  return true;
}

// The columns of the picture from `from` to `to` in pixels.
bool ColumnsOf(const BandImage& band, double from, double to, int* first, int* last) {
  double left = std::max(0.0, std::floor(from));
  double right = std::min(band.width - 1.0, std::floor(to));
  if (!(left <= right)) return false;
  *first = static_cast<int>(left), *last = static_cast<int>(right);
  return true;
}

// An arc's box in pixels: its ends, and the points of its circle on the
// axes that it passes.
void ArcBox(double cx, double cy, double r, double start, double sweep, double box[4]) {
  double end = start + sweep;
  box[0] = cx + r * std::min(std::cos(start), std::cos(end));
  box[2] = cx + r * std::max(std::cos(start), std::cos(end));
  box[1] = cy + r * std::min(std::sin(start), std::sin(end));
  box[3] = cy + r * std::max(std::sin(start), std::sin(end));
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

  double operator()(double x, double y) const {
    double dx = x - cx, dy = y - cy, rho = std::sqrt(dx * dx + dy * dy);
    if (!(rho > 0)) return 0;
    SquareCut cut(dx / rho, dy / rho);
    double off = rho - r;
    double across = cut.Between(-kHalfWidth - off, kHalfWidth - off);
    if (across <= 0 || whole) return across;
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

void StrokeLine(const BandImage& band, const StrokePaint& paint, double x0, double y0,
                double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return;
  double ux = dx / length, uy = dy / length;
  SquareCut cut(ux, uy);
  bool settles = paint.Settles();
  int first, last;
  if (!RowsOf(band, std::min(y0, y1) - kHalfWidth, std::max(y0, y1) + kHalfWidth, &first,
              &last)) {
    return;
  }
  for (int y = first; y <= last; ++y) {
    // The line's part within half its width of the row, that wide again.
    double from = std::min(x0, x1), to = std::max(x0, x1);
    if (dy != 0) {
      double t0 = (y - kHalfWidth - y0) / dy, t1 = (y + 1 + kHalfWidth - y0) / dy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(0.0, t0), t1 = std::min(1.0, t1);
      from = x0 + dx * t0, to = x0 + dx * t1;
      if (from > to) std::swap(from, to);
    }
    int left, right;
    if (!ColumnsOf(band, from - kHalfWidth, to + kHalfWidth, &left, &right)) continue;
    uint32_t* row = Row(band, y);
    double ry = y + 0.5 - y0;
    for (int x = left; x <= right; ++x) {
      if (settles && (row[x] & 0xffffff) == paint.rgb) continue;
      double rx = x + 0.5 - x0;
      double across = -rx * uy + ry * ux, along = rx * ux + ry * uy;
      double part = cut.Between(-kHalfWidth - across, kHalfWidth - across);
      if (part > 0) part *= Along(cut, paint, along, length, 1);
      Blend(&row[x], paint.rgb, part);
    }
  }
}

void StrokeArc(const BandImage& band, const StrokePaint& paint, double cx, double cy, double r,
               double start, double sweep) {
  if (!(r > 0) || sweep == 0) return;
  sweep = std::max(-2 * kPi, std::min(2 * kPi, sweep));
  double turn = 2 * kPi * r;
  bool whole = std::fabs(sweep) >= 2 * kPi && paint.on <= 0;
  ArcPart partOf{paint, cx, cy, r, start, sweep < 0 ? -1.0 : 1.0, std::fabs(sweep) * r,
                 turn, std::fabs(sweep) / 2, whole};
  double box[4];
  ArcBox(cx, cy, r, start, sweep, box);
  constexpr double kReach = kHalfWidth + 1;  // the pixel's square beside the stroke
  int first, last;
  if (!RowsOf(band, box[1] - kReach, box[3] + kReach, &first, &last)) return;
  double outer = r + kHalfWidth, inner = r - kHalfWidth;
  bool settles = paint.Settles();
  for (int y = first; y <= last; ++y) {
    // The ring's columns in the row: within the outer circle at the row's
    // nearest, outside the inner one at its farthest.
    double nearY = std::max(0.0, std::max(y - cy, cy - (y + 1)));
    double farY = std::max(std::fabs(y - cy), std::fabs(y + 1 - cy));
    if (nearY >= outer) continue;
    double out = std::sqrt(outer * outer - nearY * nearY);
    double in = farY < inner ? std::sqrt(inner * inner - farY * farY) : 0;
    double ranges[2][2] = {{cx - out, cx - in}, {cx + in, cx + out}};
    if (in < 1) ranges[0][1] = ranges[1][1], ranges[1][0] = 1, ranges[1][1] = 0;
    uint32_t* row = Row(band, y);
    for (const auto& range : ranges) {
      int left, right;
      if (!ColumnsOf(band, std::max(range[0], box[0] - kReach),
                     std::min(range[1], box[2] + kReach), &left, &right)) {
        continue;
      }
      for (int x = left; x <= right; ++x) {
        if (settles && (row[x] & 0xffffff) == paint.rgb) continue;
        Blend(&row[x], paint.rgb, partOf(x + 0.5, y + 0.5));
      }
    }
  }
}
