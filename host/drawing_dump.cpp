// The drawing as text: dump, dump hex, the entity descriptions of the
// trace, and save, which picks the file format by the file's ending.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "host/drawing.h"
#include "host/drawing_files.h"
#include "host/drawing_store.h"
#include "host/transcript.h"

namespace {

const char kUnknownEnding[] = "unknown file type (use .txt, .dxf, .svg or .png): ";
const char kCannotWrite[] = "cannot write ";

std::string Pair(const Point& point) {
  return FloatText(point.x) + " " + FloatText(point.y);
}

std::string Attributes(const EntityHeader* record) {
  return " color " + std::to_string(record->color) + " layer " +
         std::to_string(record->layer) + " style " +
         std::to_string(record->lineStyle);
}

// The node count is printed as the record states it, but nodes are listed only as far as NodesHeld
// finds them within the readable bytes, so a count larger than the record never leads to a read
// past its end.
std::string PolylineGeometry(const PolylineEntity* polyline, uint32_t readable) {
  uint32_t held = NodesHeld(polyline, readable);
  std::string text = " closed " + std::to_string(polyline->closedFlag) +
                     " spans " + FloatText(polyline->spanCount) + " nodes " +
                     std::to_string(polyline->nodeCount) + ":";
  for (uint32_t i = 0; i < held; ++i) {
    text += (i ? ", " : " ") + Pair(polyline->nodes[i]);
  }
  // With a nodeCount of 5 and readable bytes that hold 3 nodes, three points are listed and then "
  // (2 past the record's length)".
  if (held < polyline->nodeCount) {
    text += " (" + std::to_string(polyline->nodeCount - held) +
            " past the record's length)";
  }
  return text;
}

// The kind's name and geometry, for a record that holds them.
std::string Geometry(const EntityHeader* record, uint32_t readable) {
  // Nothing here checks the length: Describe calls HoldsGeometry first, and the casts rely on
  // that.
  switch (record->kind) {
    case kKindPoint: {
      auto point = reinterpret_cast<const PointEntity*>(record);
      return "point" + Attributes(record) + " at " + Pair(point->position);
    }
    case kKindLine: {
      auto line = reinterpret_cast<const LineEntity*>(record);
      return "line" + Attributes(record) + " from " + Pair(line->start) +
             " to " + Pair(line->end);
    }
    case kKindArc: {
      auto arc = reinterpret_cast<const ArcEntity*>(record);
      return "arc" + Attributes(record) + " center " + Pair(arc->center) +
             " radius " + FloatText(arc->radius) + " start " +
             FloatText(arc->startAngle) + " sweep " + FloatText(arc->sweep);
    }
    case kKindCircle: {
      auto circle = reinterpret_cast<const CircleEntity*>(record);
      return "circle" + Attributes(record) + " center " + Pair(circle->center) +
             " radius " + FloatText(circle->radius);
    }
    case kKindText: {
      auto text = reinterpret_cast<const TextEntity*>(record);
      return "text" + Attributes(record) + " at " + Pair(text->position) +
             " just " + std::to_string(text->justification) + " " +
             Quote(TextOf(text, readable));
    }
    // Of the kinds HoldsGeometry accepts, only the polyline is left here. A kind added to
    // VisitRecord needs its own case above, or it would be read as a polyline.
    default: {
      auto polyline = reinterpret_cast<const PolylineEntity*>(record);
      return "polyline" + Attributes(record) + PolylineGeometry(polyline, readable);
    }
  }
}

// The id comes from the index, so a record that no index entry points at, such as the old storage
// of a resized one, gets "#-".
std::string IdText(const EntityHeader* record) {
  const IndexEntry* entry = FindStored(record);
  return entry ? "#" + std::to_string(entry->id) : std::string("#-");
}

// The id is passed as text because the dump has it at hand from the index entry, while
// DescribeEntity must look it up. A record too short for its kind is described by its kind and its
// stated length, not the capped one.
std::string Describe(const std::string& id, const EntityHeader* record,
                     uint32_t readable) {
  if (!HoldsGeometry(record, readable)) {
    return id + " kind " + std::to_string(record->kind) + " length " +
           std::to_string(record->length);
  }
  return id + " " + Geometry(record, readable);
}

std::string HexLine(const IndexEntry& entry) {
  static const char kDigits[] = "0123456789abcdef";
  // The length is the record's own field and may exceed the allocation; the smaller of the two
  // bounds the loop below.
  uint32_t bytes = std::min(entry.record->length, entry.Capacity());
  const uint8_t* data = reinterpret_cast<const uint8_t*>(entry.record);
  std::string line = "#" + std::to_string(entry.id) + " ";
  line.reserve(line.size() + 2 * bytes);
  for (uint32_t i = 0; i < bytes; ++i) {
    // High half first: a byte of 0x2f becomes "2f".
    line += kDigits[data[i] >> 4];
    line += kDigits[data[i] & 15];
  }
  return line;
}

// Live entries go out in id order. The callback must not store or drop records, since that could
// move the index under this loop.
void ForEachDumpLine(const std::function<void(const std::string&)>& emit) {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    uint32_t readable = std::min(entry.record->length, entry.Capacity());
    emit(Describe("#" + std::to_string(entry.id), entry.record, readable));
  }
}

bool SaveText(const std::string& path, std::string* error) {
  // Binary mode keeps each line end a single '\n' on Windows too.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = kCannotWrite + path;
    return false;
  }
  ForEachDumpLine([file](const std::string& line) {
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
  });
  bool ok = std::ferror(file) == 0;
  // fclose writes out what is still buffered, so its result counts as well. It stands before `ok`
  // in the condition so that the file is closed even after an earlier error.
  ok = std::fclose(file) == 0 && ok;
  if (!ok && error) *error = kCannotWrite + path;
  return ok;
}

// Only the path's ASCII capitals are lowered, so `ending` must be given in lower case: "PART.DXF"
// matches ".dxf".
bool EndsWith(const std::string& path, const char* ending) {
  size_t n = std::char_traits<char>::length(ending);
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

// For a record outside the drawing, ReadableLength returns its stated length uncapped, so that
// many bytes must really be there.
std::string DescribeEntity(const EntityHeader* record) {
  if (!record) return "#- null";
  return Describe(IdText(record), record, ReadableLength(record));
}

void DumpDrawing() { ForEachDumpLine([](const std::string& line) { Say(line); }); }

void DumpDrawingHex() {
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) Say(HexLine(entry));
  }
}

bool SaveDrawing(const std::string& path, std::string* error) {
  if (EndsWith(path, ".txt")) return SaveText(path, error);
  if (EndsWith(path, ".dxf")) return SaveDxf(path, error);
  if (EndsWith(path, ".svg")) return SaveSvg(path, error);
  if (EndsWith(path, ".png")) return SavePng(path, error);
  if (error) *error = kUnknownEnding + path;
  return false;
}
