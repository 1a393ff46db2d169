/*
 * Works out where everything in a picture of the drawing goes, before anything is drawn. The
 * extents come first, and the margin, the band for the bearings, the dash and the origin mark are
 * all fractions of their larger side. The scale in pixels a unit then follows from the size asked
 * for, and line width and point radius are divided by it so that they stay constant in pixels.
 * Texts can be joined on a second thread while the extents are measured on the caller's.
 */
#include "host/files/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

#include "host/base/numbers.h"
#include "host/base/text.h"
#include "host/base/threads.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/files/picture_caption.h"

namespace {

constexpr int kDefaultWidth = 1200;
constexpr int kMaxHeight = 4800;
constexpr double kMargin = 0.05;        // of the span, around the extents
constexpr double kBearingsBand = 0.09;  // of the span, below them
constexpr double kEmptySpan = 100;
constexpr double kPointPixels = 1.5;
constexpr double kDashOfSpan = 0.01;
constexpr double kOriginOfSpan = 0.015;

// Four significant digits: 1234.56 becomes "1235", and 1234567 becomes "1.235e+06".
std::string Short(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// Two lines and an arc give "3 entities: 2 lines, 1 arc". A live record of another kind counts in
// the total alone, so the kinds may add up to less.
std::string Counts() {
  uint32_t lines = 0, arcs = 0, circles = 0, texts = 0, points = 0, polylines = 0, all = 0;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    ++all;
    switch (entry.record->kind) {
      case kKindLine: ++lines; break;
      case kKindArc: ++arcs; break;
      case kKindCircle: ++circles; break;
      case kKindText: ++texts; break;
      case kKindPoint: ++points; break;
      case kKindPolyline: ++polylines; break;
      default: break;
    }
  }
  std::string kinds;
  auto add = [&kinds](uint32_t n, const char* name) {
    if (n > 0) kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + name;
  };
  add(lines, lines == 1 ? "line" : "lines");
  add(arcs, arcs == 1 ? "arc" : "arcs");
  add(circles, circles == 1 ? "circle" : "circles");
  add(texts, texts == 1 ? "text" : "texts");
  add(points, points == 1 ? "point" : "points");
  add(polylines, polylines == 1 ? "polyline" : "polylines");
  std::string total = std::to_string(all) + (all == 1 ? " entity" : " entities");
  return kinds.empty() ? total : total + ": " + kinds;
}

// The texts joined at their points, found on a thread of their own beside
// `work` (both only read the drawing), or after it where no thread can be
// had. A failure thrown on the thread is thrown here.
template <typename Work>
JoinedLabels LabelsBeside(Work work) {
  JoinedLabels labels;
  std::exception_ptr failure;
  std::thread finder = TryThread([&labels, &failure] {
    try {
      labels = JoinedLabels::OfDrawing();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    work();
  } catch (...) {
    // The thread writes to this function's locals, and destroying a thread still joinable would
    // end the program, so it is joined before the exception goes on.
    if (finder.joinable()) finder.join();
    throw;
  }
  if (!finder.joinable()) return JoinedLabels::OfDrawing();
  finder.join();
  // Read only after the join, which makes the thread's writes to `failure` and `labels` visible
  // here.
  if (failure) std::rethrow_exception(failure);
  return labels;
}

}  // namespace

PictureFrame FramePicture(const std::string& path, const PictureOptions& options,
                          bool withLabels) {
  PictureFrame f;
  DrawingExtents box;
  if (withLabels) {
    f.labels = std::make_shared<const JoinedLabels>(LabelsBeside([&box] {
      box = ExtentsOfDrawing();
    }));
  } else {
    box = ExtentsOfDrawing();
  }
  bool empty = box.Empty();
  // An empty drawing gets a 100 by 100 box, so that the divisions below have a size to work with.
  if (empty) box.Add(0, 0), box.Add(kEmptySpan, kEmptySpan);
  double span = std::max(box.Width(), box.Height());
  // A single point has no span; 1 keeps the margin and the scale finite.
  if (!(span > 0)) span = 1;
  double margin = kMargin * span;
  f.bearings = !options.plain;
  f.bands = options.bands;
  f.skipSettled = options.skipSettled;
  // Extents of 100 by 50 give a margin of 5 and a band of 9, so 110 by 69 units; at 1200 pixels
  // wide the picture is 753 high.
  double band = f.bearings ? kBearingsBand * span : 0;
  double left = box.x0 - margin, right = box.x1 + margin;
  double top = box.y1 + margin, bottom = box.y0 - margin - band;
  double w = right - left, h = top - bottom;
  int wide = options.width > 0 ? options.width : kDefaultWidth;
  double scale = wide / w;
  if (options.height > 0) {
    // The tighter side decides: 100 by 100 units in 1200 by 600 pixels take scale 6, and the 100
    // units spare in width are split between left and right.
    scale = std::min(scale, options.height / h);
    // The picture is the size asked for, the drawing in its middle.
    double extraW = wide / scale - w, extraH = options.height / scale - h;
    left -= extraW / 2, w += extraW;
    top += extraH / 2, h += extraH;
  } else if (h * scale > kMaxHeight) {
    // Without a height asked for, a tall drawing is narrowed rather than cut off: the width
    // shrinks with the scale.
    scale = kMaxHeight / h;
  }
  f.left = left, f.top = top, f.width = w, f.height = h, f.scale = scale;
  f.pixelsWide = std::max(1, static_cast<int>(std::lround(w * scale)));
  f.pixelsHigh = std::max(1, static_cast<int>(std::lround(h * scale)));
  if (options.height > 0) f.pixelsWide = wide, f.pixelsHigh = options.height;
  f.dash = kDashOfSpan * span;
  f.lineWidth = 1 / scale;
  f.pointRadius = kPointPixels / scale;
  if (!f.bearings) return f;
  f.showOrigin = !empty && box.x0 <= 0 && 0 <= box.x1 && box.y0 <= 0 && 0 <= box.y1;
  f.originSize = kOriginOfSpan * span;
  f.textSize = band * 0.22;
  // A vertical line has no width to take a quarter of, so the span serves instead.
  f.barLength = RoundDown125(box.Width() > 0 ? box.Width() / 4 : span / 4);
  f.barX = box.x0;
  f.barY = box.y0 - margin - band * 0.3;
  f.barTick = band * 0.12;
  std::string units = UnitsWord(CurrentDrawingUnits());
  f.barLabel = Short(f.barLength) + " " + units;
  f.captionY = box.y0 - margin - band * 0.8;
  std::string name = options.title.empty() ? BaseName(path) : options.title;
  std::string rest = "   " + Short(empty ? 0 : box.Width()) + " \xC3\x97 " +
                     Short(empty ? 0 : box.Height()) + " " + units + "   " + Counts();
  // The caption starts a text size in from the left, and leaves as much
  // to the right.
  FittedCaption caption = FitCaption(name, rest, f.textSize, w - 2 * f.textSize);
  f.caption = caption.text;
  f.captionSize = caption.size;
  return f;
}
