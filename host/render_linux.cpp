// Pictures of the drawing through cairo, as the host shows it: y up, the
// colours of the DXF colour index on white (7 drawn black), line style 6
// dashed, texts at their position, height, rotation and justification, and
// a margin of 5% around the extents. A PNG is 1200 pixels wide (at most
// 4800 high); an SVG has the same size in points.
#include <cairo/cairo-svg.h>
#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/colors.h"
#include "host/drawing_files.h"
#include "host/drawing_store.h"

namespace {

const char kCannotWrite[] = "cannot write ";

constexpr double kPi = 3.14159265358979323846;
constexpr double kWidth = 1200;
constexpr double kMaxHeight = 4800;
constexpr double kMargin = 0.05;
constexpr double kEmptySpan = 100;
constexpr double kLineWidth = 1.0;
constexpr double kDash[2] = {6, 4};
constexpr double kPointRadius = 1.5;
constexpr double kSmallestText = 0.5;  // pixels; smaller texts are not drawn
constexpr double kCharWidth = 0.7;     // of the height, for the extents
// For a sweep of 360 degrees the samples lie 5.625 degrees apart, so an extreme between two of
// them is missed by about 0.1% of the radius, well inside the margin.
constexpr int kArcExtentSteps = 64;
constexpr uint8_t kWhite = 7;

// Starts inside out, so the first point added sets all four sides and Empty() needs no flag. A
// single point gives x0 == x1, which is not empty. Points with an infinite or NaN coordinate are
// passed over, as one of them would spoil the scale of the whole picture.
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
  // left and top are the world position of the picture's upper left corner. With left -5, top 105
  // and scale 10, world (0, 100) lands at (50, 50). Coordinates are converted here and not by a
  // cairo matrix, so line width, dashes and point radius stay in picture units at every scale.
  double left, top, scale;
  double X(double x) const { return (x - left) * scale; }
  double Y(double y) const { return (top - y) * scale; }
};

// readable is the number of bytes of the record that may be read; texts and polylines, whose
// length varies, must be read within it.
struct Shape {
  const EntityHeader* record;
  uint32_t readable;
};

double Radians(double degrees) { return degrees * kPi / 180; }

void AddArcExtent(Box* box, const ArcEntity* a) {
  for (int i = 0; i <= kArcExtentSteps; ++i) {
    double angle = Radians(a->startAngle + double(a->sweep) * i / kArcExtentSteps);
    box->Add(a->center.x + a->radius * std::cos(angle), a->center.y + a->radius * std::sin(angle));
  }
}

// The width is an estimate, since the font size depends on the scale that these extents decide.
// Height 10 and a text of 4 bytes give a width of 28; justification 10 puts it to the left of the
// position, from -28 to 0. The range from -height / 2 to height leaves room for text standing on
// its position as well as text centred on it. The four corners are rotated before they are added.
void AddTextExtent(Box* box, const TextEntity* t, uint32_t readable) {
  double height = t->textSetting3;
  double width = kCharWidth * height * TextOf(t, readable).size();
  double c = std::cos(Radians(t->textSetting2)), s = std::sin(Radians(t->textSetting2));
  double x = t->position.x, y = t->position.y;
  double shift = t->justification == 10 ? -width : 0;
  for (double u : {shift, shift + width}) {
    for (double v : {-height / 2, height}) box->Add(x + u * c - v * s, y + u * s + v * c);
  }
}

void AddExtent(Box* box, const Shape& shape) {
  const EntityHeader* r = shape.record;
  switch (r->kind) {
    case kKindPoint: {
      auto p = reinterpret_cast<const PointEntity*>(r);
      box->Add(p->position.x, p->position.y);
      break;
    }
    case kKindLine: {
      auto l = reinterpret_cast<const LineEntity*>(r);
      box->Add(l->start.x, l->start.y);
      box->Add(l->end.x, l->end.y);
      break;
    }
    case kKindArc: AddArcExtent(box, reinterpret_cast<const ArcEntity*>(r)); break;
    case kKindCircle: {
      auto c = reinterpret_cast<const CircleEntity*>(r);
      // Box sorts the corners itself, so a negative radius gives the same extent.
      box->Add(c->center.x - c->radius, c->center.y - c->radius);
      box->Add(c->center.x + c->radius, c->center.y + c->radius);
      break;
    }
    case kKindText:
      AddTextExtent(box, reinterpret_cast<const TextEntity*>(r), shape.readable);
      break;
    // Every kind not named above is read as a polyline, here and in AddPath; a new kind needs a
    // case in both.
    default: {
      auto p = reinterpret_cast<const PolylineEntity*>(r);
      uint32_t held = NodesHeld(p, shape.readable);
      for (uint32_t i = 0; i < held; ++i) box->Add(p->nodes[i].x, p->nodes[i].y);
      break;
    }
  }
}

// Fit and DrawAll both walk the drawing through this filter, so what is measured is also what is
// drawn, in index order.
template <typename Visit>
void ForEachShape(Visit visit) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    // The length in the record may exceed the room its entry has; the smaller of the two bounds
    // all later reads.
    uint32_t readable = std::min(entry.record->length, entry.Capacity());
    if (HoldsGeometry(entry.record, readable)) visit(Shape{entry.record, readable});
  }
}

// The view and picture size for the drawing's extents.
View Fit(double* width, double* height) {
  Box box;
  ForEachShape([&box](const Shape& shape) { AddExtent(&box, shape); });
  // With nothing to measure, a square of 100 units stands in, which gives a blank picture of 1200
  // by 1200.
  if (box.Empty()) box.Add(0, 0), box.Add(kEmptySpan, kEmptySpan);
  double span = std::max(box.x1 - box.x0, box.y1 - box.y0);
  // A single point has no span; 1 keeps the margin, and with it the divisor below, above zero.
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
  // A dash count of 0 turns dashing off, so a solid look also clears the dashes of the one before.
  cairo_set_dash(cr, kDash, r->lineStyle == kLineStyleDashed ? 2 : 0, 0);
}

void DrawText(cairo_t* cr, const View& view, const TextEntity* t, uint32_t readable) {
  double size = t->textSetting3 * view.scale;
  std::string text = TextOf(t, readable);
  // Written as a negated comparison so that a NaN size is turned away too.
  if (!(size >= kSmallestText) || text.empty() || !std::isfinite(size)) return;
  cairo_save(cr);
  cairo_set_font_size(cr, size);
  cairo_translate(cr, view.X(t->position.x), view.Y(t->position.y));
  // With y downwards cairo turns clockwise for positive angles; the minus sign keeps the drawing's
  // counterclockwise rotation.
  cairo_rotate(cr, -Radians(t->textSetting2));
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  double dx = t->justification == 10 ? -extents.x_advance : 0;
  bool middle = t->justification == 9 || t->justification == 10;
  // Centres the ink of this text on the position. A y_bearing of -8 and a height of 8 give dy 4,
  // so the glyphs reach from 4 above to 4 below.
  double dy = middle ? -(extents.y_bearing + extents.height / 2) : 0;
  cairo_move_to(cr, dx, dy);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Adds the shape's path; texts and points are drawn at once.
void AddPath(cairo_t* cr, const View& view, const Shape& shape) {
  const EntityHeader* r = shape.record;
  switch (r->kind) {
    case kKindPoint: {
      auto p = reinterpret_cast<const PointEntity*>(r);
      // Without a new subpath cairo_arc would draw a line from the end of the previous shape to
      // the start of this circle. The arc and circle cases need it for the same reason.
      cairo_new_sub_path(cr);
      cairo_arc(cr, view.X(p->position.x), view.Y(p->position.y), kPointRadius, 0, 2 * kPi);
      break;
    }
    case kKindLine: {
      auto l = reinterpret_cast<const LineEntity*>(r);
      cairo_move_to(cr, view.X(l->start.x), view.Y(l->start.y));
      cairo_line_to(cr, view.X(l->end.x), view.Y(l->end.y));
      break;
    }
    case kKindArc: {
      auto a = reinterpret_cast<const ArcEntity*>(r);
      double start = Radians(a->startAngle), end = Radians(double(a->startAngle) + a->sweep);
      cairo_new_sub_path(cr);
      // Flipping y mirrors the angles, so both are negated and the arc runs the negative way.
      // Start 0 and sweep 90 go from 0 to -90 degrees, which is up from the right-hand side in the
      // picture.
      cairo_arc_negative(cr, view.X(a->center.x), view.Y(a->center.y),
                         std::fabs(a->radius * view.scale), -start, -end);
      break;
    }
    case kKindCircle: {
      auto c = reinterpret_cast<const CircleEntity*>(r);
      cairo_new_sub_path(cr);
      cairo_arc(cr, view.X(c->center.x), view.Y(c->center.y),
                std::fabs(c->radius * view.scale), 0, 2 * kPi);
      cairo_close_path(cr);
      break;
    }
    case kKindText:
      // Text is painted at once in the look already set, while the path gathered so far waits for
      // its stroke; lines of the same run therefore come out on top of it.
      DrawText(cr, view, reinterpret_cast<const TextEntity*>(r), shape.readable);
      break;
    default: {
      auto p = reinterpret_cast<const PolylineEntity*>(r);
      uint32_t held = NodesHeld(p, shape.readable);
      for (uint32_t i = 0; i < held; ++i) {
        double x = view.X(p->nodes[i].x), y = view.Y(p->nodes[i].y);
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
      }
      if (held > 1 && (p->closedFlag & kPolylineClosed)) cairo_close_path(cr);
      break;
    }
  }
}

// Must compare whatever SetLook uses. Line styles other than dashed count as equal because they
// are all drawn solid.
bool SameLook(const EntityHeader* a, const EntityHeader* b) {
  return a->color == b->color && (a->lineStyle == kLineStyleDashed) ==
                                     (b->lineStyle == kLineStyleDashed);
}

// Entities of one look in a row are stroked as one path.
void DrawAll(cairo_t* cr, const View& view) {
  // A new RGB24 image is black and a new SVG is transparent, so the white ground has to be
  // painted.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, kLineWidth);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const EntityHeader* look = nullptr;
  ForEachShape([&](const Shape& shape) {
    if (!look || !SameLook(look, shape.record)) {
      // The stroke takes the colour and dashes in force when it is called, so the waiting path
      // must be stroked before SetLook changes them. For the first shape the path is empty and
      // nothing is drawn.
      cairo_stroke(cr);
      look = shape.record;
      SetLook(cr, look);
    }
    AddPath(cr, view, shape);
  });
  // The last run has no change of look after it to trigger its stroke.
  cairo_stroke(cr);
}

bool Failed(cairo_status_t status, const std::string& path, std::string* error) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  if (error) *error = kCannotWrite + path + " (" + cairo_status_to_string(status) + ")";
  return true;
}

// Draws onto the surface and reports its state after `finish`.
template <typename Finish>
bool Render(cairo_surface_t* surface, const View& view, const std::string& path,
            std::string* error, Finish finish) {
  // Render owns the surface and destroys it on both ways out. Cairo reports a failed creation
  // through the surface's status, not with a null pointer.
  if (Failed(cairo_surface_status(surface), path, error)) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  DrawAll(cr, view);
  // Read before the context is destroyed, since drawing errors are kept there; after one, `finish`
  // is not called.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = finish(surface);
  cairo_surface_destroy(surface);
  return !Failed(status, path, error);
}

}  // namespace

bool SavePng(const std::string& path, std::string* error) {
  double width, height;
  View view = Fit(&width, &height);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
  return Render(surface, view, path, error, [&path](cairo_surface_t* s) {
    return cairo_surface_write_to_png(s, path.c_str());
  });
}

bool SaveSvg(const std::string& path, std::string* error) {
  double width, height;
  View view = Fit(&width, &height);
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), width, height);
  return Render(surface, view, path, error, [](cairo_surface_t* s) {
    // Finishing writes out the rest of the SVG, so a write error may show up in the status only
    // after this call.
    cairo_surface_finish(s);
    return cairo_surface_status(s);
  });
}
