#include "explode/reduction.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "shell/host.h"

namespace {

// True when the node is within the tolerance of the line; a distance that
// is no number never is.
bool NearChord(const Point& node, const Line2& chord, float tolerance) {
  float d = DistP2L(node.x, node.y, &chord);
  return d >= -tolerance && d <= tolerance;
}

// True when every node strictly between `anchor` and `end` is within the
// tolerance of the chord from one to the other; stops at the first that
// is not.
bool ChordHolds(const Point* nodes, int32_t anchor, int32_t end,
                float tolerance) {
  Line2 chord = {nodes[anchor], nodes[end]};
  for (int32_t j = anchor + 1; j < end; ++j) {
    if (!NearChord(nodes[j], chord, tolerance)) return false;
  }
  return true;
}

// The farthest chord end from `anchor` (below `count`) that every node in
// between lies near; anchor + 1 when not even the shortest chord over one
// node holds.
int32_t StretchChord(const Point* nodes, int32_t anchor, int32_t count,
                     float tolerance) {
  int32_t end = anchor + 2;
  while (end < count) {
    if (!ChordHolds(nodes, anchor, end, tolerance)) return end - 1;
    ++end;
  }
  return count - 1;
}

}  // namespace

void RemoveObsoleteNodes(PolylineEntity* polyline, float tolerance) {
  assert(polyline->head.length >= PolylineLength(polyline->nodeCount));
  Point* nodes = polyline->nodes;
  int32_t count = polyline->nodeCount;
  for (int32_t anchor = 0; anchor < count - 2; ++anchor) {
    int32_t end = StretchChord(nodes, anchor, count, tolerance);
    int32_t removed = end - anchor - 1;
    if (removed < 1) continue;
    std::memmove(&nodes[anchor + 1], &nodes[end],
                 static_cast<size_t>(count - end) * sizeof(Point));
    count -= removed;
    polyline->nodeCount = static_cast<uint16_t>(count);
    polyline->spanCount -= static_cast<float>(removed);
  }
}
