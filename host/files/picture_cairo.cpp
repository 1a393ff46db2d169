// The PNG picture of the drawing through cairo, as the host shows it: y up,
// the colours of the DXF colour index as on white paper, line style 6
// dashed, texts at their position, height, rotation and justification, in
// the frame and with the bearings of picture.h. An entity cairo can't be
// given (a coordinate, size or angle that is no number or infinite, or one
// far beyond the picture) is left out and counted. The SVG is written
// directly, without cairo (svg.cpp).
#include <cairo/cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/base/file.h"
#include "host/base/numbers.h"
#include "host/base/threads.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/colors.h"
#include "host/files/files.h"
#include "host/files/picture.h"
#include "host/files/png_band.h"
#include "host/files/png_file.h"
#include "host/files/png_order.h"
#include "host/files/png_settled.h"
#include "host/files/png_spans.h"
#include "host/files/png_strokes.h"
#include "host/files/png_text.h"
#include "host/files/png_view.h"
#include "host/files/saved_file.h"

namespace {

// Adds each shape's path; texts and points are drawn at once.
struct PathAdder {
  cairo_t* cr;
  const PictureView& view;

  void operator()(const PointEntity& p) const {
    cairo_new_sub_path(cr);
    cairo_arc(cr, view.X(p.position.x), view.Y(p.position.y), kPointRadius, 0, 2 * kPi);
  }
  void operator()(const LineEntity& l) const {
    cairo_move_to(cr, view.X(l.start.x), view.Y(l.start.y));
    cairo_line_to(cr, view.X(l.end.x), view.Y(l.end.y));
  }
  void operator()(const ArcEntity& a) const {
    double startDegrees = 0, sweep = 0;  // drawable: its angles are numbers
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

void SetLook(cairo_t* cr, const StrokeLook& look, double dashPixels) {
  Rgb rgb = PaperColor(look.color);
  cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
  const double dash[2] = {dashPixels, dashPixels / 2};
  cairo_set_dash(cr, dash, look.dashed ? 2 : 0, 0);
}

StrokePaint PaintOf(const StrokeLook& look, double dashPixels) {
  Rgb rgb = PaperColor(look.color);
  StrokePaint paint{uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b};
  if (look.dashed) paint.on = dashPixels, paint.off = dashPixels / 2;
  return paint;
}

// The shapes of the band a look at a time, each that reaches it stroked on
// its own: cairo's stroke takes longer a segment the more its path holds
// (measured on the bench's drawing: 16 s for 860k shapes stroked one at a
// time, 23 s at 64 a stroke, 31 s at 16384).
void StrokeShapes(cairo_t* cr, const PictureFrame& frame, const DrawOrder& order, size_t band,
                  BandPixels& pixels, PngLeftOut* leftOut) {
  PictureView view = ViewOf(frame);
  double dashPixels = frame.dash * frame.scale;
  SpanShapes spans(cairo_get_target(cr), pixels.Top(), view);
  std::vector<std::pair<const Listed*, PixelBox>> others;
  for (size_t look = 0; look < order.looks.size(); ++look) {
    const StrokeLook& the = order.looks[look];
    SetLook(cr, the, dashPixels);
    pixels.Settle(frame.skipSettled ? SettlingColor(the.color) : kUnsettling);
    others.clear();
    for (const ShapePiece& piece : order.pieces) {
      size_t at = piece.lookAt[look];
      const Lists& lists = piece.bands[band];
      if (at >= lists.size()) continue;
      for (const Listed& shape : lists[at]) {
        PixelBox box = BoxOf(shape.record, shape.readable, view);
        if (!spans.Take(shape.record, shape.readable, box)) others.emplace_back(&shape, box);
      }
    }
  spans.Draw(PaintOf(the, dashPixels));
    // What was known of the band's tiles holds no longer.
    pixels.Settle(frame.skipSettled ? SettlingColor(the.color) : kUnsettling);
    for (const auto& [shape, box] : others) {
      if (pixels.Settling() && VisitRecord(shape->record, shape->readable, Settled{pixels, view})) {
        ++leftOut->shapes;
        continue;
      }
      VisitRecord(shape->record, shape->readable, PathAdder{cr, view});
      cairo_stroke(cr);
      pixels.Drawn(box.left, box.top, box.right, box.bottom);
    }
  }
}

// The texts of the band a colour at a time (TextBatch).
void ShowTexts(cairo_t* cr, const PictureFrame& frame, const DrawOrder& order, size_t band,
               BandPixels& pixels, GlyphStore& store, PngLeftOut* leftOut) {
  const Lists& lists = order.texts[band];
  PictureView view = ViewOf(frame);
  double dashPixels = frame.dash * frame.scale;
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  GlyphSet glyphs(cr, store);
  cairo_surface_t* target = cairo_get_target(cr);
  GlyphBand glyphBand(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target),
                      cairo_image_surface_get_width(target), pixels.Top(), pixels.Bottom());
  for (size_t at = 0; at < order.textColors.size(); ++at) {
    uint8_t color = order.textColors[at];
    SetLook(cr, StrokeLook{color, false}, dashPixels);
    pixels.Settle(frame.skipSettled ? SettlingColor(color) : kUnsettling);
    TextBatch batch(cr, view, pixels, PaintOf(StrokeLook{color, false}, dashPixels).rgb, glyphs,
                    glyphBand);
    if (at < lists.size()) {
      for (const Listed& text : lists[at]) {
        VisitRecord(text.record, text.readable, [&](const auto& shape) {
          using Shape = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<Shape, TextView>) batch.Take(shape, text.call, text.joined);
        });
      }
    }
    batch.Show();
    leftOut->texts += batch.LeftOut();
  }
}

// Draws one band of rows of the surface, through a surface of those rows
// alone, of each entity only those that reach the band. A row's pixels are
// the same whichever band draws them, and whichever thread. Its cairo
// status (a band surface that can't be had), and a failure thrown while it
// draws, go to `result`: nothing leaves a band's thread.
struct BandResult {
  PngLeftOut leftOut;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  std::exception_ptr failure;
};

void DrawBand(cairo_surface_t* target, int top, int bottom, const PictureFrame& frame,
              const DrawOrder& order, size_t number, GlyphStore* glyphs, BandResult* result) {
  int stride = cairo_image_surface_get_stride(target);
  cairo_surface_t* band = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(target) + static_cast<ptrdiff_t>(top) * stride,
      CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(target), bottom - top, stride);
  cairo_t* cr = cairo_create(band);
  try {
    cairo_translate(cr, 0, -top);
    cairo_set_line_width(cr, kLineWidth);
    BandPixels pixels(band, top);
    StrokeShapes(cr, frame, order, number, pixels, &result->leftOut);
    order.textsReady.wait();
    if (order.textsGathered) {
      ShowTexts(cr, frame, order, number, pixels, *glyphs, &result->leftOut);
    }
  } catch (...) {
    result->failure = std::current_exception();
  }
  result->status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(band);
}

// The bands side by side, a thread each, as many as the process may run on
// at once (up to kMostBands), each at least kLeastBandRows rows. A band that
// gets no thread is drawn here after the first. The first band's failure
// thrown, or its cairo status.
constexpr unsigned kMostBands = 16;
constexpr int kLeastBandRows = 64;

// The first row of each band, and the picture's height last.
std::vector<int> BandTops(const PictureFrame& frame, int height) {
  unsigned threads = UsableProcessors();
  int bands = frame.bands > 0 ? frame.bands : static_cast<int>(std::min(kMostBands, threads));
  bands = std::max(1, std::min(bands, height / kLeastBandRows));
  std::vector<int> tops;
  for (int b = 0; b <= bands; ++b) tops.push_back(height * b / bands);
  return tops;
}

cairo_status_t DrawInBands(cairo_t* cr, const PictureFrame& frame, const DrawOrder& order,
                           PngLeftOut* leftOut) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  const std::vector<int>& tops = order.bandTops;
  std::vector<BandResult> results(tops.size() - 1);
  std::vector<size_t> unthreaded;
  std::vector<std::thread> others;
  GlyphStore glyphs;  // the texts' glyphs, taken once for every band
  unthreaded.reserve(results.size());
  others.reserve(results.size());
  // From here until every thread is joined nothing throws.
  auto draw = [&](size_t b, BandResult* result) {
    DrawBand(target, tops[b], tops[b + 1], frame, order, b, &glyphs, result);
  };
  for (size_t b = 1; b < results.size(); ++b) {
    std::thread other = TryThread(draw, b, &results[b]);
    if (other.joinable()) {
      others.push_back(std::move(other));
    } else {
      unthreaded.push_back(b);
    }
  }
  draw(0, &results[0]);
  for (size_t b : unthreaded) draw(b, &results[b]);
  for (std::thread& thread : others) thread.join();
  cairo_surface_mark_dirty(target);
  for (const BandResult& result : results) {
    if (result.failure) std::rethrow_exception(result.failure);
  }
  for (const BandResult& result : results) {
    if (result.status != CAIRO_STATUS_SUCCESS) return result.status;
    leftOut->shapes += result.leftOut.shapes;
    leftOut->texts += result.leftOut.texts;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The drawing on white. The count of the entities left out as they can't
// be drawn; those left out as they would change no pixel in *settled, and
// the bands' cairo status in *status.
size_t DrawAll(cairo_t* cr, const PictureFrame& frame, PngLeftOut* settled,
               cairo_status_t* status) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  DrawOrder order;
  order.bandTops = BandTops(frame, cairo_image_surface_get_height(cairo_get_target(cr)));
  order.texts.resize(order.bandTops.size() - 1);
  TextGatherer texts(frame, &order);
  size_t skipped = GatherShapes(frame, &order);
  *status = DrawInBands(cr, frame, order, settled);
  skipped += texts.Finish();
  cairo_set_line_width(cr, kLineWidth);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return skipped;
}

// No memory is said as the other formats say it.
bool CairoFailed(cairo_status_t status, std::string* reason) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  *reason = status == CAIRO_STATUS_NO_MEMORY ? std::strerror(ENOMEM)
                                              : cairo_status_to_string(status);
  return true;
}

// A pixel's centre, where a line of one pixel is drawn crisp.
double Crisp(double pixels) { return std::floor(pixels) + 0.5; }

// The bearings below the drawing, in their slate colour: the origin mark,
// the scale bar and the caption.
void DrawBearings(cairo_t* cr, const PictureFrame& f, const PictureView& view) {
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
  cairo_set_font_size(cr, f.captionSize * view.scale);
  cairo_move_to(cr, view.X(f.left + f.textSize), view.Y(f.captionY));
  cairo_show_text(cr, f.caption.c_str());
}

// Draws onto the surface and reports its state after `finish`. The surface
// and its context are let go of on every way out, a failure thrown too.
template <typename Finish>
bool Render(cairo_surface_t* surface, const PictureFrame& frame, std::string* reason,
            size_t* skipped, PngLeftOut* settled, Finish finish) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> held(
      surface, cairo_surface_destroy);
  if (CairoFailed(cairo_surface_status(surface), reason)) return false;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface), cairo_destroy);
  PictureView view = ViewOf(frame);
  PngLeftOut unchanged;
  cairo_status_t status;
  size_t left = DrawAll(cr.get(), frame, &unchanged, &status);
  DrawBearings(cr.get(), frame, view);
  if (skipped) *skipped = left;
  if (settled) *settled = unchanged;
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr.get());
  cr.reset();
  if (status == CAIRO_STATUS_SUCCESS) status = finish(surface);
  return !CairoFailed(status, reason);
}

}  // namespace

bool SavePng(const std::string& path, const PictureOptions& options, std::string* error,
             size_t* skipped, PngLeftOut* settled) {
  PictureFrame frame = FramePicture(path, options, false);
  return SaveWholeFile(path, [&](OutputFile* file, std::string* reason) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.pixelsWide, frame.pixelsHigh);
    return Render(surface, frame, reason, skipped, settled,
                  [file](cairo_surface_t* s) { return WritePng(s, file); });
  }, error);
}

bool DrawsPng() { return true; }
