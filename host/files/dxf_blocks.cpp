#include "host/files/dxf_blocks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "host/base/text.h"
#include "host/files/dxf_curves.h"

namespace {

// Blocks nested deeper than this are left out.
constexpr int kMaxNesting = 16;

const std::string kByBlockLinetype = "BYBLOCK";

const std::string kSplineBeyondBudget =
    "SPLINE (its points beyond the budget of " + std::to_string(kBlockVisits) + " visits)";
const std::string kBeyondTheBudget =
    " (of a block, beyond the budget of " + std::to_string(kBlockVisits) + " visits)";

// The shapes of each kind (Item::Kind but kInsert, whose cells are
// counted) left out once the budget is spent.
const std::string kShapesBeyondBudget[] = {
    "POINT" + kBeyondTheBudget,  "LINE" + kBeyondTheBudget,     "ARC" + kBeyondTheBudget,
    "CIRCLE" + kBeyondTheBudget, "TEXT" + kBeyondTheBudget,     "POLYLINE" + kBeyondTheBudget,
    "ELLIPSE" + kBeyondTheBudget, "SPLINE" + kBeyondTheBudget,
};
static_assert(sizeof kShapesBeyondBudget / sizeof kShapesBeyondBudget[0] == Item::kInsert,
              "a name for each kind of shape");

uint64_t CellsOf(const Item& insert) { return uint64_t(insert.rows) * uint64_t(insert.cols); }

// What an INSERT of the file leads to, found once for all its visits: its
// block (none where the file has no such block) and the maps that place
// the block's entities.
struct Reference {
  const Block* block = nullptr;
  Transform unbased;  // the block's base to its origin, scaled
  Transform turned;   // then turned and moved to the insertion point
  Transform whole;    // both, for the extents (which leave out columns and rows)
};
using References = std::unordered_map<const Item*, Reference>;

References ReferencesOf(const DrawingReader& reader) {
  References references;
  auto add = [&](const Block& block) {
    for (const Item& item : block.items) {
      if (item.kind != Item::kInsert) continue;
      Reference& reference = references[&item];
      auto found = reader.blocks.find(item.text);
      if (found == reader.blocks.end()) continue;
      const Vec base = found->second.base;
      reference.block = &found->second;
      reference.unbased = Transform::Scale(item.sx, item.sy).After(Transform::Move(-base.x, -base.y));
      reference.turned =
          Transform::Move(item.at[0].x, item.at[0].y).After(Transform::Turn(item.angle));
      reference.whole = Transform::Move(item.at[0].x, item.at[0].y)
                            .After(Transform::Turn(item.angle))
                            .After(Transform::Scale(item.sx, item.sy))
                            .After(Transform::Move(-base.x, -base.y));
    }
  };
  add(reader.model);
  for (const auto& entry : reader.blocks) add(entry.second);
  return references;
}

// What the shapes from `first` on hold, in visits: a curve of a block
// costs by the points it is cut into, a text by its length.
uint64_t VisitsOfShapes(const std::vector<Shape>& shapes, size_t first) {
  uint64_t nodes = 0, bytes = 0;
  for (size_t i = first; i < shapes.size(); ++i) {
    const Shape& shape = shapes[i];
    nodes += shape.nodes.size();
    bytes += shape.text.size() + shape.named.layer.size() + shape.named.linetype.size();
  }
  return nodes / kNodesPerVisit + bytes / kBytesPerVisit;
}

// A cell of a reference visits its block and the entities of the block
// that the drawing can't hold, which it counts.
uint64_t VisitsOfCell(const Block& block) {
  uint64_t visits = 1;
  for (const auto& entry : block.skipped) visits += uint64_t(entry.second);
  return visits;
}

// A curve cut into chords at a tolerance: its points, in its own
// coordinates, and whether the budget ran out before them.
struct CutPoints {
  double tolerance = 0;
  std::vector<Vec> points;
  bool spent = false;
};

class Expander {
 public:
  Expander(const DrawingReader& reader, double tolerance, VisitBudget* budget)
      : references_(ReferencesOf(reader)), tolerance_(tolerance), budget_(budget) {}

  std::vector<Shape> shapes;
  std::map<std::string, int> skipped;
  uint64_t cellsLeftOut = 0;

  // The kinds each block left out, as often as it was brought in.
  void CountSkipped() {
    for (const auto& entry : expansions_) {
      for (const auto& kind : entry.first->skipped) {
        skipped[kind.first] += kind.second * static_cast<int>(entry.second);
      }
    }
    expansions_.clear();
  }

  // Model space's own entities (depth 0) are the file's and cost nothing;
  // a reference in a block costs a visit, a shape drawn from one
  // kVisitsPerShape. Once the budget is spent, the cells of the references
  // left are counted, and so are the shapes left, by kind.
  void Expand(const Block& block, const Transform& t, const NamedAttributes& outer, int depth) {
    if (!block.skipped.empty()) ++expansions_[&block];
    for (const Item& item : block.items) {
      bool insert = item.kind == Item::kInsert;
      if (depth > 0 && !budget_->Spend(insert ? 1 : kVisitsPerShape)) {
        if (insert) {
          cellsLeftOut += CellsOf(item);
        } else {
          ++skipped[kShapesBeyondBudget[item.kind]];
        }
        continue;
      }
      NamedAttributes named = Inherit(item.named, outer, depth);
      if (item.kind == Item::kInsert) {
        ExpandInsert(item, t, named, depth);
      } else {
        size_t first = shapes.size();
        Place(item, t, std::move(named), depth > 0);
        if (depth > 0) budget_->SpendAtMost(VisitsOfShapes(shapes, first));
      }
    }
  }

 private:
  // An entity of a block takes the reference's layer where it stands on
  // layer 0, and its colour and linetype where it has them by block.
  static NamedAttributes Inherit(const NamedAttributes& own, const NamedAttributes& outer,
                                 int depth) {
    if (depth == 0) return own;
    NamedAttributes named = own;
    if (named.layer == "0") named.layer = outer.layer;
    if (named.color == kByBlock) named.color = outer.color;
    if (SameNoCase(named.linetype, kByBlockLinetype)) named.linetype = outer.linetype;
    if (named.lineweight == kLineweightByBlock) named.lineweight = outer.lineweight;
    return named;
  }

  void ExpandInsert(const Item& insert, const Transform& t, const NamedAttributes& named,
                    int depth) {
    const Reference& reference = references_.at(&insert);
    if (!reference.block || depth >= kMaxNesting) {
      ++skipped[!reference.block ? "INSERT (no such block)" : "INSERT (nested too deep)"];
      return;
    }
    const Block& block = *reference.block;
    const Transform& unbased = reference.unbased;
    const Transform& turned = reference.turned;
    uint64_t visits = VisitsOfCell(block), cellsTaken = 0;
    for (int row = 0; row < insert.rows; ++row) {
      for (int col = 0; col < insert.cols; ++col) {
        if (!budget_->Spend(visits)) {
          cellsLeftOut += CellsOf(insert) - cellsTaken;
          return;
        }
        ++cellsTaken;
        Transform placed =
            turned.After(Transform::Move(col * insert.colSpacing, row * insert.rowSpacing))
                .After(unbased);
        Expand(block, t.After(placed), named, depth + 1);
      }
    }
  }

  static Shape Start(uint8_t kind, NamedAttributes&& named) {
    Shape shape;
    shape.kind = kind;
    shape.named = std::move(named);
    return shape;
  }

  static Point ToPoint(Vec v) { return Point{float(v.x), float(v.y)}; }

  // A curve through these points of the item's coordinates, mapped.
  void PutPoints(const std::vector<Vec>& points, bool closed, const Transform& t,
                 NamedAttributes&& named) {
    Shape shape = Start(kKindPolyline, std::move(named));
    shape.closed = closed;
    shape.sampled = true;
    // A closed curve sampled all round ends where it began: that node is
    // the first again.
    size_t count = closed && points.size() > 2 ? points.size() - 1 : points.size();
    for (size_t i = 0; i < count; ++i) shape.nodes.push_back(ToPoint(t.Apply(points[i])));
    shapes.push_back(std::move(shape));
  }

  // The points of an item's curve at this tolerance; those of a block's
  // curve are cut once for all the cells that bring it in at one scale.
  template <typename CutCurve>
  const CutPoints& Cut(const Item& item, double tolerance, bool fromBlock, CutCurve cut) {
    CutPoints* entry = &once_;
    if (fromBlock) {
      auto found = cut_.find(&item);
      if (found != cut_.end() && found->second.tolerance == tolerance) return found->second;
      entry = &cut_[&item];
    }
    entry->tolerance = tolerance;
    entry->spent = false;
    entry->points = cut(&entry->spent);
    return *entry;
  }

  void Place(const Item& item, const Transform& t, NamedAttributes&& named, bool fromBlock) {
    // Sampled in the item's own coordinates, so that the chords stay within
    // the tolerance once the map has stretched them.
    double scale = t.MaxScale();
    double tolerance = scale > 0 ? tolerance_ / scale : tolerance_;
    switch (item.kind) {
      case Item::kPoint:
      case Item::kLine: {
        Shape shape = Start(item.kind == Item::kPoint ? kKindPoint : kKindLine, std::move(named));
        shape.nodes.reserve(item.at.size());
        for (const Vec& p : item.at) shape.nodes.push_back(ToPoint(t.Apply(p)));
        shapes.push_back(std::move(shape));
        return;
      }
      case Item::kCircle:
      case Item::kArc:
        PlaceArc(item, t, std::move(named), tolerance);
        return;
      case Item::kText: {
        Shape shape = Start(kKindText, std::move(named));
        shape.nodes.push_back(ToPoint(t.Apply(item.at[0])));
        shape.height = item.height;
        shape.angle = item.angle;
        if (!t.Plain()) {  // through a block reference: its height and direction mapped
          Transform turn = Transform::Turn(item.angle);
          shape.height = Length(t.ApplyLinear(turn.ApplyLinear(Vec{0, item.height})));
          shape.angle = DegreesOf(t.ApplyLinear(turn.ApplyLinear(Vec{1, 0})));
        }
        shape.text = item.text;
        shape.justification = item.justification;
        shapes.push_back(std::move(shape));
        return;
      }
      case Item::kPolyline: {
        bool bulges = false;
        for (const Vertex& v : item.vertices) bulges = bulges || std::fabs(v.bulge) > 1e-9;
        if (item.vertices.empty()) return;  // nothing to draw
        Shape shape = Start(kKindPolyline, std::move(named));
        shape.closed = item.closed;
        shape.sampled = bulges;
        if (bulges) {
          const CutPoints& cut = Cut(item, tolerance, fromBlock, [&](bool*) {
            return BulgePoints(item.vertices, item.closed, tolerance);
          });
          for (const Vec& p : cut.points) shape.nodes.push_back(ToPoint(t.Apply(p)));
        } else {
          for (const Vertex& v : item.vertices) shape.nodes.push_back(ToPoint(t.Apply(v.at)));
        }
        shapes.push_back(std::move(shape));
        return;
      }
      case Item::kEllipse: {
        bool whole = item.sweep >= 2 * kPi - 1e-9;
        const CutPoints& cut = Cut(item, tolerance, fromBlock, [&](bool*) {
          return EllipsePoints(item.at[0], item.at[1], item.radius, item.start, item.sweep,
                               tolerance);
        });
        PutPoints(cut.points, whole, t, std::move(named));
        return;
      }
      case Item::kSpline: {
        const CutPoints& cut = Cut(item, tolerance, fromBlock, [&](bool* spent) {
          return SplinePoints(item.spline, tolerance, budget_, spent);
        });
        if (cut.spent) ++skipped[kSplineBeyondBudget];
        if (cut.points.size() >= 2) PutPoints(cut.points, item.spline.closed, t, std::move(named));
        return;
      }
      case Item::kInsert:
        return;
    }
  }

  // Arcs and circles stay what they are where the map keeps circles round;
  // else they are sampled.
  void PlaceArc(const Item& item, const Transform& t, NamedAttributes&& named, double tolerance) {
    bool circle = item.kind == Item::kCircle;
    double sweepDegrees = circle ? 360.0 : item.sweep;
    if (!t.Similar()) {
      double start = circle ? 0.0 : item.start * kRadiansPerDegree;
      double sweep = sweepDegrees * kRadiansPerDegree;
      PutPoints(ArcPoints(item.at[0], item.radius, start, sweep, tolerance), circle, t,
                std::move(named));
      return;
    }
    Shape shape = Start(circle ? kKindCircle : kKindArc, std::move(named));
    Vec center = t.Apply(item.at[0]);
    shape.nodes.push_back(ToPoint(center));
    shape.radius = item.radius * t.MaxScale();
    bool plain = t.Plain();
    if (plain) shape.radius = item.radius;
    if (!circle) {
      double turn = DegreesOf(t.ApplyLinear(Vec{1, 0}));
      if (plain) {
        shape.start = item.start;
      } else if (t.Det() > 0) {
        shape.start = std::fmod(item.start + turn + 720.0, 360.0);
      } else {  // mirrored: the arc runs the other way from its mapped end
        double end = item.start + item.sweep;
        Vec e = t.ApplyLinear(Vec{PortableCos(end * kRadiansPerDegree),
                                  PortableSin(end * kRadiansPerDegree)});
        shape.start = std::fmod(DegreesOf(e) + 720.0, 360.0);
      }
      shape.sweep = item.sweep;
    }
    shapes.push_back(std::move(shape));
  }

  const References references_;
  CutPoints once_;  // a curve of model space, cut for its one visit
  std::unordered_map<const Item*, CutPoints> cut_;
  std::unordered_map<const Block*, uint64_t> expansions_;
  double tolerance_;
  VisitBudget* budget_;
};

// The extents of the file's entities, near enough to size the tolerance by:
// points and ends as they are, curves by their centres and radii, blocks
// through their references.
struct Extents {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void Add(Vec p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  double Span() const { return x0 > x1 ? 0 : std::max(x1 - x0, y1 - y0); }
};

// The budget spent, the rest is left out of the extents.
void AddExtents(const References& references, const Block& block, const Transform& t, int depth,
                VisitBudget* budget, Extents* box) {
  for (const Item& item : block.items) {
    if (depth > 0 && !budget->Spend()) return;
    switch (item.kind) {
      case Item::kInsert: {
        const Reference& reference = references.at(&item);
        if (!reference.block || depth >= kMaxNesting) break;
        if (!budget->Spend()) {  // model space's own entities still count
          if (depth > 0) return;
          break;
        }
        AddExtents(references, *reference.block, t.After(reference.whole), depth + 1, budget,
                   box);
        break;
      }
      case Item::kArc:
      case Item::kCircle: {
        for (Vec d : {Vec{-1, -1}, Vec{1, 1}, Vec{-1, 1}, Vec{1, -1}}) {
          box->Add(t.Apply(item.at[0] + item.radius * d));
        }
        break;
      }
      case Item::kEllipse: {
        double r = Length(item.at[1]);
        for (Vec d : {Vec{-1, -1}, Vec{1, 1}, Vec{-1, 1}, Vec{1, -1}}) {
          box->Add(t.Apply(item.at[0] + r * d));
        }
        break;
      }
      case Item::kPolyline:
        for (const Vertex& v : item.vertices) box->Add(t.Apply(v.at));
        break;
      case Item::kSpline:
        for (const Vec& p : item.spline.control) box->Add(t.Apply(p));
        for (const Vec& p : item.spline.fit) box->Add(t.Apply(p));
        break;
      default:
        for (const Vec& p : item.at) box->Add(t.Apply(p));
        break;
    }
  }
}

}  // namespace

// A walk through the blocks each reference leads to, without recursion (a
// chain of blocks may be as long as the file): a block met again while it
// is still on the path brings itself in.
std::string SelfInsertingBlock(const DrawingReader& reader) {
  enum Mark { kUnseen, kOnPath, kDone };
  using Entry = std::map<std::string, Block>::const_iterator;
  std::unordered_map<const Block*, Mark> marks;
  std::vector<std::pair<Entry, size_t>> path;  // each block and its next item
  for (Entry root = reader.blocks.begin(); root != reader.blocks.end(); ++root) {
    if (marks[&root->second] != kUnseen) continue;
    marks[&root->second] = kOnPath;
    path.push_back({root, 0});
    while (!path.empty()) {
      const std::vector<Item>& items = path.back().first->second.items;
      if (path.back().second == items.size()) {
        marks[&path.back().first->second] = kDone;
        path.pop_back();
        continue;
      }
      const Item& item = items[path.back().second++];
      if (item.kind != Item::kInsert) continue;
      Entry next = reader.blocks.find(item.text);
      if (next == reader.blocks.end()) continue;
      Mark& mark = marks[&next->second];
      if (mark == kOnPath) return next->first;
      if (mark == kUnseen) {
        mark = kOnPath;
        path.push_back({next, 0});
      }
    }
  }
  return std::string();
}

ExpandedDrawing Expand(const DrawingReader& reader, double tolerance, VisitBudget* budget) {
  Expander expander(reader, tolerance, budget);
  expander.Expand(reader.model, Transform(), NamedAttributes(), 0);
  expander.CountSkipped();
  return ExpandedDrawing{std::move(expander.shapes), std::move(expander.skipped),
                         expander.cellsLeftOut};
}

double SpanOfModel(const DrawingReader& reader, VisitBudget* budget) {
  Extents box;
  AddExtents(ReferencesOf(reader), reader.model, Transform(), 0, budget, &box);
  return box.Span();
}
