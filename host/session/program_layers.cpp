/*
 * Gives five layers their names and colours, then walks the drawing's index in pieces and writes
 * just the layer number into each usable record.
 */
#include "host/session/program_layers.h"

#include <cstdint>

#include "host/drawing/drawing.h"
#include "host/drawing/index_pieces.h"
#include "host/drawing/store.h"
#include "records/entities.h"

namespace {

struct ProgramLayer {
  int16_t number;
  const char* name;
  uint8_t color;
};

// The values index kLayers, so both lists keep one order: kDots is 3 and picks the row of layer 4,
// "dots".
enum Role { kRapid, kFeed, kLabels, kDots, kHoles };

// Layer 0 stays the drawing's own.
constexpr ProgramLayer kLayers[] = {
    {1, "rapid", 8}, {2, "feed", 7}, {3, "labels", 3}, {4, "dots", 6}, {5, "holes", 5},
};

// The dot rules mark their circles so.
constexpr uint16_t kDotMark = 1;

Role RoleOf(const EntityHeader& record) {
  switch (record.kind) {
    case kKindLine: return record.lineStyle == kLineStyleDashed ? kRapid : kFeed;
    case kKindText: return kLabels;
    case kKindCircle: return record.attrWord == kDotMark ? kDots : kFeed;
    case kKindPoint: return kHoles;
    default: return kFeed;
  }
}

}  // namespace

void PutProgramOnLayers() {
  for (const ProgramLayer& layer : kLayers) NameLayer(layer.number, layer.name, layer.color);
  std::vector<IndexEntry>& index = DrawingIndex();
  auto put = [&index](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      IndexEntry& entry = index[i];
      // A dead entry, or one with fewer readable bytes than the shortest record, is passed over
      // before its record is read for kind and style.
      if (!entry.Live() || ReadableBytes(entry) < kMinRecordLength) continue;
      entry.record->layer = kLayers[RoleOf(*entry.record)].number;
    }
  };
  ChangeIndexInPieces(0, index.size(), put);
}
