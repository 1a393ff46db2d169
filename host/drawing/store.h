// The drawing's storage and state, shared by the host's database, screen,
// geometry and file services.
//
// Records live in an arena of large chunks: each allocation is a 4-byte id
// followed by the record, rounded up to 4 bytes, so that appending costs a
// bump of a pointer and a copy. The index holds one entry a stored record,
// in id order; an undo step is a copy of the index, and since storage is
// never handed back before the drawing is reset, every record an old index
// names is still there when the step is taken back.
//
// A pointer the module hands back is known to be a stored record when it
// lies in a chunk, the id before it names an index entry, and that entry
// points at it (a resized or undone record leaves its old storage behind,
// with the same id before it).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/drawing/drawing.h"
#include "records/entities.h"
#include "records/requests.h"

// Records of the drawing are at least a header and at most this long.
constexpr uint32_t kMinRecordLength = sizeof(EntityHeader);
constexpr uint32_t kMaxStoredRecordLength = 1000000;

// One stored record: 12 bytes.
struct IndexEntry {
  uint32_t id;
  EntityHeader* record;
  uint32_t capacityAndFlags;  // allocated bytes, and the flags below

  uint32_t Capacity() const { return capacityAndFlags & kCapacityMask; }
  bool Erased() const { return (capacityAndFlags & kErasedFlag) != 0; }
  bool Selected() const { return (capacityAndFlags & kSelectedFlag) != 0; }
  bool Live() const { return !Erased(); }
  void SetFlag(uint32_t flag, bool on) {
    capacityAndFlags = on ? (capacityAndFlags | flag) : (capacityAndFlags & ~flag);
  }

  static constexpr uint32_t kCapacityMask = 0x00FFFFFF;
  static constexpr uint32_t kErasedFlag = 0x01000000;
  static constexpr uint32_t kSelectedFlag = 0x02000000;
};
static_assert(sizeof(IndexEntry) == 12, "an index entry is 12 bytes");

// The current attributes and aids of the drawing.
struct DrawingSettings {
  uint8_t color = 7;
  int16_t layer = 0;
  uint16_t lineStyle = kLineStyleSolid;
  bool trace = false;
  DrawingUnits units = DrawingUnits::kUnknown;
};

// The index, in id order.
std::vector<IndexEntry>& DrawingIndex();
// The records of a kind stored since the drawing was new, erased, deleted or
// undone ones among them (a record of a length too short for its kind
// counts as well).
uint32_t StoredOfKind(uint8_t kind);
DrawingSettings& CurrentSettings();
// The host's 256-byte drawing header block.
DrawingHeader* HeaderBlock();
// One flag a layer number of the i16 range.
bool LayerIsFrozen(int32_t layer);
// Bytes 5 to 27 of a record's header: attrByte 0, the current colour, layer
// and line style, every other attribute 0.
void SetCurrentAttributes(EntityHeader* record);
// The attributes, header and layers of a new drawing; the records stay.
void ResetDrawingState();

// When the drawing can't grow (its storage, its index or an undo step),
// StoreRecord, ReallocateRecord and PushUndoStep give back the memory
// reserve and end the session with the error of OutOfMemoryText (drawing.h).
//
// Stores a copy of `bytes` bytes of `record` (the rest of `capacity` zero)
// under a new id and returns its entry. `capacity` >= `bytes`.
IndexEntry& StoreRecord(const void* record, uint32_t bytes, uint32_t capacity);
// New storage of `capacity` bytes for the entry's record, contents kept up
// to the smaller size, the rest zero; same id.
EntityHeader* ReallocateRecord(IndexEntry& entry, uint32_t capacity);

// The entry of a stored record, or null when `record` is not one.
IndexEntry* FindStored(const void* record);
// Position of the first entry whose id is `id` or more; `hint` is tried
// first (the position found the last time, plus one).
size_t PositionAtOrAfter(uint32_t id, size_t hint);

// The bytes of a record that may be read: its `length`, capped at the
// allocation when the drawing holds it.
uint32_t ReadableLength(const EntityHeader* record);

// Room in the index for `entries` entries in all, made ahead so that it
// need not grow by copies as they come (its pages are still only taken as
// they are filled). Nothing happens when it has that room, or when the
// room can't be had.
void ReserveIndex(size_t entries);

// Undo steps: copies of the index.
void PushUndoStep();
bool PopUndoStep();

// Drops the records appended since the last undo mark that `drop` names,
// as if they had never been stored: the records kept after one take its
// id and those after it, in order. Their storage is not given back.
void DropAppendedRecords(const std::function<bool(const EntityHeader*)>& drop);

// Forgets every record and step; ids count from 1 again. The chunks go
// back to the system.
void ClearStore();

// The bytes of a stored entry's record that may be read.
inline uint32_t ReadableBytes(const IndexEntry& entry) {
  return entry.record->length < entry.Capacity() ? entry.record->length : entry.Capacity();
}
