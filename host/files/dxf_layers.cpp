/*
 * Turns expanded shapes into entities of the drawing. AppendShapes numbers and sets up the layers
 * first; then, for each shape, it resolves colour, layer and line style, makes them the drawing's
 * current settings, appends the shape under them and sets the lineweight on what was added. Those
 * current settings are state shared with the rest of the drawing, so they are saved before the
 * loop and put back after it.
 */
#include "host/files/dxf_layers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"

namespace {

// A linetype's line style: DASHED 6, STYLEn n, every other one solid.
uint16_t StyleOfLinetype(const std::string& name) {
  std::string upper = UpperText(name);
  if (upper == "DASHED") return kLineStyleDashed;
  // One to five digits may follow STYLE: STYLE7 gives 7, while STYLE70000 is over 0xFFFF and
  // STYLE7X has a tail, so both come out solid. The digit test is needed because strtoul would
  // also accept a blank or a sign there.
  if (upper.compare(0, 5, "STYLE") == 0 && upper.size() > 5 && upper.size() <= 10) {
    char* end = nullptr;
    unsigned long n = std::strtoul(upper.c_str() + 5, &end, 10);
    if (*end == '\0' && n <= 0xFFFF && std::isdigit(static_cast<unsigned char>(upper[5]))) {
      return static_cast<uint16_t>(n);
    }
  }
  return kLineStyleSolid;
}

bool ParsesAsLayerNumber(const std::string& name, int16_t* number) {
  // Six characters hold the longest number that fits, -32768. The round trip through to_string
  // lets only the plain spelling count as a number, so layers "7" and "007" stay apart.
  if (name.empty() || name.size() > 6) return false;
  char* end = nullptr;
  long n = std::strtol(name.c_str(), &end, 10);
  if (*end != '\0' || n < INT16_MIN || n > INT16_MAX || std::to_string(n) != name) {
    return false;
  }
  *number = static_cast<int16_t>(n);
  return true;
}

// Numeric names keep their numbers; the others take, in order of first
// mention, the lowest numbers from 1 that no numeric name holds.
std::map<std::string, int16_t> NumberLayers(const std::vector<std::string>& order) {
  // Two passes, so that a numeric name gets its number even when it is mentioned late: A, 1, B
  // become A = 2, 1 = 1, B = 3.
  std::map<std::string, int16_t> numbers;
  std::set<int16_t> taken;
  for (const std::string& name : order) {
    int16_t n;
    if (!ParsesAsLayerNumber(name, &n)) continue;
    numbers[name] = n;
    taken.insert(n);
  }
  int16_t next = 1;
  for (const std::string& name : order) {
    if (numbers.count(name)) continue;
    while (taken.count(next) && next < INT16_MAX) ++next;
    numbers[name] = next;
    taken.insert(next);
  }
  return numbers;
}

struct ResolvedLook {
  uint8_t color;
  uint16_t style;
};

ResolvedLook ResolveLook(const Shape& shape, const DrawingReader& reader) {
  auto layer = reader.layers.find(shape.named.layer);
  LayerLook layerLook = layer != reader.layers.end() ? layer->second : LayerLook();
  // Only the exact by-layer value defers to the layer; any other colour counts by its magnitude.
  // The limit of 255 is applied after that choice, so it covers the layer's colour too and the
  // cast below loses nothing.
  int color = shape.named.color == kByLayer ? layerLook.color : std::abs(shape.named.color);
  if (color > 255) color = kDefaultColor;
  std::string linetype = shape.named.linetype;
  if (UpperText(linetype) == "BYLAYER") linetype = layerLook.linetype;
  return ResolvedLook{static_cast<uint8_t>(color), StyleOfLinetype(linetype)};
}

// The look and layer number of each shape, found once for each way the
// shapes name them: the entities a block brings in by its cells name
// the same few again and again.
class LookOfShapes {
 public:
  struct Found {
    ResolvedLook look;
    int16_t layer;
  };

  LookOfShapes(const DrawingReader& reader, std::map<std::string, int16_t>* numbers)
      : reader_(reader), numbers_(*numbers) {}

  const Found& Of(const Shape& shape) {
    auto found = found_.find(shape.named);
    if (found == found_.end()) {
      // A layer name that the numbering lacks would be entered here with number 0.
      Found made{ResolveLook(shape, reader_), numbers_[shape.named.layer]};
      found = found_.emplace(shape.named, made).first;
    }
    // The reference stays good while later shapes add entries, as a std::map doesn't move its
    // elements.
    return found->second;
  }

 private:
  // Whatever a look is resolved from must be compared here, or shapes that differ in that alone
  // would share the first one's look.
  struct NamedLess {
    bool operator()(const NamedAttributes& a, const NamedAttributes& b) const {
      if (a.color != b.color) return a.color < b.color;
      if (a.lineweight != b.lineweight) return a.lineweight < b.lineweight;
      if (int order = a.layer.compare(b.layer)) return order < 0;
      return a.linetype < b.linetype;
    }
  };

  const DrawingReader& reader_;
  std::map<std::string, int16_t>& numbers_;
  std::map<NamedAttributes, Found, NamedLess> found_;
};

bool AllFinite(const Shape& shape) {
  for (double value : {shape.radius, shape.start, shape.sweep, shape.height, shape.angle}) {
    // Tested as the float that AppendShape stores: 1e39 is finite as a double but not as a float.
    if (!std::isfinite(float(value))) return false;
  }
  for (const Point& node : shape.nodes) {
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
  }
  return true;
}

// Relies on the shape having the nodes its kind needs, two for a line and one for a point, circle,
// arc or text; nothing here checks the count.
void AppendShape(const Shape& s) {
  const std::vector<Point>& n = s.nodes;
  switch (s.kind) {
    case kKindPoint:
      AddPoint(n[0].x, n[0].y);
      break;
    case kKindLine:
      AddLine(n[0].x, n[0].y, n[1].x, n[1].y);
      break;
    case kKindCircle:
      AddCircle(n[0].x, n[0].y, float(s.radius));
      break;
    case kKindArc:
      AddArc(n[0].x, n[0].y, float(s.radius), float(s.start), float(s.sweep));
      break;
    case kKindText: {
      // AddText takes only the position and the string, so the rest is written into the new
      // record.
      EntityHeader* record = DrawingRecord(AddText(n[0].x, n[0].y, s.text));
      auto text = reinterpret_cast<TextEntity*>(record);
      text->textSetting3 = float(s.height);
      text->textSetting2 = float(s.angle);
      text->justification = s.justification;
      break;
    }
    default:  // a sampled curve longer than one polyline holds goes in pieces
      // Neighbouring pieces share a node, so the curve has no gap: with 65535 nodes to a polyline,
      // 70000 nodes go as 0 to 65534 and 65534 to 69999. Only a polyline in one piece may be
      // closed, since closing a part would join that part's own ends.
      for (size_t first = 0; first < n.size(); first += kMaxPolylineNodes - 1) {
        size_t last = std::min(n.size(), first + kMaxPolylineNodes);
        bool whole = first == 0 && last == n.size();
        AddPolyline(whole && s.closed, std::vector<Point>(n.begin() + first, n.begin() + last));
        // Without this, a curve of exactly the full length would add a second piece of one node.
        if (last == n.size()) break;
      }
      break;
  }
}

}  // namespace

void AppendShapes(const DrawingReader& reader, const std::vector<Shape>& shapes,
                  std::map<std::string, int>* skipped) {
  std::map<std::string, int16_t> numbers = NumberLayers(reader.layerOrder);
  for (const auto& entry : numbers) {
    auto found = reader.layers.find(entry.first);
    LayerLook look = found == reader.layers.end() ? LayerLook() : found->second;
    int color = look.color > 255 ? kDefaultColor : look.color;
    NameLayer(entry.second, reader.DrawingText(entry.first, false), static_cast<uint8_t>(color));
    SetLayerLine(entry.second, StyleOfLinetype(look.linetype), look.lineweight);
    if (look.frozen) SetLayerFrozen(entry.second, true);
  }
  DrawingSettings saved = CurrentSettings();
  LookOfShapes looks(reader, &numbers);
  for (const Shape& shape : shapes) {
    if (!AllFinite(shape)) {
      ++(*skipped)[shape.kind == kKindText ? "TEXT (not finite)" : "entity not finite"];
      continue;
    }
    const LookOfShapes::Found& found = looks.Of(shape);
    SetCurrentColor(found.look.color);
    SetCurrentLayer(found.layer);
    SetCurrentStyle(found.look.style);
    // One shape may append several polylines, so every index entry from here on gets its
    // lineweight.
    size_t first = DrawingIndex().size();
    AppendShape(shape);
    for (size_t i = first; i < DrawingIndex().size(); ++i) {
      SetEntityLineweight(DrawingIndex()[i].record, shape.named.lineweight);
    }
  }
  CurrentSettings() = saved;
}
