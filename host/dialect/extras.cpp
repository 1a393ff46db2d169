#include "host/dialect/extras.h"

#include <cstring>

#include "host/drawing/drawing.h"
#include "host/drawing/sources.h"

namespace {

bool IsMove(const EntityHeader* record) {
  return record->kind == kKindLine || record->kind == kKindArc;
}

// The block's line ends at its first point of passage, and goes on from
// there in lines of its own kind.
void AddPath(uint32_t moduleId, LineEntity* moduleLine, const BlockExtras& extras) {
  LineEntity piece = *moduleLine;
  Point end = moduleLine->end;
  if (!extras.through.empty()) moduleLine->end = extras.through.front();
  for (size_t i = 0; i < extras.through.size(); ++i) {
    piece.start = extras.through[i];
    piece.end = i + 1 < extras.through.size() ? extras.through[i + 1] : end;
    NoteSameBlock(AddEntity(&piece.head), moduleId);
  }
  PointEntity hole;
  std::memcpy(&hole.head, &piece.head, sizeof hole.head);  // the store may move records
  hole.head.kind = kKindPoint;
  hole.head.length = sizeof hole;
  for (const Point& at : extras.holes) {
    hole.position = at;
    NoteSameBlock(AddEntity(&hole.head), moduleId);
  }
}

}  // namespace

void AppendBlockExtras(const std::vector<BlockExtras>& extras) {
  if (extras.empty()) return;
  // The ids the import gave, read before anything is appended.
  std::vector<uint32_t> moveIds;
  uint64_t wanted = extras.back().move;
  for (uint32_t id = 1; moveIds.size() <= wanted; ++id) {
    EntityHeader* record = DrawingRecord(id);
    if (!record) break;
    if (IsMove(record)) moveIds.push_back(id);
  }
  for (const BlockExtras& block : extras) {
    if (block.move >= moveIds.size()) break;
    EntityHeader* record = DrawingRecord(moveIds[block.move]);
    if (record->kind != kKindLine) continue;
    AddPath(moveIds[block.move], reinterpret_cast<LineEntity*>(record), block);
  }
}
