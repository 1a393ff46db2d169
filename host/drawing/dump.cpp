// The drawing as text: dump, dump hex and the entity descriptions of the
// trace.
#include <string>

#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// Every piece is appended to one text, which a dump reuses line after line.
void AppendPair(std::string* out, const Point& point) {
  AppendFloat(out, point.x);
  out->push_back(' ');
  AppendFloat(out, point.y);
}

// Starts with a space and ends without one, so it fits straight after the kind's name, and the
// label that follows brings its own leading space.
void AppendAttributes(std::string* out, const EntityHeader& record) {
  out->append(" color ");
  AppendNumber(out, record.color);
  out->append(" layer ");
  AppendNumber(out, record.layer);
  out->append(" style ");
  AppendNumber(out, record.lineStyle);
}

// The kind's name and geometry, or its kind and length when it holds none.
struct Describer {
  // Borrowed from the caller and only appended to, so an id already written there stays in front
  // of the description.
  std::string* out;

  void operator()(const PointEntity& point) const {
    out->append("point");
    AppendAttributes(out, point.head);
    out->append(" at ");
    AppendPair(out, point.position);
  }
  void operator()(const LineEntity& line) const {
    out->append("line");
    AppendAttributes(out, line.head);
    out->append(" from ");
    AppendPair(out, line.start);
    out->append(" to ");
    AppendPair(out, line.end);
  }
  void operator()(const ArcEntity& arc) const {
    out->append("arc");
    AppendAttributes(out, arc.head);
    out->append(" center ");
    AppendPair(out, arc.center);
    out->append(" radius ");
    AppendFloat(out, arc.radius);
    out->append(" start ");
    AppendFloat(out, arc.startAngle);
    out->append(" sweep ");
    AppendFloat(out, arc.sweep);
  }
  void operator()(const CircleEntity& circle) const {
    out->append("circle");
    AppendAttributes(out, circle.head);
    out->append(" center ");
    AppendPair(out, circle.center);
    out->append(" radius ");
    AppendFloat(out, circle.radius);
  }
  void operator()(const TextView& text) const {
    out->append("text");
    AppendAttributes(out, text.entity.head);
    out->append(" at ");
    AppendPair(out, text.entity.position);
    out->append(" just ");
    AppendNumber(out, text.entity.justification);
    out->push_back(' ');
    AppendQuoted(out, text.Text());
  }
  // The node count printed is the one the record states, while the pairs listed are only the
  // `held` ones. With nodeCount 5 and held 3 the line reads "nodes 5:", three pairs, then " (2
  // past the record's length)".
  void operator()(const PolylineView& polyline) const {
    const PolylineEntity& p = polyline.entity;
    out->append("polyline");
    AppendAttributes(out, p.head);
    out->append(" closed ");
    AppendNumber(out, p.closedFlag);
    out->append(" spans ");
    AppendFloat(out, p.spanCount);
    out->append(" nodes ");
    AppendNumber(out, p.nodeCount);
    out->push_back(':');
    for (uint32_t i = 0; i < polyline.held; ++i) {
      out->append(i ? ", " : " ");
      AppendPair(out, polyline.Node(i));
    }
    if (polyline.held < p.nodeCount) {
      out->append(" (");
      AppendNumber(out, p.nodeCount - polyline.held);
      out->append(" past the record's length)");
    }
  }
  // Only header fields are printed here, since nothing is known of how the rest of such a record
  // is laid out.
  void operator()(const OtherRecord& other) const {
    out->append("kind ");
    AppendNumber(out, other.head.kind);
    out->append(" length ");
    AppendNumber(out, other.head.length);
  }
};

// `readable` is handed on to VisitRecord as the number of bytes that may be read at `record`. The
// Describer points at the local text, so it must not outlive this call.
std::string Describe(const std::string& id, const EntityHeader* record, uint32_t readable) {
  std::string text = id + " ";
  VisitRecord(record, readable, Describer{&text});
  return text;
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

// The record need not be in the drawing, so its readable length is taken from the record itself
// and not from an index entry. Null is answered first, before anything looks into the record.
std::string DescribeEntity(const EntityHeader* record) {
  if (!record) return "#- null";
  return Describe(IdText(record), record, ReadableLength(record));
}

// One buffer serves all lines: `emit` gets a reference whose text is overwritten for the next live
// entity, so a receiver that keeps a line must copy it.
void ForEachDumpLine(const std::function<void(const std::string&)>& emit) {
  std::string line;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    line.assign(1, '#');
    AppendNumber(&line, entry.id);
    line.push_back(' ');
    VisitRecord(entry.record, ReadableBytes(entry), Describer{&line});
    emit(line);
  }
}

// `first` and `end` are positions in the index, not ids, and an `end` beyond the index is cut to
// its size. Erased entries add nothing, so a range may give fewer lines than its length. Adjoining
// ranges such as [0, 100) and [100, 200), joined in order, give the same text as [0, 200). The
// line format must stay in step with ForEachDumpLine.
void AppendDumpLines(size_t first, size_t end, std::string* out) {
  const std::vector<IndexEntry>& index = DrawingIndex();
  for (size_t i = first; i < end && i < index.size(); ++i) {
    const IndexEntry& entry = index[i];
    if (!entry.Live()) continue;
    out->push_back('#');
    AppendNumber(out, entry.id);
    out->push_back(' ');
    VisitRecord(entry.record, ReadableBytes(entry), Describer{out});
    out->push_back('\n');
  }
}

void DumpDrawing() { ForEachDumpLine([](const std::string& line) { Say(line); }); }

void DumpDrawingHex() {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) Say(HexLine(entry));
  }
}
