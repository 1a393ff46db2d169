/*
 * Turns fuzz input into drawing entities and renders the live drawing as text for comparison. Each
 * entity draws its kind, layer and values from the same FuzzBytes, so the order of the takes is
 * the input format, and changing it gives saved inputs another meaning. When finite floats are
 * wanted, the record just appended is patched in place in the host's index.
 */
#include "tests/fuzz/fuzz_drawing.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "host/drawing/drawing.h"
#include "host/drawing/store.h"

namespace {

// Where a text "beside" the point stands: on it, at the host's same-point
// tolerance and just beyond it.
const float kBeside[] = {0.0f, 1e-5f, -1e-5f, 1.001e-5f, 5e-6f, 1e-3f};
constexpr size_t kBesideCount = sizeof kBeside / sizeof kBeside[0];

// Longer than any text record holds, so that the host's cut is reached.
constexpr uint16_t kMaxTextBytes = 1100;
constexpr uint8_t kMaxPolylineNodes = 64;
constexpr uint16_t kMaxRawRecord = 2048;

// The order maps input bytes to kinds. kEntityKinds has to stay last, as it is the divisor, and
// kRawRecord is handled by the switch's default.
enum EntityKind : uint8_t {
  kTextAt,
  kTextBeside,
  kTextElsewhere,
  kLine,
  kArc,
  kCircle,
  kPointEntity,
  kPolyline,
  kRawRecord,
  kEntityKinds,
};

std::string TextBytes(FuzzBytes* in) {
  return TakeText(in, TakeU16(in) % (kMaxTextBytes + 1));
}

void AddPolylineFrom(FuzzBytes* in) {
  uint8_t shape = TakeByte(in);
  // The low seven bits give 0 to 64 nodes and the top bit is the flag handed on: 0xC1 gives 65 %
  // 65 = 0 nodes with the flag set.
  std::vector<Point> nodes((shape & 0x7F) % (kMaxPolylineNodes + 1));
  for (Point& node : nodes) {
    node.x = TakeFloat(in);
    node.y = TakeFloat(in);
  }
  AddPolyline((shape & 0x80) != 0, nodes);
}

// A record as it stands: a kind and length of the input's, then its bytes,
// zero where the input ends first.
void AddRawRecord(FuzzBytes* in) {
  uint32_t length = sizeof(EntityHeader) + TakeU16(in) % (kMaxRawRecord + 1);
  std::vector<uint8_t> bytes(length, 0);
  // Length and kind are written after this copy, so the stated length matches the buffer whatever
  // the input holds, while the kind can be any byte.
  std::string given = TakeText(in, length - 5);
  std::copy(given.begin(), given.end(), bytes.begin() + 5);
  auto head = reinterpret_cast<EntityHeader*>(bytes.data());
  head->length = length;
  head->kind = TakeByte(in);
  AddEntity(head);
}

// The float fields of each kind: their offsets, and for polylines where
// the nodes begin.
struct FloatFields {
  uint8_t kind;
  uint8_t offsets[6];  // 0 ends the list
  bool nodes;
};

const FloatFields kFloatFields[] = {
    {kKindPoint, {28, 32}, false},
    {kKindLine, {28, 32, 36, 40}, false},
    {kKindArc, {28, 32, 36, 40, 44}, false},
    {kKindCircle, {28, 32, 36}, false},
    {kKindText, {30, 34, 38, 42, 46, 50}, false},
    {kKindPolyline, {30, 34}, true},
};

// Uses memcpy because offsets such as 30 are not multiples of four. A field crossing the readable
// end is left alone: with 32 readable bytes, offset 28 is handled and 32 is not.
void MakeFinite(uint8_t* bytes, uint32_t readable, uint32_t offset) {
  if (offset + 4 > readable) return;
  float v;
  memcpy(&v, bytes + offset, sizeof v);
  if (std::isfinite(v)) return;
  v = std::signbit(v) ? -0.0f : 0.0f;
  memcpy(bytes + offset, &v, sizeof v);
}

// Every float field of the last record appended, within its readable bytes.
void MakeLastRecordFinite() {
  const IndexEntry& entry = DrawingIndex().back();
  auto bytes = reinterpret_cast<uint8_t*>(entry.record);
  uint32_t readable = ReadableBytes(entry);
  for (const FloatFields& fields : kFloatFields) {
    if (fields.kind != entry.record->kind) continue;
    for (uint8_t offset : fields.offsets) {
      if (offset != 0) MakeFinite(bytes, readable, offset);
    }
    if (!fields.nodes) continue;
    // Walks to the readable end instead of trusting the node count, which a raw record may state
    // wrongly.
    for (uint32_t offset = kPolylineHeadLength; offset + 4 <= readable; offset += 4) {
      MakeFinite(bytes, readable, offset);
    }
  }
}

void AddFuzzEntityOf(FuzzBytes* in, Point at) {
  uint8_t kind = TakeByte(in);
  // Bit 7 picks layer 0 or 1, the rest the kind: 0x8C gives layer 1 and 12 % 9 = 3, a line.
  SetCurrentLayer(static_cast<int16_t>(kind >> 7));
  switch ((kind & 0x7F) % kEntityKinds) {
    case kTextAt:
      AddText(at.x, at.y, TextBytes(in));
      break;
    case kTextBeside: {
      uint8_t b = TakeByte(in);
      AddText(at.x + kBeside[b % kBesideCount], at.y + kBeside[(b >> 4) % kBesideCount],
              TextBytes(in));
      break;
    }
    case kTextElsewhere: {
      float x = TakeFloat(in);
      float y = TakeFloat(in);
      AddText(x, y, TextBytes(in));
      break;
    }
    case kLine: {
      // A braced list is evaluated left to right, which function arguments are not, so the floats
      // keep their input order.
      float v[4] = {TakeFloat(in), TakeFloat(in), TakeFloat(in), TakeFloat(in)};
      AddLine(v[0], v[1], v[2], v[3]);
      break;
    }
    case kArc: {
      float v[5] = {TakeFloat(in), TakeFloat(in), TakeFloat(in), TakeFloat(in), TakeFloat(in)};
      AddArc(v[0], v[1], v[2], v[3], v[4]);
      break;
    }
    case kCircle: {
      float v[3] = {TakeFloat(in), TakeFloat(in), TakeFloat(in)};
      AddCircle(v[0], v[1], v[2]);
      break;
    }
    case kPointEntity: {
      float x = TakeFloat(in);
      AddPoint(x, TakeFloat(in));
      break;
    }
    case kPolyline:
      AddPolylineFrom(in);
      break;
    default:
      AddRawRecord(in);
      break;
  }
  SetCurrentLayer(0);
}

}  // namespace

void AddFuzzEntity(FuzzBytes* in, Point at, FuzzFloats floats) {
  size_t before = DrawingIndex().size();
  AddFuzzEntityOf(in, at);
  // Without the size check, an add that appended nothing would have an earlier record patched, or
  // an empty index read.
  if (floats == FuzzFloats::kFinite && DrawingIndex().size() > before) MakeLastRecordFinite();
}

std::string DrawingText() {
  std::string text;
  for (const IndexEntry& entry : DrawingIndex()) {
    if (entry.Live()) text += DescribeEntity(entry.record) + "\n";
  }
  return text;
}
