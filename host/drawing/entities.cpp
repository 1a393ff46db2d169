// The drawing as the session runner sets it up: current attributes, layers,
// entities drawn by the operator, the selection and undo.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/base/error.h"
#include "host/drawing/drawing.h"
#include "host/drawing/index_pieces.h"
#include "host/drawing/sources.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// The longest text the operator can type into one text entity.
constexpr size_t kMaxTextChars = kTextCapacity - 1;

// A record of `kind` and `length` with the current attributes.
template <typename Record>
Record NewRecord(uint8_t kind, uint32_t length) {
  Record record;
  // Clears padding along with the members, so a field that an Add function leaves alone is stored
  // as zero and not as stack contents. It has to come before the head is filled in.
  std::memset(&record, 0, sizeof record);
  record.head.length = length;
  record.head.kind = kind;
  SetCurrentAttributes(&record.head);
  return record;
}

uint32_t Append(const void* record, uint32_t length) {
  return StoreRecord(record, length, length).id;
}

}  // namespace

void SetCurrentColor(uint8_t color) { CurrentSettings().color = color; }
void SetCurrentLayer(int16_t layer) { CurrentSettings().layer = layer; }
void SetCurrentStyle(uint16_t style) { CurrentSettings().lineStyle = style; }
void SetDecimals(uint8_t decimals) { HeaderBlock()->numberDecimals = decimals; }
void SetTrace(bool on) { CurrentSettings().trace = on; }
// Reaches only texts added later, through the header setting that AddText copies; texts already
// stored are changed by ResizeTexts.
void SetTextHeight(float height) { HeaderBlock()->currentTextSetting3 = height; }
void SetDrawingUnits(DrawingUnits units) { CurrentSettings().units = units; }
DrawingUnits CurrentDrawingUnits() { return CurrentSettings().units; }
void SetFileUnits(const FileUnits& units) { CurrentSettings().fileUnits = units; }
FileUnits CurrentFileUnits() { return CurrentSettings().fileUnits; }

// The attribute word holds by layer as 0 and every other lineweight plus 4.
constexpr int kLineweightBias = 4;
// Undoes the bias: a word of 0 gives -1 (by layer), 4 gives lineweight 0 and 29 gives 25.
int EntityLineweight(const EntityHeader* record) {
  return record->hostWord16 == 0 ? -1 : int(record->hostWord16) - kLineweightBias;
}
// The inverse of EntityLineweight: -1 is stored as 0 and 25 as 29. The bias keeps lineweight 0
// apart from by layer, as it becomes 4.
void SetEntityLineweight(EntityHeader* record, int lineweight) {
  record->hostWord16 = lineweight == -1 ? 0 : static_cast<uint16_t>(lineweight + kLineweightBias);
}

const char* UnitsWord(DrawingUnits units) {
  switch (units) {
    case DrawingUnits::kMillimetres: return "mm";
    case DrawingUnits::kInches: return "in";
    case DrawingUnits::kUnknown: break;
  }
  return "units";
}

// Sets the height of the live texts from firstId to the end of the index. The pieces may run on
// several threads at once, so the lambda writes only to records of its own stretch.
void ResizeTexts(uint32_t firstId, float height) {
  std::vector<IndexEntry>& index = DrawingIndex();
  auto resize = [&index, height](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      IndexEntry& entry = index[i];
      // Tested before the kind is looked at, so that an entry which is not live, or whose readable
      // bytes hold no geometry, is never treated as a text.
      if (!entry.Live() || !HoldsGeometry(entry.record, ReadableBytes(entry))) continue;
      if (entry.record->kind != kKindText) continue;
      reinterpret_cast<TextEntity*>(entry.record)->textSetting3 = height;
    }
  };
  ChangeIndexInPieces(PositionAtOrAfter(firstId, 0), index.size(), resize);
}

void ExpectEntities(uint64_t count) {
  constexpr uint64_t kMostEntries = SIZE_MAX / sizeof(IndexEntry) / 4;
  // The count is capped before the addition, since the sum could wrap: 10 entries plus the largest
  // 64-bit count would come to 9. The second cap, below, keeps the total within what size_t holds.
  uint64_t entries = DrawingIndex().size() + std::min(count, kMostEntries);
  ReserveIndex(static_cast<size_t>(std::min(entries, kMostEntries)));
}

// Takes a finished record whose length stands in its own head, so the caller's buffer must hold
// that many bytes. Unlike the other Add functions it does not fill in the current attributes.
uint32_t AddEntity(const EntityHeader* record) {
  uint32_t length = record->length;
  if (length < kMinRecordLength || length > kMaxStoredRecordLength) {
    SessionError("a record of length " + std::to_string(length) + " (" +
                 std::to_string(kMinRecordLength) + " to " +
                 std::to_string(kMaxStoredRecordLength) + " allowed)");
  }
  return Append(record, length);
}

uint32_t AddLine(float x1, float y1, float x2, float y2) {
  LineEntity line = NewRecord<LineEntity>(kKindLine, sizeof(LineEntity));
  line.start = Point{x1, y1};
  line.end = Point{x2, y2};
  return Append(&line, sizeof line);
}

// Angles are in degrees and a negative sweep runs clockwise: start 0 with sweep 90 goes from (cx +
// r, cy) to (cx, cy + r).
uint32_t AddArc(float cx, float cy, float r, float start, float sweep) {
  ArcEntity arc = NewRecord<ArcEntity>(kKindArc, sizeof(ArcEntity));
  arc.center = Point{cx, cy};
  arc.radius = r;
  arc.startAngle = start;
  arc.sweep = sweep;
  return Append(&arc, sizeof arc);
}

uint32_t AddCircle(float cx, float cy, float r) {
  CircleEntity circle = NewRecord<CircleEntity>(kKindCircle, sizeof(CircleEntity));
  circle.center = Point{cx, cy};
  circle.radius = r;
  return Append(&circle, sizeof circle);
}

uint32_t AddPoint(float x, float y) {
  PointEntity point = NewRecord<PointEntity>(kKindPoint, sizeof(PointEntity));
  point.position = Point{x, y};
  return Append(&point, sizeof point);
}

// The text takes the header's current text settings; a longer text than
// one entity holds is cut at kMaxTextChars.
uint32_t AddText(float x, float y, const std::string& text) {
  TextEntity record;
  size_t chars = std::min(text.size(), kMaxTextChars);
  // The record is only as long as its text needs, so this length, not sizeof record, goes into the
  // head and to Append.
  uint32_t length = TextLength(static_cast<uint32_t>(chars));
  record = NewRecord<TextEntity>(kKindText, length);
  const DrawingHeader* header = HeaderBlock();
  record.textSetting1 = header->currentTextSetting1;
  record.position = Point{x, y};
  record.textSetting2 = header->currentTextSetting2;
  record.textSetting3 = header->currentTextSetting3;
  record.textSetting4 = header->currentTextSetting4;
  // This setting and the justification are the same for each text added here; the other settings
  // come from the header.
  record.textSetting5 = kTextSetting5;
  record.textSetting6 = header->currentTextSetting6;
  record.justification = kJustifyBaseline;
  std::memcpy(record.text, text.data(), chars);
  record.text[chars] = '\0';
  return Append(&record, length);
}

uint32_t AddPolyline(bool closed, const std::vector<Point>& nodes) {
  // Checked before the count is narrowed to the 16 bits of nodeCount.
  if (nodes.size() > kMaxPolylineNodes) {
    SessionError("a polyline holds at most " + std::to_string(kMaxPolylineNodes) + " nodes");
  }
  uint32_t count = static_cast<uint32_t>(nodes.size());
  // The nodes vary in number, so head and nodes are put together in one buffer of the record's
  // full length.
  std::vector<uint8_t> bytes(PolylineLength(count), 0);
  PolylineEntity head = NewRecord<PolylineEntity>(kKindPolyline, PolylineLength(count));
  head.nodeCount = static_cast<uint16_t>(count);
  head.closedFlag = closed ? kPolylineClosed : 0;
  // A closed polyline has one more span, back to its first node: 4 nodes give 4 spans closed and 3
  // open. The test for zero keeps count - 1 from wrapping when an open polyline has no nodes.
  float spans = closed ? float(count) : float(count > 0 ? count - 1 : 0);
  head.spanCount = spans;
  std::memcpy(bytes.data(), &head, sizeof head);
  // Skipped without nodes, as an empty vector's data() may be null.
  if (count) std::memcpy(bytes.data() + sizeof head, nodes.data(), sizeof(Point) * count);
  return Append(bytes.data(), PolylineLength(count));
}

void SelectAll() {
  for (IndexEntry& entry : DrawingIndex()) {
    // Entries that are not live have their flag cleared, so none stays selected from before.
    entry.SetFlag(IndexEntry::kSelectedFlag, entry.Live());
  }
}

// Finds every id before it touches a flag, so a failure leaves the old selection as it was. An
// empty list clears the selection and succeeds, and a repeated id does no harm.
bool SelectIds(const std::vector<uint32_t>& ids, std::string* error) {
  std::vector<IndexEntry>& index = DrawingIndex();
  std::vector<size_t> positions;
  for (uint32_t id : ids) {
    size_t position = PositionAtOrAfter(id, index.size());
    // The position found may be that of a later id or the end of the index, so the bound is tested
    // first and then the id itself.
    if (position >= index.size() || index[position].id != id ||
        !index[position].Live()) {
      if (error) *error = "#" + std::to_string(id) + " is not in the drawing";
      return false;
    }
    positions.push_back(position);
  }
  for (IndexEntry& entry : index) entry.SetFlag(IndexEntry::kSelectedFlag, false);
  for (size_t position : positions) {
    index[position].SetFlag(IndexEntry::kSelectedFlag, true);
  }
  return true;
}

// A step is the index as it stood at the mark: entities that `add` or
// `open` appended after the module's last mark go with the step as well.
bool UndoLastStep() { return PopUndoStep(); }

// Gives the stored record itself, so writing through the pointer changes the drawing. Null means
// the id has no entry; an entry that is not live still gives its record, which SelectIds would
// refuse.
EntityHeader* DrawingRecord(uint32_t id) {
  std::vector<IndexEntry>& index = DrawingIndex();
  size_t position = PositionAtOrAfter(id, index.size());
  if (position >= index.size() || index[position].id != id) return nullptr;
  return index[position].record;
}

EntityCounts AppendedEntities() {
  EntityCounts counts;
  counts.points = StoredOfKind(kKindPoint);
  counts.lines = StoredOfKind(kKindLine);
  counts.arcs = StoredOfKind(kKindArc);
  counts.circles = StoredOfKind(kKindCircle);
  counts.texts = StoredOfKind(kKindText);
  counts.polylines = StoredOfKind(kKindPolyline);
  uint32_t all = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int kind = 0; kind < 256; ++kind) all += StoredOfKind(static_cast<uint8_t>(kind));
  // What remains once the six named kinds are taken off: 10 stored records with 6 lines and 1 text
  // leave 3 others.
  counts.others = all - counts.points - counts.lines - counts.arcs - counts.circles -
                  counts.texts - counts.polylines;
  return counts;
}

uint32_t LiveEntityCount() {
  uint32_t count = 0;
  for (const IndexEntry& entry : DrawingIndex()) count += entry.Live() ? 1 : 0;
  return count;
}

uint64_t LiveRecordBytes() {
  uint64_t bytes = 0;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) bytes += ReadableBytes(entry);
  }
  return bytes;
}

// Pointers got from DrawingRecord must not be used after this, since they lead into the store that
// is cleared here.
void ResetDrawing() {
  ClearStore();
  ClearEntitySources();
  TakeSameBlocks();  // pairs of a drawing gone
  ResetDrawingState();
}
