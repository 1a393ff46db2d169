// The drawing as text: dump, dump hex and the entity descriptions of the
// trace.
#include <string>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

std::string Pair(const Point& point) {
  return FloatText(point.x) + " " + FloatText(point.y);
}

std::string Attributes(const EntityHeader& record) {
  return " color " + std::to_string(record.color) + " layer " +
         std::to_string(record.layer) + " style " +
         std::to_string(record.lineStyle);
}

// The kind's name and geometry, or its kind and length when it holds none.
struct Describer {
  std::string operator()(const PointEntity& point) const {
    return "point" + Attributes(point.head) + " at " + Pair(point.position);
  }
  std::string operator()(const LineEntity& line) const {
    return "line" + Attributes(line.head) + " from " + Pair(line.start) + " to " +
           Pair(line.end);
  }
  std::string operator()(const ArcEntity& arc) const {
    return "arc" + Attributes(arc.head) + " center " + Pair(arc.center) + " radius " +
           FloatText(arc.radius) + " start " + FloatText(arc.startAngle) + " sweep " +
           FloatText(arc.sweep);
  }
  std::string operator()(const CircleEntity& circle) const {
    return "circle" + Attributes(circle.head) + " center " + Pair(circle.center) +
           " radius " + FloatText(circle.radius);
  }
  std::string operator()(const TextView& text) const {
    return "text" + Attributes(text.entity.head) + " at " + Pair(text.entity.position) +
           " just " + std::to_string(text.entity.justification) + " " + Quote(text.Text());
  }
  std::string operator()(const PolylineView& polyline) const {
    const PolylineEntity& p = polyline.entity;
    std::string text = "polyline" + Attributes(p.head) + " closed " +
                       std::to_string(p.closedFlag) + " spans " + FloatText(p.spanCount) +
                       " nodes " + std::to_string(p.nodeCount) + ":";
    for (uint32_t i = 0; i < polyline.held; ++i) {
      text += (i ? ", " : " ") + Pair(polyline.Node(i));
    }
    if (polyline.held < p.nodeCount) {
      text += " (" + std::to_string(p.nodeCount - polyline.held) + " past the record's length)";
    }
    return text;
  }
  std::string operator()(const OtherRecord& other) const {
    return "kind " + std::to_string(other.head.kind) + " length " +
           std::to_string(other.head.length);
  }
};

std::string Describe(const std::string& id, const EntityHeader* record, uint32_t readable) {
  return id + " " + VisitRecord(record, readable, Describer());
}

std::string IdText(const EntityHeader* record) {
  const IndexEntry* entry = FindStored(record);
  return entry ? "#" + std::to_string(entry->id) : std::string("#-");
}

std::string HexLine(const IndexEntry& entry) {
  return "#" + std::to_string(entry.id) + " " +
         HexBytes(reinterpret_cast<const uint8_t*>(entry.record), ReadableBytes(entry));
}

}  // namespace

std::string DescribeEntity(const EntityHeader* record) {
  if (!record) return "#- null";
  return Describe(IdText(record), record, ReadableLength(record));
}

void ForEachDumpLine(const std::function<void(const std::string&)>& emit) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    emit(Describe("#" + std::to_string(entry.id), entry.record, ReadableBytes(entry)));
  }
}

void DumpDrawing() { ForEachDumpLine([](const std::string& line) { Say(line); }); }

void DumpDrawingHex() {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) Say(HexLine(entry));
  }
}
