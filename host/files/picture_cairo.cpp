// Pictures of the drawing through cairo, as the host shows it: y up, the
// colours of the DXF colour index on white (7 drawn black), line style 6
// dashed, texts at their position, height, rotation and justification, and
// a margin of 5% around the extents. A PNG is 1200 pixels wide (at most
// 4800 high); an SVG has the same size in points. An entity cairo can't be
// given (a coordinate, size or angle that is no number or infinite, or one
// far beyond the picture) is left out and counted.
#include <cairo/cairo-svg.h>
#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/base/file.h"
#include "host/base/numbers.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/colors.h"
#include "host/files/files.h"

namespace {

constexpr double kWidth = 1200;
constexpr double kMaxHeight = 4800;
constexpr double kMargin = 0.05;
constexpr double kEmptySpan = 100;
constexpr double kLineWidth = 1.0;
constexpr double kDash[2] = {6, 4};
constexpr double kPointRadius = 1.5;
constexpr double kSmallestText = 0.5;  // pixels; smaller texts are not drawn
constexpr double kCharWidth = 0.7;     // of the height, for the extents
constexpr int kArcExtentSteps = 64;
constexpr uint8_t kWhite = 7;
// cairo holds device coordinates in 24.8 fixed point, within 2^23 pixels of
// the origin. Every entity with finite extents fits the picture, as they set
// the view: only one whose extents overflowed comes near this.
constexpr double kMaxPixels = 1 << 22;

struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x), y0 = std::min(y0, y);
    x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool Empty() const { return x0 > x1; }
};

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

void AddArcExtent(Box* box, const ArcEntity& a) {
  for (int i = 0; i <= kArcExtentSteps; ++i) {
    double angle = Radians(a.startAngle + double(a.sweep) * i / kArcExtentSteps);
    box->Add(a.center.x + a.radius * std::cos(angle), a.center.y + a.radius * std::sin(angle));
  }
}

void AddTextExtent(Box* box, const TextView& view) {
  const TextEntity& t = view.entity;
  double height = t.textSetting3;
  double width = kCharWidth * height * view.Text().size();
  double c = std::cos(Radians(t.textSetting2)), s = std::sin(Radians(t.textSetting2));
  double x = t.position.x, y = t.position.y;
  double shift = t.justification == kJustifyLeftOfPoint ? -width : 0;
  for (double u : {shift, shift + width}) {
    for (double v : {-height / 2, height}) box->Add(x + u * c - v * s, y + u * s + v * c);
  }
}

// The extents of each shape of the drawing.
struct ExtentAdder {
  Box* box;

  void operator()(const PointEntity& p) const { box->Add(p.position.x, p.position.y); }
  void operator()(const LineEntity& l) const {
    box->Add(l.start.x, l.start.y);
    box->Add(l.end.x, l.end.y);
  }
  void operator()(const ArcEntity& a) const { AddArcExtent(box, a); }
  void operator()(const CircleEntity& c) const {
    box->Add(c.center.x - c.radius, c.center.y - c.radius);
    box->Add(c.center.x + c.radius, c.center.y + c.radius);
  }
  void operator()(const TextView& t) const { AddTextExtent(box, t); }
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) box->Add(p.Node(i).x, p.Node(i).y);
  }
  void operator()(const OtherRecord&) const {}
};

// Every live record, in id order.
template <typename Visit>
void ForEachRecord(Visit visit) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) visit(entry.record, ReadableBytes(entry));
  }
}

// The view and picture size for the drawing's extents.
View Fit(double* width, double* height) {
  Box box;
  ForEachRecord([&box](const EntityHeader* record, uint32_t readable) {
    VisitRecord(record, readable, ExtentAdder{&box});
  });
  if (box.Empty()) box.Add(0, 0), box.Add(kEmptySpan, kEmptySpan);
  double span = std::max(box.x1 - box.x0, box.y1 - box.y0);
  if (!(span > 0)) span = 1;
  double margin = kMargin * span;
  double w = box.x1 - box.x0 + 2 * margin, h = box.y1 - box.y0 + 2 * margin;
  double scale = kWidth / w;
  if (h * scale > kMaxHeight) scale = kMaxHeight / h;
  *width = std::max(1.0, std::round(w * scale));
  *height = std::max(1.0, std::round(h * scale));
  return View{box.x0 - margin, box.y1 + margin, scale};
}

void SetLook(cairo_t* cr, const EntityHeader* r) {
  Rgb rgb = r->color == kWhite ? Rgb{0, 0, 0} : DxfColor(r->color);
  cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
  cairo_set_dash(cr, kDash, r->lineStyle == kLineStyleDashed ? 2 : 0, 0);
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
  void operator()(const TextView& t) const { DrawText(cr, view, t); }
  void operator()(const PolylineView& p) const {
    for (uint32_t i = 0; i < p.held; ++i) {
      double x = view.X(p.Node(i).x), y = view.Y(p.Node(i).y);
      i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    if (p.held > 1 && p.Closed()) cairo_close_path(cr);
  }
  void operator()(const OtherRecord&) const {}
};

bool SameLook(const EntityHeader* a, const EntityHeader* b) {
  return a->color == b->color && (a->lineStyle == kLineStyleDashed) ==
                                     (b->lineStyle == kLineStyleDashed);
}

// Entities of one look in a row are stroked as one path. The count of those
// left out.
size_t DrawAll(cairo_t* cr, const View& view) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, kLineWidth);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const EntityHeader* look = nullptr;
  size_t skipped = 0;
  ForEachRecord([&](const EntityHeader* record, uint32_t readable) {
    if (!HoldsGeometry(record, readable)) return;
    if (!VisitRecord(record, readable, Drawable{view})) {
      ++skipped;
      return;
    }
    if (!look || !SameLook(look, record)) {
      cairo_stroke(cr);
      look = record;
      SetLook(cr, look);
    }
    VisitRecord(record, readable, PathAdder{cr, view});
  });
  cairo_stroke(cr);
  return skipped;
}

bool Failed(cairo_status_t status, std::string* reason) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  *reason = cairo_status_to_string(status);
  return true;
}

// Draws onto the surface and reports its state after `finish`.
template <typename Finish>
bool Render(cairo_surface_t* surface, const View& view, std::string* reason, size_t* skipped,
            Finish finish) {
  if (Failed(cairo_surface_status(surface), reason)) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  size_t left = DrawAll(cr, view);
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
  double width, height;
  View view = Fit(&width, &height);
  return Save(path, [&](OutputFile* file, std::string* reason) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    return Render(surface, view, reason, skipped, [file](cairo_surface_t* s) {
      return cairo_surface_write_to_png_stream(s, WriteToFile, file);
    });
  }, error);
}

bool SaveSvg(const std::string& path, std::string* error, size_t* skipped) {
  double width, height;
  View view = Fit(&width, &height);
  return Save(path, [&](OutputFile* file, std::string* reason) {
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(WriteToFile, file, width, height);
    return Render(surface, view, reason, skipped, [](cairo_surface_t* s) {
      cairo_surface_finish(s);
      return cairo_surface_status(s);
    });
  }, error);
}

bool PicturesSupported() { return true; }
