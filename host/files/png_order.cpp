#include "host/files/png_order.h"

#include <algorithm>
#include <cmath>

#include "host/base/threads.h"
#include "host/drawing/index_pieces.h"
#include "host/drawing/store.h"
#include "host/files/png_text.h"

namespace {

// Whether cairo can be given the shape: every coordinate it would get is a
// number within kMaxPixels of the picture's corner, and so are the radius
// and the text size in pixels. A text too small to be drawn is drawable.
struct Drawable {
  const PictureView& view;

  bool At(double x, double y) const { return InRange(view.X(x)) && InRange(view.Y(y)); }

  bool operator()(const PointEntity& p) const { return At(p.position.x, p.position.y); }
  bool operator()(const LineEntity& l) const {
    return At(l.start.x, l.start.y) && At(l.end.x, l.end.y);
  }
  bool operator()(const ArcEntity& a) const {
    double start, sweep;
    if (!ArcAngles(a, &start, &sweep) || !InRange(a.radius * view.scale)) return false;
    // The points along it lie within its circle's square; else each point
    // stroked through samples is checked.
    double r = std::fabs(double(a.radius));
    if (At(a.center.x - r, a.center.y - r) && At(a.center.x + r, a.center.y + r)) return true;
    for (int i = 0; i <= kArcExtentSteps; ++i) {
      double x, y;
      ArcSample(a, start, sweep, i, &x, &y);
      if (!At(x, y)) return false;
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

// The box of the picture in pixels that an entity may touch: its extents,
// and kAround them for the line's width and antialiasing. A text's glyphs
// lie within three times its height of where it stands, along it as far as
// two heights a byte when it is turned; a polyline's corners as far as
// their miters.
constexpr double kAround = kLineWidth + 2;

struct ExtentsOf {
  const PictureView& view;
  PixelBox* box;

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

void AddTo(Lists* lists, size_t at, const Listed& listed) {
  if (lists->size() <= at) lists->resize(at + 1);
  (*lists)[at].push_back(listed);
}

// Where `item` is in `items`, taken in at the end the first time.
template <typename Item>
size_t PlaceOf(std::vector<Item>* items, const Item& item) {
  auto at = std::find(items->begin(), items->end(), item);
  if (at != items->end()) return static_cast<size_t>(at - items->begin());
  items->push_back(item);
  return items->size() - 1;
}

// The entries of the index from `from` to `to` that can be drawn, with
// their box in pixels; the count of those that can't, in *skipped.
// `Shapes` takes the shapes, else the texts.
template <bool Shapes, typename Take>
void ForEachDrawable(const PictureView& view, size_t from, size_t to, size_t* skipped,
                     Take take) {
  const std::vector<IndexEntry>& index = DrawingIndex();
  for (size_t at = from; at < to; ++at) {
    const IndexEntry& entry = index[at];
    if (!entry.Live() || (entry.record->kind == kKindText) == Shapes) continue;
    const EntityHeader* record = entry.record;
    uint32_t readable = ReadableBytes(entry);
    if (!HoldsGeometry(record, readable)) continue;
    if (!VisitRecord(record, readable, Drawable{view})) {
      ++*skipped;
      continue;
    }
    take(entry, Listed{record, readable, 0, nullptr}, BoxOf(record, readable, view));
  }
}

// The shapes of the index from `from` to `to` into the lists of the bands
// they reach, with the looks in the order they first appear there.
void GatherPiece(const PictureFrame& frame, const std::vector<int>& tops, size_t from,
                 size_t to, ShapePiece* piece) {
  piece->bands.resize(tops.size() - 1);
  ForEachDrawable<true>(ViewOf(frame), from, to, &piece->skipped,
                        [&](const IndexEntry&, const Listed& listed, const PixelBox& box) {
    size_t look = PlaceOf(&piece->looks, LookOf(listed.record));
    for (size_t b = 0; b + 1 < tops.size(); ++b) {
      if (ReachesRows(box, tops[b], tops[b + 1])) AddTo(&piece->bands[b], look, listed);
    }
  });
}

// A text as the pass over its piece of the index finds it: what it shows
// for the texts of its point, whether another is drawn for it, and the
// bands it reaches, from `firstBand` to `lastBand` (none where the first
// is past the last): the bands' rows follow one another.
struct FoundText {
  const EntityHeader* record;
  uint32_t readable;
  const std::string* joined;
  uint16_t firstBand, lastBand;
  bool withAnother;
};

struct FoundTexts {
  std::vector<FoundText> texts;
  size_t skipped = 0;
};

// The drawable texts of the index from `from` to `to`, in their order.
void FindTexts(const PictureView& view, const JoinedLabels& labels, const std::vector<int>& tops,
               size_t from, size_t to, FoundTexts* found) {
  uint16_t bands = static_cast<uint16_t>(tops.size() - 1);
  ForEachDrawable<false>(view, from, to, &found->skipped,
                         [&](const IndexEntry& entry, const Listed& listed, const PixelBox& box) {
    bool withAnother;
    const JoinedLabels::Point* point = labels.Of(entry.id, &withAnother);
    const auto& text = *reinterpret_cast<const TextEntity*>(listed.record);
    FoundText t{listed.record, listed.readable, point ? &point->joined : nullptr, bands, 0,
                withAnother};
    // A joined text that is turned may reach rows its own would not: taken
    // to reach every band, it is drawn and cut at each band's rows.
    bool everywhere = point && text.textSetting2 != 0;
    for (uint16_t b = 0; b < bands; ++b) {
      if (everywhere || ReachesRows(box, tops[b], tops[b + 1])) {
        t.firstBand = std::min(t.firstBand, b), t.lastBand = b;
      }
    }
    found->texts.push_back(t);
  });
}

// The drawing's texts into the lists of the bands they reach, as
// GatherShapes, each with its call and what it shows for the texts of its
// point; those drawn with another left out. They are found in pieces of
// the index on threads, then numbered by their calls in their order.
size_t GatherTexts(const PictureFrame& frame, const JoinedLabels& labels, DrawOrder* order) {
  PictureView view = ViewOf(frame);
  std::vector<FoundTexts> pieces = MeasureIndexInPieces<FoundTexts>(
      0, DrawingIndex().size(), [&](size_t first, size_t last, FoundTexts* found) {
        FindTexts(view, labels, order->bandTops, first, last, found);
      });
  std::vector<TextCalls> calls;  // by text colour
  size_t skipped = 0;
  for (FoundTexts& piece : pieces) {
    skipped += piece.skipped;
    for (const FoundText& found : piece.texts) {
      size_t color = PlaceOf(&order->textColors, found.record->color);
      if (calls.size() <= color) calls.resize(color + 1);
      const auto& text = *reinterpret_cast<const TextEntity*>(found.record);
      Listed listed{found.record, found.readable, 0, found.joined};
      if (found.withAnother || !calls[color].Next(text, frame.scale, &listed.call)) continue;
      for (size_t b = found.firstBand; b <= found.lastBand; ++b) {
        AddTo(&order->texts[b], color, listed);
      }
    }
    piece = FoundTexts();  // its memory let go of as soon as it is taken
  }
  return skipped;
}

}  // namespace

PixelBox BoxOf(const EntityHeader* record, uint32_t readable, const PictureView& view) {
  PixelBox box;
  VisitRecord(record, readable, ExtentsOf{view, &box});
  box.left -= kAround, box.top -= kAround, box.right += kAround, box.bottom += kAround;
  return box;
}

size_t GatherShapes(const PictureFrame& frame, DrawOrder* order) {
  size_t pieces = order->bandTops.size() - 1, entries = DrawingIndex().size();
  order->pieces.resize(pieces);
  // A failure on a thread comes out here once every thread has stopped.
  VisitPieces(0, entries, pieces, [&](size_t p, size_t first, size_t last) {
    GatherPiece(frame, order->bandTops, first, last, &order->pieces[p]);
  });
  size_t skipped = 0;
  for (ShapePiece& piece : order->pieces) {
    skipped += piece.skipped;
    for (const StrokeLook& look : piece.looks) PlaceOf(&order->looks, look);
  }
  for (ShapePiece& piece : order->pieces) {
    piece.lookAt.assign(order->looks.size(), ShapePiece::kNoLook);
    for (size_t at = 0; at < piece.looks.size(); ++at) {
      piece.lookAt[PlaceOf(&order->looks, piece.looks[at])] = at;
    }
  }
  return skipped;
}


TextGatherer::TextGatherer(const PictureFrame& frame, DrawOrder* order)
    : frame_(frame), order_(order) {
  order->textsReady = done_.get_future().share();
  thread_ = TryThread([this] { Gather(); });
  if (!thread_.joinable()) Gather();
}

void TextGatherer::Gather() {
  try {
    labels_ = frame_.labels;
    if (!labels_) labels_ = std::make_shared<const JoinedLabels>(JoinedLabels::OfDrawing());
    skipped_ = GatherTexts(frame_, *labels_, order_);
    order_->textsGathered = true;
  } catch (...) {
    failure_ = std::current_exception();
  }
  done_.set_value();
}
