// The PNG picture of the drawing through cairo, as the host shows it: y up,
// the colours of the DXF colour index as on white paper, line style 6
// dashed, texts at their position, height, rotation and justification, in
// the frame and with the bearings of picture.h. An entity cairo can't be
// given (a coordinate, size or angle that is no number or infinite, or one
// far beyond the picture) is left out and counted. The SVG is written
// directly (svg.cpp).
#include <cairo/cairo.h>

#include <algorithm>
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
  double dx = t.justification == kJustifyLeftOfPoint ? -extents.x_advance : 0;
  bool middle = t.justification == kJustifyRightOfPoint || t.justification == kJustifyLeftOfPoint;
  double dy = middle ? -(extents.y_bearing + extents.height / 2) : 0;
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
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, view.X(a.center.x), view.Y(a.center.y),
                       std::fabs(a.radius * view.scale), -start, -end);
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

// Each shape is stroked on its own: cairo's stroke takes longer a segment
// the more its path holds (measured on the bench's drawing: 16 s for 860k
// shapes stroked one at a time, 23 s at 64 a stroke, 31 s at 16384).
// Glyphs shown in one call.
constexpr size_t kGlyphsAShow = 8192;

// The unrotated texts of one colour and size, shown together: their glyphs
// laid out by the scaled font as cairo_show_text lays them out, put where
// each text stands.
class TextBatch {
 public:
  explicit TextBatch(cairo_t* cr) : cr_(cr) {}

  void Add(const View& view, const TextView& shown) {
    const TextEntity& t = shown.entity;
    double size = t.textSetting3 * view.scale;
    std::string text = shown.Text();
    if (!(size >= kSmallestText) || text.empty() || !std::isfinite(size)) return;
    if (t.textSetting2 != 0) {
      Show();
      DrawText(cr_, view, shown);
      return;
    }
    if (size != size_) {
      Show();
      cairo_set_font_size(cr_, size);
      size_ = size;
    }
    if (glyphs_.size() + text.size() > kGlyphsAShow) Show();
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
    double dx = t.justification == kJustifyLeftOfPoint ? -extents.x_advance : 0;
    bool middle = t.justification == kJustifyRightOfPoint || t.justification == kJustifyLeftOfPoint;
    double dy = middle ? -(extents.y_bearing + extents.height / 2) : 0;
    double x = view.X(t.position.x) + dx, y = view.Y(t.position.y) + dy;
    for (int i = 0; i < count; ++i) glyphs[i].x += x, glyphs[i].y += y;
  }

  void Show() {
    if (!glyphs_.empty()) cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
    glyphs_.clear();
  }

 private:
  cairo_t* cr_;
  double size_ = -1;
  std::vector<cairo_glyph_t> glyphs_;
};

// The rows of the picture in pixels that a shape may touch: its extents,
// the line's width and a pixel of antialiasing around them.
struct RowsOf {
  const View& view;
  double* top;
  double* bottom;

  void Take(double y) const { *top = std::min(*top, y), *bottom = std::max(*bottom, y); }
  void Round(double y, double r) const { Take(view.Y(y) - r), Take(view.Y(y) + r); }
  void operator()(const PointEntity& p) const { Round(p.position.y, kPointRadius); }
  void operator()(const LineEntity& l) const { Take(view.Y(l.start.y)), Take(view.Y(l.end.y)); }
  void operator()(const ArcEntity& a) const {
    Round(a.center.y, std::fabs(a.radius * view.scale));
  }
  void operator()(const CircleEntity& c) const {
    Round(c.center.y, std::fabs(c.radius * view.scale));
  }
  void operator()(const TextView&) const {}
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) Take(view.Y(p.Node(i).y));
  }
  void operator()(const OtherRecord&) const {}
};

constexpr double kRowsAround = kLineWidth + 2;

// The shapes stroked a look at a time into one band of rows of the surface,
// through a surface of those rows alone: of the shapes, only those that
// reach the band. A row's pixels are the same whichever band draws them.
void StrokeBand(cairo_surface_t* target, int top, int bottom, const View& view,
                const std::vector<Look>& looks, double dashPixels) {
  int stride = cairo_image_surface_get_stride(target);
  cairo_surface_t* band = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(target) + static_cast<ptrdiff_t>(top) * stride,
      CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(target), bottom - top, stride);
  cairo_t* cr = cairo_create(band);
  cairo_translate(cr, 0, -top);
  cairo_set_line_width(cr, kLineWidth);
  for (const Look& look : looks) {
    SetLook(cr, look, dashPixels);
    ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
      if (record->kind == kKindText || !(LookOf(record) == look)) return;
      if (!HoldsGeometry(record, readable) || !VisitRecord(record, readable, Drawable{view})) {
        return;
      }
      double first = INFINITY, last = -INFINITY;
      VisitRecord(record, readable, RowsOf{view, &first, &last});
      if (last + kRowsAround < top || first - kRowsAround >= bottom) return;
      VisitRecord(record, readable, PathAdder{cr, view});
      cairo_stroke(cr);
    });
  }
  cairo_destroy(cr);
  cairo_surface_destroy(band);
}

// The bands side by side, a thread each.
void StrokeInBands(cairo_t* cr, const View& view, const std::vector<Look>& looks,
                   double dashPixels) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  int height = cairo_image_surface_get_height(target);
  int bands = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  bands = std::max(1, std::min(bands, height / 64));
  std::vector<std::thread> threads;
  for (int b = 1; b < bands; ++b) {
    threads.emplace_back(StrokeBand, target, height * b / bands, height * (b + 1) / bands,
                         std::cref(view), std::cref(looks), dashPixels);
  }
  StrokeBand(target, 0, height / bands, view, looks, dashPixels);
  for (std::thread& thread : threads) thread.join();
  cairo_surface_mark_dirty(target);
}

// The shapes a look at a time, in the order the looks first appear; then
// the texts, a colour at a time. The count of the entities left out.
size_t DrawAll(cairo_t* cr, const View& view, double dashPixels) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, kLineWidth);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  std::vector<Look> looks;
  std::vector<uint8_t> textColors;
  size_t skipped = 0;
  ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
    if (!HoldsGeometry(record, readable)) return;
    if (!VisitRecord(record, readable, Drawable{view})) {
      ++skipped;
      return;
    }
    if (record->kind == kKindText) {
      if (std::find(textColors.begin(), textColors.end(), record->color) == textColors.end()) {
        textColors.push_back(record->color);
      }
    } else if (std::find(looks.begin(), looks.end(), LookOf(record)) == looks.end()) {
      looks.push_back(LookOf(record));
    }
  });
  StrokeInBands(cr, view, looks, dashPixels);
  cairo_set_dash(cr, nullptr, 0, 0);
  for (uint8_t color : textColors) {
    SetLook(cr, Look{color, false}, dashPixels);
    TextBatch batch(cr);
    ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
      if (record->kind != kKindText || record->color != color) return;
      if (!HoldsGeometry(record, readable) || !VisitRecord(record, readable, Drawable{view})) {
        return;
      }
      VisitRecord(record, readable, [&](const auto& shape) {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, TextView>) batch.Add(view, shape);
      });
    });
    batch.Show();
  }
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
  size_t left = DrawAll(cr, view, frame.dash * frame.scale);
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

bool SavePng(const std::string& path, std::string* error, size_t* skipped) {
  PictureFrame frame = FramePicture(path);
  return Save(path, [&](OutputFile* file, std::string* reason) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.pixelsWide, frame.pixelsHigh);
    return Render(surface, frame, reason, skipped, [file](cairo_surface_t* s) {
      return cairo_surface_write_to_png_stream(s, WriteToFile, file);
    });
  }, error);
}

bool SaveSvg(const std::string& path, std::string* error, size_t* skipped) {
  PictureFrame frame = FramePicture(path);
  return Save(path, [&](OutputFile* file, std::string*) {
    return WriteSvg(frame, [file](const std::string& text) { return file->Write(text); },
                    skipped);
  }, error);
}

bool PicturesSupported() { return true; }
