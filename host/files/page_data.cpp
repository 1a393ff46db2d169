// The drawing packed for the page. The script reads the arrays back in the
// same order: for each entity its kind byte, its colour byte, then its
// numbers from the shared stream:
//
//   kind   numbers (32-bit floats, as the record holds them)
//   0 line      x1 y1 x2 y2 (x1 y1 left out when it starts where the
//               entity before it ended, flag kFromLast)
//   1 arc       cx cy r start sweep (degrees, counter-clockwise)
//   2 circle    cx cy r
//   3 text      x y height angle justification (its text in `texts`)
//   4 point     x y
//   5 polyline  nodes, then x y a node
//
// and its file line as the difference to the entity before it, zigzag
// encoded in 7-bit groups (0: no block known).
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "host/drawing/drawing.h"
#include "host/drawing/sources.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/page.h"

namespace {

enum : uint8_t {
  kPageLine = 0,
  kPageArc = 1,
  kPageCircle = 2,
  kPageText = 3,
  kPagePoint = 4,
  kPagePolyline = 5,
  kDashed = 8,     // line style 6
  kFromLast = 16,  // a line from where the entity before it ended
  kClosed = 32,    // a closed polyline
};

// Numbers beyond this are left out with their entity: the page works in
// doubles from them, and a browser's canvas in floats.
constexpr double kFarthest = 1e12;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2];
    out.push_back(kBase64[v >> 18]);
    out.push_back(kBase64[(v >> 12) & 63]);
    out.push_back(kBase64[(v >> 6) & 63]);
    out.push_back(kBase64[v & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(b[i]) << 16 | (rest > 1 ? uint32_t(b[i + 1]) << 8 : 0);
    out.push_back(kBase64[v >> 18]);
    out.push_back(kBase64[(v >> 12) & 63]);
    out.push_back(rest > 1 ? kBase64[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// The packed arrays as they grow, before their base64.
struct Packer {
  std::string kinds, colors, layers, numbers, lines;
  std::vector<std::string>* texts;
  uint32_t lastLine = 0;
  Point lastEnd = {NAN, NAN};
  bool ok = true;  // every number of the entity so far can be drawn

  void Put(float value) {
    if (!(std::fabs(double(value)) < kFarthest)) ok = false;
    numbers.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Put(const Point& p) {
    Put(p.x);
    Put(p.y);
  }
  void PutLine(uint32_t line) {
    int64_t step = int64_t(line) - int64_t(lastLine);
    uint64_t zigzag = step < 0 ? (uint64_t(-step) << 1) - 1 : uint64_t(step) << 1;
    do {
      uint8_t group = zigzag & 0x7F;
      zigzag >>= 7;
      lines.push_back(static_cast<char>(group | (zigzag ? 0x80 : 0)));
    } while (zigzag);
    lastLine = line;
  }

  // The kind byte, and the numbers after it; kNone for what the page
  // doesn't draw.
  static constexpr int kNone = -1;
  int operator()(const LineEntity& l) {
    bool fromLast = std::memcmp(&l.start, &lastEnd, sizeof(Point)) == 0;
    if (!fromLast) Put(l.start);
    Put(l.end);
    lastEnd = l.end;
    return kPageLine | (fromLast ? kFromLast : 0);
  }
  int operator()(const ArcEntity& a) {
    Put(a.center);
    Put(a.radius);
    Put(a.startAngle);
    Put(a.sweep);
    return kPageArc;
  }
  int operator()(const CircleEntity& c) {
    Put(c.center);
    Put(c.radius);
    return kPageCircle;
  }
  int operator()(const TextView& view) {
    const TextEntity& t = view.entity;
    Put(t.position);
    Put(t.textSetting3);
    Put(t.textSetting2);
    Put(float(t.justification));
    texts->push_back(view.Text());
    return kPageText;
  }
  int operator()(const PointEntity& p) {
    Put(p.position);
    return kPagePoint;
  }
  int operator()(const PolylineView& p) {
    Put(float(p.held));
    for (uint32_t i = 0; i < p.held; ++i) Put(p.Node(i));
    return kPagePolyline | (p.Closed() ? kClosed : 0);
  }
  int operator()(const OtherRecord&) { return kNone; }
};

}  // namespace

PackedDrawing PackDrawing() {
  PackedDrawing packed;
  std::set<int16_t> layerSet;
  std::set<uint8_t> colorSet;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) layerSet.insert(entry.record->layer);
  }
  std::map<int16_t, uint16_t> layerIndex;
  for (int16_t layer : layerSet) {
    layerIndex[layer] = static_cast<uint16_t>(packed.layerNames.size());
    packed.layerNames.push_back(LayerName(layer));
  }
  Packer pack;
  pack.texts = &packed.texts;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    const EntityHeader* r = entry.record;
    size_t numbersBefore = pack.numbers.size(), textsBefore = packed.texts.size();
    Point endBefore = pack.lastEnd;
    pack.ok = true;
    int kind = VisitRecord(r, ReadableBytes(entry), pack);
    if (kind == Packer::kNone) continue;
    if (!pack.ok) {  // left out whole, as if it were not there
      pack.numbers.resize(numbersBefore);
      packed.texts.resize(textsBefore);
      pack.lastEnd = endBefore;
      ++packed.skipped;
      continue;
    }
    if (r->lineStyle == kLineStyleDashed) kind |= kDashed;
    pack.kinds.push_back(static_cast<char>(kind));
    pack.colors.push_back(static_cast<char>(r->color));
    colorSet.insert(r->color);
    if (layerSet.size() > 1) {
      uint16_t index = layerIndex[r->layer];
      pack.layers.append(reinterpret_cast<const char*>(&index), sizeof index);
    }
    pack.PutLine(EntityLine(entry.id));
    ++packed.entities;
  }
  packed.kinds = Base64(pack.kinds);
  packed.colors = Base64(pack.colors);
  packed.layers = Base64(pack.layers);
  packed.numbers = Base64(pack.numbers);
  packed.lines = Base64(pack.lines);
  packed.colorsUsed.assign(colorSet.begin(), colorSet.end());
  return packed;
}
