// EXPL: replaces each selected object that the host can sample by a
// polyline of equal parameter steps, made from a copy of the object's own
// record so that it keeps its colour, layer and line style; optionally
// thins out the nodes that lie on straight runs.
#include <cassert>
#include <cstdint>
#include <limits>

#include "explode/explode.h"
#include "explode/reduction.h"
#include "records/requests.h"
#include "records/settings.h"
#include "shell/command_block.h"
#include "shell/host.h"

namespace {

const char kTooManyNodes[] = "Too many nodes!";

const char kExplPromptText[] = "";
const char* const explPrompt = kExplPromptText;

constexpr uint32_t kExplDragMode = 6;

// The room for n segments: the polyline head and n + 1 nodes, the last of
// which a closed object leaves empty.
constexpr uint32_t SampledLength(uint32_t segments) {
  return PolylineLength(segments + 1);
}

// The longest record EXPL writes, and so the most segments: n segments
// take 50 + 8n bytes (the head, a node a segment and the one that ends the
// last); 7493 need 59994 bytes, 7494 would need 60002.
constexpr uint32_t kMaxExplodedRecordLength = 60000;
constexpr int32_t kMaxSegments = static_cast<int32_t>(
    (kMaxExplodedRecordLength - SampledLength(0)) / sizeof(Point));
static_assert(SampledLength(0) == 50, "the head and one node: 50 bytes");
static_assert(kMaxSegments == 7493, "7493 segments fit in 60000 bytes");
static_assert(SampledLength(kMaxSegments) == 59994 &&
                  SampledLength(kMaxSegments + 1) > kMaxExplodedRecordLength,
              "the most segments that fit");
static_assert(kMaxSegments + 1 <= kMaxPolylineNodes, "nodeCount is a u16");

// The first quotient that no int32_t holds: 2^31.
constexpr double kBeyondInt32 =
    static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
static_assert(kBeyondInt32 == 2147483648.0, "2^31");

DataRequest explRequest = {
    kDataRequestLength, kInputSelection, 0, kRequestHostByte, nullptr,
    &explPrompt, kExplDragMode, ExplObjectsSelected, {},
};

// What the settings make of an object: the number of segments, or why
// there is none to build.
enum SegmentsVerdict { kSegmentsFit, kSegmentsTooMany, kSegmentsNone };

SegmentsVerdict CheckSegments(int32_t segments) {
  if (segments < 1) return kSegmentsNone;
  return segments > kMaxSegments ? kSegmentsTooMany : kSegmentsFit;
}

// By length: the object's length over the segment length, plus one half,
// truncated, all in double precision, so that a positive quotient rounds
// to the nearest whole number, halves upward. A segment length of 0 or
// less gives no segments; a quotient that is no number or beyond 32 bits
// counts as too many.
SegmentsVerdict SegmentsByLength(const EntityHeader* object,
                                 int32_t* segments) {
  float segmentLength = explodeOptions.segmentLength;
  if (segmentLength <= 0.0f) return kSegmentsNone;
  double q = static_cast<double>(EInfoLength(object)) /
                 static_cast<double>(segmentLength) + 0.5;
  if (!(q < kBeyondInt32)) return kSegmentsTooMany;
  if (q < 1.0) return kSegmentsNone;
  *segments = static_cast<int32_t>(q);
  return CheckSegments(*segments);
}

SegmentsVerdict CountSegments(const EntityHeader* object, int32_t* segments) {
  if (explodeOptions.explodeBy != 0) return SegmentsByLength(object, segments);
  *segments = explodeOptions.segmentCount;
  return CheckSegments(*segments);
}

// Sets the polyline fields of the resized copy for n segments; a closed
// object gets no node at its end, which would repeat its start.
void ShapePolyline(PolylineEntity* p, int32_t segments, bool closed) {
  p->head.length = SampledLength(static_cast<uint32_t>(segments));
  p->head.kind = kKindPolyline;
  p->nodeCount = static_cast<uint16_t>(segments + 1);
  p->polyOption1 = 0;
  p->polyOption2 = 0;
  p->polyValue = 0.0f;
  p->spanCount = static_cast<float>(segments);
  if (closed) {
    p->nodeCount -= 1;
    p->closedFlag = kPolylineClosed;
  } else {
    p->closedFlag = 0;
  }
}

// Samples the nodes at t = 0, 1/n, 2/n, ...: t is summed in double
// precision and rounded to f32 at each node, so the rounding accumulates
// from node to node. Over thousands of segments the sum drifts by up to a
// segment either way: the end node of an open object (node n; a closed
// object has none) is therefore taken at t = 1, the object's end, so that
// the polyline neither stops short of the end nor asks the host for a
// point past it. False when the host gives no point for some node.
bool SampleNodes(const EntityHeader* object, PolylineEntity* p,
                 int32_t segments) {
  double step = 1.0 / static_cast<double>(segments);
  uint32_t endNode = static_cast<uint32_t>(segments);
  float t = 0.0f;
  for (uint32_t i = 0; i < p->nodeCount; ++i) {
    float at = i == endNode ? 1.0f : t;
    if (ECalPt2(object, at, &p->nodes[i]) == 0) return false;
    t = static_cast<float>(static_cast<double>(t) + step);
  }
  return true;
}

// Leaves the object as it was: the new polyline goes, the object comes back.
void GiveUp(EntityHeader* object, PolylineEntity* p) {
  DLDelete(&p->head);
  DLUnErase(object);
  EDraw(object);
}

// Thins out the nodes and fits the record to the nodes that are left.
PolylineEntity* ReduceNodes(PolylineEntity* p) {
  RemoveObsoleteNodes(p, explodeOptions.tolerance);
  p->head.length = PolylineLength(p->nodeCount);
  EntityHeader* resized = DLResize(&p->head, p->head.length);
  assert(resized != nullptr);
  return reinterpret_cast<PolylineEntity*>(resized);
}

// Replaces the object by a polyline of n segments, a count CheckSegments
// let through; the object is erased and its copy reshaped in place.
void ReplaceBySegments(EntityHeader* object, int32_t segments) {
  assert(segments >= 1 && segments <= kMaxSegments);
  EUndraw(object);
  EntityHeader* copy = DLClone(object);
  EntityHeader* resized =
      DLResize(copy, SampledLength(static_cast<uint32_t>(segments)));
  assert(resized != nullptr);
  PolylineEntity* p = reinterpret_cast<PolylineEntity*>(resized);
  ShapePolyline(p, segments, (EClass(object) & kClassClosed) != 0);
  if (!SampleNodes(object, p, segments)) {
    GiveUp(object, p);
    return;
  }
  if (explodeOptions.removeObsoleteNodes != 0) p = ReduceNodes(p);
  EDraw(&p->head);
}

}  // namespace

int32_t XPCALL ExplCmd(void) { return ReqData(&explRequest); }

// The selection is done: every selected object is handled within one scan
// under one undo mark. A cancelled or ended selection changes nothing and
// sets no mark.
int32_t XPCALL ExplObjectsSelected(int32_t cancelled, int32_t /*unused1*/,
                                   int32_t /*unused2*/) {
  if (cancelled == 0) {
    MarkUndo();
    DLScan(0, ExplodeEntity, kScanSelection, nullptr, 0);
  }
  return CmdEnd();
}

// One selected object. An object the host can't sample, one whose settings
// give fewer than one segment, and one that would need more than 7493 are
// left unchanged and drawn again; only the last is reported, once for each
// such object. Always returns 0, so the scan goes on.
int32_t XPCALL ExplodeEntity(int32_t /*unused*/, EntityHeader* object,
                             void* /*userData*/) {
  if ((EClassH(object) & kClassSampled) == 0) {
    EDraw(object);
    return 0;
  }
  int32_t segments = 0;
  SegmentsVerdict verdict = CountSegments(object, &segments);
  if (verdict == kSegmentsTooMany) WarnBox(kTooManyNodes);
  if (verdict != kSegmentsFit) {
    EDraw(object);
    return 0;
  }
  ReplaceBySegments(object, segments);
  return 0;
}
