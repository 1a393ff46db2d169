// The PNG picture of the drawing through cairo, as the host shows it: y up,
// the colours of the DXF colour index as on white paper, line style 6
// dashed, texts at their position, height, rotation and justification, in
// the frame and with the bearings of picture.h. An entity cairo can't be
// given (a coordinate, size or angle that is no number or infinite, or one
// far beyond the picture) is left out and counted. The SVG is written
// directly, without cairo (svg.cpp).
#include <cairo/cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/base/file.h"
#include "host/base/numbers.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/colors.h"
#include "host/files/files.h"
#include "host/files/picture.h"

namespace {

constexpr double kLineWidth = 1.0;
constexpr double kPointRadius = 1.5;
constexpr double kSmallestText = 0.5;  // pixels; smaller texts are not drawn
constexpr int kArcExtentSteps = 64;
// Every entity with finite extents fits the picture, as they set the view:
// only one whose extents overflowed comes near kMaxPicturePixels.
constexpr double kMaxPixels = kMaxPicturePixels;
// An arc of a larger radius in pixels is drawn through samples along it:
// cairo would cut it into more pieces than it can trace in good time.
constexpr double kLargestArcPixels = 1e5;

// World to picture: y grows downwards in the picture.
struct View {
  double left, top, scale;
  double X(double x) const { return (x - left) * scale; }
  double Y(double y) const { return (top - y) * scale; }
};

double Radians(double degrees) { return degrees * kPi / 180; }

bool InRange(double pixels) { return std::isfinite(pixels) && std::fabs(pixels) <= kMaxPixels; }

// An arc's angles in degrees as cairo can take them: false when one is no
// number or infinite. cairo steps a large angle down a turn at a time, so a
// start beyond a turn is taken modulo a turn and a sweep beyond a turn is a
// full turn; the angles of an arc drawn today stay as they are.
bool ArcAngles(const ArcEntity& a, double* start, double* sweep) {
  if (!std::isfinite(a.startAngle) || !std::isfinite(a.sweep)) return false;
  *start = a.startAngle;
  if (std::fabs(*start) > kFullTurn) *start = std::fmod(*start, kFullTurn);
  *sweep = std::max(-kFullTurn, std::min(kFullTurn, double(a.sweep)));
  return true;
}

// Point i of the kArcExtentSteps + 1 along the arc from `start` through
// `sweep` degrees.
void ArcSample(const ArcEntity& a, double start, double sweep, int i, double* x, double* y) {
  double angle = Radians(start + sweep * i / kArcExtentSteps);
  *x = a.center.x + a.radius * std::cos(angle);
  *y = a.center.y + a.radius * std::sin(angle);
}

template <typename Visit>
void ForEachRecord(Visit visit) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) visit(entry.record, ReadableBytes(entry));
  }
}

View ViewOf(const PictureFrame& frame) { return View{frame.left, frame.top, frame.scale}; }

// Where a text's glyphs start from its position, as its justification puts
// them: a text left of its point ends there, and both middle codes put the
// middle of its ink at the point's height.
void JustifiedOffset(uint16_t justification, double advance, double inkTop, double inkHeight,
                     double* dx, double* dy) {
  *dx = justification == kJustifyLeftOfPoint ? -advance : 0;
  bool middle = justification == kJustifyRightOfPoint || justification == kJustifyLeftOfPoint;
  *dy = middle ? -(inkTop + inkHeight / 2) : 0;
}

void DrawText(cairo_t* cr, const View& view, const TextView& shown) {
  const TextEntity& t = shown.entity;
  double size = t.textSetting3 * view.scale;
  std::string text = shown.Text();
  if (!(size >= kSmallestText) || text.empty() || !std::isfinite(size)) return;
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_translate(cr, view.X(t.position.x), view.Y(t.position.y));
  cairo_rotate(cr, -Radians(t.textSetting2));
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  double dx, dy;
  JustifiedOffset(t.justification, extents.x_advance, extents.y_bearing, extents.height, &dx, &dy);
  cairo_move_to(cr, dx, dy);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Whether cairo can be given the shape: every coordinate it would get is a
// number within kMaxPixels of the picture's corner, and so are the radius
// and the text size in pixels. A text too small to be drawn is drawable.
struct Drawable {
  const View& view;

  bool At(double x, double y) const { return InRange(view.X(x)) && InRange(view.Y(y)); }

  bool operator()(const PointEntity& p) const { return At(p.position.x, p.position.y); }
  bool operator()(const LineEntity& l) const {
    return At(l.start.x, l.start.y) && At(l.end.x, l.end.y);
  }
  bool operator()(const ArcEntity& a) const {
    double start, sweep;
    if (!ArcAngles(a, &start, &sweep) || !InRange(a.radius * view.scale)) return false;
    // The points along it lie within its circle's square, worked out with
    // the same roundings.
    double r = std::fabs(double(a.radius));
    if (At(a.center.x - r, a.center.y - r) && At(a.center.x + r, a.center.y + r)) return true;
    for (int i = 0; i <= kArcExtentSteps; ++i) {
      double angle = Radians(start + sweep * i / kArcExtentSteps);
      if (!At(a.center.x + a.radius * std::cos(angle), a.center.y + a.radius * std::sin(angle))) {
        return false;
      }
    }
    return true;
  }
  bool operator()(const CircleEntity& c) const {
    double r = std::fabs(double(c.radius));
    return InRange(r * view.scale) && At(c.center.x - r, c.center.y - r) &&
           At(c.center.x + r, c.center.y + r);
  }
  bool operator()(const TextView& t) const {
    const TextEntity& e = t.entity;
    double size = e.textSetting3 * view.scale;
    return At(e.position.x, e.position.y) && std::isfinite(e.textSetting2) &&
           !std::isnan(size) && size <= kMaxPixels;
  }
  bool operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) {
      if (!At(p.Node(i).x, p.Node(i).y)) return false;
    }
    return true;
  }
  bool operator()(const OtherRecord&) const { return false; }
};

// Adds each shape's path; texts and points are drawn at once.
struct PathAdder {
  cairo_t* cr;
  const View& view;

  void operator()(const PointEntity& p) const {
    cairo_new_sub_path(cr);
    cairo_arc(cr, view.X(p.position.x), view.Y(p.position.y), kPointRadius, 0, 2 * kPi);
  }
  void operator()(const LineEntity& l) const {
    cairo_move_to(cr, view.X(l.start.x), view.Y(l.start.y));
    cairo_line_to(cr, view.X(l.end.x), view.Y(l.end.y));
  }
  void operator()(const ArcEntity& a) const {
    double startDegrees, sweep;
    ArcAngles(a, &startDegrees, &sweep);
    double start = Radians(startDegrees), end = Radians(startDegrees + sweep);
    if (std::fabs(a.radius * view.scale) > kLargestArcPixels) {
      for (int i = 0; i <= kArcExtentSteps; ++i) {
        double x, y;
        ArcSample(a, startDegrees, sweep, i, &x, &y);
        i ? cairo_line_to(cr, view.X(x), view.Y(y)) : cairo_move_to(cr, view.X(x), view.Y(y));
      }
      return;
    }
    // y grows downwards in the picture: counter-clockwise there is
    // clockwise in the drawing, which a negative sweep turns.
    cairo_new_sub_path(cr);
    double x = view.X(a.center.x), y = view.Y(a.center.y), r = std::fabs(a.radius * view.scale);
    if (sweep >= 0) {
      cairo_arc_negative(cr, x, y, r, -start, -end);
    } else {
      cairo_arc(cr, x, y, r, -start, -end);
    }
  }
  void operator()(const CircleEntity& c) const {
    cairo_new_sub_path(cr);
    cairo_arc(cr, view.X(c.center.x), view.Y(c.center.y), std::fabs(c.radius * view.scale), 0,
              2 * kPi);
    cairo_close_path(cr);
  }
  void operator()(const TextView&) const {}  // see TextBatch
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) {
      double x = view.X(p.Node(i).x), y = view.Y(p.Node(i).y);
      i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    if (p.held > 1 && p.Closed()) cairo_close_path(cr);
  }
  void operator()(const OtherRecord&) const {}
};

// What a stroke looks like: its colour, and whether it is dashed.
struct Look {
  uint8_t color;
  bool dashed;
  bool operator==(const Look& other) const {
    return color == other.color && dashed == other.dashed;
  }
};

Look LookOf(const EntityHeader* r) { return Look{r->color, r->lineStyle == kLineStyleDashed}; }

void SetLook(cairo_t* cr, const Look& look, double dashPixels) {
  Rgb rgb = PaperColor(look.color);
  cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
  const double dash[2] = {dashPixels, dashPixels / 2};
  cairo_set_dash(cr, dash, look.dashed ? 2 : 0, 0);
}

// The row or column of the picture a coordinate in pixels falls in, from
// -1 (all before the picture) up: the cast rounds towards zero, and so up
// below zero.
int PixelAt(double pixels) {
  double v = std::max(-1.0, std::min(pixels, kMaxPixels));
  int i = static_cast<int>(v);
  return i - (v < i);
}

// The colour as an RGB24 pixel holds it, where drawing it over a pixel of
// its own colour leaves that pixel as it is at any coverage: each channel
// 0 or 255, for which a blend of the colour with itself is exact. No pixel
// holds the value given for any other colour.
constexpr uint32_t kUnsettling = 1u << 24;

uint32_t SettlingColor(uint8_t color) {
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

// Whether every pixel a shape's stroke could reach in the band holds its
// colour already, so that stroking it would change nothing: in a dense
// drawing most shapes fall where earlier ones have left the colour solid.
// The reach taken is wider than the stroke's: half the line's width and a
// margin beside; for a curve, cairo's tolerance twice over (its curves,
// then their flattening) and the sagitta of the chords walked here.
// Polylines are always stroked: their joins reach further.
struct Settled {
  BandPixels& pixels;
  const View& view;

  static constexpr double kReach = kLineWidth / 2 + 0.5;
  static constexpr double kChordSagitta = 0.25;
  static constexpr double kCurveReach = kReach + kChordSagitta + 0.25;
  static constexpr double kMostChords = 1024;

  // The segment from (x0, y0) to (x1, y1) in pixels, with reach d: a row's
  // part is the segment's part within d of the row, d wider on each side.
  bool Segment(double x0, double y0, double x1, double y1, double d) const {
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    int first = std::max(pixels.Top(), PixelAt(y0 - d));
    int last = std::min(pixels.Bottom() - 1, PixelAt(y1 + d));
    double dy = y1 - y0;
    for (int y = first; y <= last; ++y) {
      double from = x0, to = x1;
      if (dy > 0) {
        double t0 = std::max(0.0, (y - d - y0) / dy), t1 = std::min(1.0, (y + 1 + d - y0) / dy);
        from = x0 + (x1 - x0) * t0, to = x0 + (x1 - x0) * t1;
      }
      if (from > to) std::swap(from, to);
      if (!pixels.RowHolds(y, from - d, to + d)) return false;
    }
    return true;
  }

  // The arc of the circle about (cx, cy) of radius r in pixels, from
  // `start` through `sweep` radians, y up, through chords.
  bool Curve(double cx, double cy, double r, double start, double sweep) const {
    if (r < 1) return Segment(cx, cy - r, cx, cy + r, r + kCurveReach);
    double chords = std::ceil(std::fabs(sweep) / (2 * std::acos(1 - kChordSagitta / r)));
    if (!(chords <= kMostChords)) return false;
    int n = std::max(1, static_cast<int>(chords));
    double x = cx + r * std::cos(start), y = cy - r * std::sin(start);
    for (int i = 1; i <= n; ++i) {
      double angle = start + sweep * i / n;
      double nextX = cx + r * std::cos(angle), nextY = cy - r * std::sin(angle);
      if (!Segment(x, y, nextX, nextY, kCurveReach)) return false;
      x = nextX, y = nextY;
    }
    return true;
  }

  bool operator()(const PointEntity& p) const {
    double x = view.X(p.position.x), y = view.Y(p.position.y);
    return Segment(x, y - kPointRadius, x, y + kPointRadius, kPointRadius + kCurveReach);
  }
  bool operator()(const LineEntity& l) const {
    return Segment(view.X(l.start.x), view.Y(l.start.y), view.X(l.end.x), view.Y(l.end.y),
                   kReach);
  }
  bool operator()(const ArcEntity& a) const {
    double start, sweep;
    ArcAngles(a, &start, &sweep);
    double r = std::fabs(a.radius * view.scale);
    if (r > kLargestArcPixels) return false;  // stroked through samples
    return Curve(view.X(a.center.x), view.Y(a.center.y), r, Radians(start), Radians(sweep));
  }
  bool operator()(const CircleEntity& c) const {
    return Curve(view.X(c.center.x), view.Y(c.center.y), std::fabs(c.radius * view.scale), 0,
                 2 * kPi);
  }
  bool operator()(const TextView&) const { return false; }
  bool operator()(const PolylineView&) const { return false; }
  bool operator()(const OtherRecord&) const { return false; }
};

// The box of the picture in pixels that an entity may touch: its extents,
// and kAround them for the line's width and antialiasing. A text's glyphs
// lie within three times its height of where it stands, along it as far as
// two heights a byte when it is turned; a polyline's corners as far as
// their miters.
struct Box {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;

  void Take(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

constexpr double kAround = kLineWidth + 2;

struct ExtentsOf {
  const View& view;
  Box* box;

  void At(double x, double y) const { box->Take(view.X(x), view.Y(y)); }
  void Round(double x, double y, double r) const {
    box->Take(view.X(x) - r, view.Y(y) - r), box->Take(view.X(x) + r, view.Y(y) + r);
  }
  void operator()(const PointEntity& p) const { Round(p.position.x, p.position.y, kPointRadius); }
  void operator()(const LineEntity& l) const { At(l.start.x, l.start.y), At(l.end.x, l.end.y); }
  void operator()(const ArcEntity& a) const {
    Round(a.center.x, a.center.y, std::fabs(a.radius * view.scale));
  }
  void operator()(const CircleEntity& c) const {
    Round(c.center.x, c.center.y, std::fabs(c.radius * view.scale));
  }
  void operator()(const TextView& t) const {
    double heights = t.entity.textSetting2 == 0 ? 3 : 3 + 2.0 * t.readable;
    Round(t.entity.position.x, t.entity.position.y,
          std::fabs(t.entity.textSetting3 * view.scale) * heights);
  }
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) Round(p.Node(i).x, p.Node(i).y, kMiterReach);
  }
  void operator()(const OtherRecord&) const {}

  // How far a sharp corner's miter reaches: half cairo's miter limit (10)
  // in line widths.
  static constexpr double kMiterReach = 10 * kLineWidth / 2;
};

// The texts of one colour, unrotated, of one size and at most kTextsAShow
// of them, shown together: their glyphs laid out by the scaled font as
// cairo_show_text lays them out, put where each text stands. cairo adds
// up the glyphs of one call before it draws them, so where glyphs overlap
// the pixels depend on which texts share a call: every band takes each
// text of the colour, in the order of the records, and cuts the calls
// alike, laying out only those that reach it. A text whose glyphs would
// fall only on pixels that hold its colour already is left out (Settled).
constexpr unsigned kTextsAShow = 1024;

class TextBatch {
 public:
  TextBatch(cairo_t* cr, const View& view, BandPixels& pixels)
      : cr_(cr), view_(view), pixels_(pixels) {
    asciiSize_.fill(-1);  // no size a text is drawn at
  }

  // The next text of the colour that can be drawn, and whether its glyphs
  // may reach the band.
  void Take(const TextView& shown, bool reaches) {
    const TextEntity& t = shown.entity;
    double size = t.textSetting3 * view_.scale;
    if (!(size >= kSmallestText) || !std::isfinite(size)) return;
    if (t.textSetting2 != 0) {
      Show();
      if (reaches) {
        DrawText(cr_, view_, shown);
        pixels_.Drawn(-INFINITY, -INFINITY, INFINITY, INFINITY);
      }
      return;
    }
    if (size != size_) {
      Show();
      cairo_set_font_size(cr_, size);
      size_ = size;
    }
    if (taken_++ % kTextsAShow == 0) Show();
    if (!reaches) return;
    std::string text = shown.Text();
    if (!InkedAround(t, text)) Lay(t, text);
  }

  void Show() {
    if (glyphs_.empty()) return;
    cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
    pixels_.Drawn(inked_.left, inked_.top, inked_.right, inked_.bottom);
    glyphs_.clear();
    inked_ = Box();
  }

 private:
  void Lay(const TextEntity& t, const std::string& text) {
    if (text.empty()) return;
    size_t at = glyphs_.size();
    glyphs_.resize(at + text.size() + 1);
    cairo_glyph_t* glyphs = glyphs_.data() + at;
    int count = static_cast<int>(text.size() + 1);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &count, nullptr,
        nullptr, nullptr);
    if (status != CAIRO_STATUS_SUCCESS) {
      glyphs_.resize(at);
      return;
    }
    if (glyphs != glyphs_.data() + at) {  // cairo wanted more room than a glyph a byte
      std::vector<cairo_glyph_t> more(glyphs, glyphs + count);
      cairo_glyph_free(glyphs);
      glyphs_.resize(at);
      glyphs_.insert(glyphs_.end(), more.begin(), more.end());
      glyphs = glyphs_.data() + at;
    } else {
      glyphs_.resize(at + static_cast<size_t>(count));
    }
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    double dx, dy;
    JustifiedOffset(t.justification, extents.x_advance, extents.y_bearing, extents.height, &dx, &dy);
    double x = view_.X(t.position.x) + dx, y = view_.Y(t.position.y) + dy;
    if (Inked(x + extents.x_bearing, y + extents.y_bearing, extents.width, extents.height)) {
      glyphs_.resize(at);
      return;
    }
    for (int i = 0; i < count; ++i) glyphs[i].x += x, glyphs[i].y += y;
    inked_.Take(x + extents.x_bearing - kGlyphMargin, y + extents.y_bearing - kGlyphMargin);
    inked_.Take(x + extents.x_bearing + extents.width + kGlyphMargin,
                y + extents.y_bearing + extents.height + kGlyphMargin);
  }

  // Whether the box of the glyphs' ink, `margin` pixels around it for
  // their antialiasing and hinting, holds the texts' colour already.
  bool Inked(double left, double top, double width, double height,
             double margin = kGlyphMargin) {
    if (!pixels_.Settling()) return false;
    double right = left + width + margin;
    int first = std::max(pixels_.Top(), PixelAt(top - margin));
    int last = std::min(pixels_.Bottom() - 1, PixelAt(top + height + margin));
    for (int y = first; y <= last; ++y) {
      if (!pixels_.RowHolds(y, left - margin, right)) return false;
    }
    return true;
  }

  // Inked for a text of printable ASCII, its box put together from each
  // glyph's box and advance at this size, without laying the text out: the
  // glyphs laid out stand where these put them, to within a rounding, which
  // the wider margin takes. False for any other text, to be laid out.
  bool InkedAround(const TextEntity& t, const std::string& text) {
    if (!pixels_.Settling()) return false;
    double pen = 0, left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (unsigned char c : text) {
      const GlyphBox* box = Glyph(c);
      if (!box) return false;
      if (box->right > box->left) {
        left = std::min(left, pen + box->left), right = std::max(right, pen + box->right);
        top = std::min(top, box->top), bottom = std::max(bottom, box->bottom);
      }
      pen += box->advance;
    }
    if (!(right >= left)) return false;  // nothing inked: laid out as it is
    double dx, dy;
    JustifiedOffset(t.justification, pen, top, bottom - top, &dx, &dy);
    double x = view_.X(t.position.x) + dx, y = view_.Y(t.position.y) + dy;
    return Inked(x + left, y + top, right - left, bottom - top, kGlyphMargin + 1);
  }

  // A printable ASCII glyph's ink box about its origin and its advance, at
  // the size set; null for any other byte or a glyph cairo can't give.
  struct GlyphBox {
    double left, top, right, bottom, advance;
  };
  const GlyphBox* Glyph(unsigned char c) {
    if (c < ' ' || c > '~') return nullptr;
    GlyphBox& box = ascii_[c - ' '];
    if (asciiSize_[c - ' '] == size_) return &box;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_glyph_t glyph, *glyphs = &glyph;
    int count = 1;
    const char byte = static_cast<char>(c);
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, &byte, 1, &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
      return nullptr;
    }
    if (glyphs != &glyph || count != 1) {
      cairo_glyph_free(glyphs);
      return nullptr;
    }
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
    box = GlyphBox{e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height,
                   e.x_advance};
    asciiSize_[c - ' '] = size_;
    return &box;
  }

  static constexpr double kGlyphMargin = 2;  // pixels
  static constexpr int kAscii = '~' - ' ' + 1;
  std::array<GlyphBox, kAscii> ascii_{};
  std::array<double, kAscii> asciiSize_;  // the size each box is for

  cairo_t* cr_;
  const View& view_;
  BandPixels& pixels_;
  double size_ = -1;
  unsigned taken_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  Box inked_;  // of the glyphs laid out, with their margin
};

// What the bands draw, in this order: the shapes a look at a time, in the
// order the looks first appear, then the texts a colour at a time.
struct Layers {
  std::vector<Look> looks;
  std::vector<uint8_t> textColors;
};

// The box the record may draw in, and whether it reaches the band's rows.
bool Reaches(const EntityHeader* record, uint32_t readable, const View& view,
             const BandPixels& pixels, Box* box) {
  VisitRecord(record, readable, ExtentsOf{view, box});
  box->left -= kAround, box->top -= kAround, box->right += kAround, box->bottom += kAround;
  return box->bottom >= pixels.Top() && box->top < pixels.Bottom();
}

// Draws one band of rows of the surface, through a surface of those rows
// alone, of each entity only those that reach the band. A row's pixels are
// the same whichever band draws them. Each shape is stroked on its own:
// cairo's stroke takes longer a segment the more its path holds (measured
// on the bench's drawing: 16 s for 860k shapes stroked one at a time, 23 s
// at 64 a stroke, 31 s at 16384).
void DrawBand(cairo_surface_t* target, int top, int bottom, const PictureFrame& frame,
              const Layers& layers) {
  View view = ViewOf(frame);
  double dashPixels = frame.dash * frame.scale;
  auto settling = [&frame](uint8_t color) {
    return frame.skipSettled ? SettlingColor(color) : kUnsettling;
  };
  int stride = cairo_image_surface_get_stride(target);
  cairo_surface_t* band = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(target) + static_cast<ptrdiff_t>(top) * stride,
      CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(target), bottom - top, stride);
  cairo_t* cr = cairo_create(band);
  cairo_translate(cr, 0, -top);
  cairo_set_line_width(cr, kLineWidth);
  BandPixels pixels(band, top);
  for (const Look& look : layers.looks) {
    SetLook(cr, look, dashPixels);
    pixels.Settle(settling(look.color));
    ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
      if (record->kind == kKindText || !(LookOf(record) == look)) return;
      Box box;
      if (!HoldsGeometry(record, readable) || !Reaches(record, readable, view, pixels, &box) ||
          !VisitRecord(record, readable, Drawable{view})) {
        return;
      }
      if (pixels.Settling() && VisitRecord(record, readable, Settled{pixels, view})) return;
      VisitRecord(record, readable, PathAdder{cr, view});
      cairo_stroke(cr);
      pixels.Drawn(box.left, box.top, box.right, box.bottom);
    });
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (uint8_t color : layers.textColors) {
    SetLook(cr, Look{color, false}, dashPixels);
    pixels.Settle(settling(color));
    TextBatch batch(cr, view, pixels);
    ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
      if (record->kind != kKindText || record->color != color) return;
      if (!HoldsGeometry(record, readable) || !VisitRecord(record, readable, Drawable{view})) {
        return;
      }
      Box box;
      bool reaches = Reaches(record, readable, view, pixels, &box);
      VisitRecord(record, readable, [&](const auto& shape) {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, TextView>) batch.Take(shape, reaches);
      });
    });
    batch.Show();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(band);
}

// The bands side by side, a thread each, as many as the machine runs at
// once (up to kMostBands), each at least kLeastBandRows rows.
constexpr unsigned kMostBands = 16;
constexpr int kLeastBandRows = 64;

void DrawInBands(cairo_t* cr, const PictureFrame& frame, const Layers& layers) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  int height = cairo_image_surface_get_height(target);
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  int bands = frame.bands > 0 ? frame.bands : static_cast<int>(std::min(kMostBands, threads));
  bands = std::max(1, std::min(bands, height / kLeastBandRows));
  std::vector<std::thread> others;
  for (int b = 1; b < bands; ++b) {
    others.emplace_back(DrawBand, target, height * b / bands, height * (b + 1) / bands,
                        std::cref(frame), std::cref(layers));
  }
  DrawBand(target, 0, height / bands, frame, layers);
  for (std::thread& thread : others) thread.join();
  cairo_surface_mark_dirty(target);
}

// The drawing on white. The count of the entities left out.
size_t DrawAll(cairo_t* cr, const PictureFrame& frame) {
  View view = ViewOf(frame);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  Layers layers;
  size_t skipped = 0;
  ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
    if (!HoldsGeometry(record, readable)) return;
    if (!VisitRecord(record, readable, Drawable{view})) {
      ++skipped;
      return;
    }
    if (record->kind == kKindText) {
      std::vector<uint8_t>& colors = layers.textColors;
      if (std::find(colors.begin(), colors.end(), record->color) == colors.end()) {
        colors.push_back(record->color);
      }
    } else if (std::find(layers.looks.begin(), layers.looks.end(), LookOf(record)) ==
               layers.looks.end()) {
      layers.looks.push_back(LookOf(record));
    }
  });
  DrawInBands(cr, frame, layers);
  cairo_set_line_width(cr, kLineWidth);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return skipped;
}

bool Failed(cairo_status_t status, std::string* reason) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  *reason = cairo_status_to_string(status);
  return true;
}

// A pixel's centre, where a line of one pixel is drawn crisp.
double Crisp(double pixels) { return std::floor(pixels) + 0.5; }

// The bearings below the drawing, in their slate colour: the origin mark,
// the scale bar and the caption.
void DrawBearings(cairo_t* cr, const PictureFrame& f, const View& view) {
  if (!f.bearings) return;
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, kBearingsColor.r / 255.0, kBearingsColor.g / 255.0,
                       kBearingsColor.b / 255.0);
  if (f.showOrigin) {
    double x = Crisp(view.X(0)), y = Crisp(view.Y(0)), s = std::round(f.originSize * view.scale);
    cairo_move_to(cr, x - s, y);
    cairo_line_to(cr, x + s, y);
    cairo_move_to(cr, x, y - s);
    cairo_line_to(cr, x, y + s);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, s / 2, 0, 2 * kPi);
  }
  double x0 = Crisp(view.X(f.barX)), x1 = Crisp(view.X(f.barX + f.barLength));
  double y = Crisp(view.Y(f.barY)), tick = std::round(f.barTick * view.scale);
  cairo_move_to(cr, x0, y - tick);
  cairo_line_to(cr, x0, y);
  cairo_line_to(cr, x1, y);
  cairo_line_to(cr, x1, y - tick);
  cairo_stroke(cr);
  cairo_set_font_size(cr, f.textSize * view.scale);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, f.barLabel.c_str(), &extents);
  cairo_move_to(cr, x1 + tick, y - (extents.y_bearing + extents.height / 2));
  cairo_show_text(cr, f.barLabel.c_str());
  cairo_move_to(cr, view.X(f.left + f.textSize), view.Y(f.captionY));
  cairo_show_text(cr, f.caption.c_str());
}

// Draws onto the surface and reports its state after `finish`.
template <typename Finish>
bool Render(cairo_surface_t* surface, const PictureFrame& frame, std::string* reason,
            size_t* skipped, Finish finish) {
  if (Failed(cairo_surface_status(surface), reason)) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  View view = ViewOf(frame);
  size_t left = DrawAll(cr, frame);
  DrawBearings(cr, frame, view);
  if (skipped) *skipped = left;
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = finish(surface);
  cairo_surface_destroy(surface);
  return !Failed(status, reason);
}

// cairo's output goes through the checked file.
cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned int length) {
  bool written = static_cast<OutputFile*>(file)->Write(reinterpret_cast<const char*>(data), length);
  return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool Save(const std::string& path, const FileFiller& fill, std::string* error) {
  std::string reason;
  if (WriteWholeFile(path, fill, &reason)) return true;
  if (error) *error = CannotWrite(path, reason);
  return false;
}

}  // namespace

bool SavePng(const std::string& path, const PictureOptions& options, std::string* error,
             size_t* skipped) {
  PictureFrame frame = FramePicture(path, options);
  return Save(path, [&](OutputFile* file, std::string* reason) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.pixelsWide, frame.pixelsHigh);
    return Render(surface, frame, reason, skipped, [file](cairo_surface_t* s) {
      return cairo_surface_write_to_png_stream(s, WriteToFile, file);
    });
  }, error);
}

bool DrawsPng() { return true; }
