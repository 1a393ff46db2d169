// The drawing database services: appending, scanning, cloning, resizing,
// deleting and un-erasing records, undo marks, the current attributes and
// the drawing header.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/error.h"
#include "host/drawing/store.h"
#include "shell/host.h"

namespace {

const char kNullRecord[] = " of a null record";
const char kNotStored[] = " of a record that is not in the drawing";

// The stored entry of a record the module hands back, or a session error.
IndexEntry& StoredEntry(const EntityHeader* record, const char* service) {
  if (!record) SessionError(std::string(service) + kNullRecord);
  IndexEntry* entry = FindStored(record);
  if (!entry) SessionError(std::string(service) + kNotStored);
  return *entry;
}

[[noreturn]] void RefuseLength(uint32_t length, const char* service) {
  SessionError(std::string(service) + " of a record of length " + std::to_string(length) +
               " (" + std::to_string(kMinRecordLength) + " to " +
               std::to_string(kMaxStoredRecordLength) + " allowed)");
}

// Every append checks the length: the refusal is kept out of the way.
void CheckLength(uint32_t length, const char* service) {
  if (length < kMinRecordLength || length > kMaxStoredRecordLength) RefuseLength(length, service);
}

bool Visits(const IndexEntry& entry, uint32_t mask) {
  if (!entry.Live()) return false;
  return mask == kScanDrawing || entry.Selected();
}

}  // namespace

XPHOST EntityHeader* XPCALL DLApnd(int32_t, const EntityHeader* record) {
  if (!record) SessionError(std::string("DLApnd") + kNullRecord);
  uint32_t length = record->length;
  CheckLength(length, "DLApnd");
  return StoreRecord(record, length, length).record;
}

// Records appended during the scan are not visited: the scan ends at the
// last id that stood in the drawing when it began. Each step looks the next
// id up again, so the callback may clone, resize or delete records.
XPHOST int32_t XPCALL DLScan(int32_t, ScanCallback callback, uint32_t mask,
                             void* userData, int32_t) {
  if (mask != kScanDrawing && mask != kScanSelection) return 0;
  if (!callback) SessionError("DLScan without a callback");
  const std::vector<IndexEntry>& index = DrawingIndex();
  if (index.empty()) return 0;
  uint32_t lastId = index.back().id;
  uint32_t nextId = 0;
  size_t position = 0;
  for (;;) {
    position = PositionAtOrAfter(nextId, position);
    if (position >= index.size() || index[position].id > lastId) return 0;
    IndexEntry entry = index[position];
    nextId = entry.id + 1;
    ++position;
    if (!Visits(entry, mask)) continue;
    int32_t result = callback(0, entry.record, userData);
    if (result != 0) return result;
  }
}

XPHOST EntityHeader* XPCALL DLClone(EntityHeader* entity) {
  IndexEntry& source = StoredEntry(entity, "DLClone");
  source.SetFlag(IndexEntry::kErasedFlag, true);
  uint32_t capacity = source.Capacity();
  // The index may grow: copy what is needed before appending.
  return StoreRecord(entity, capacity, capacity).record;
}

// The record always moves, growing or not: the old address is no stored
// record any more, so a module that goes on using it is refused.
XPHOST EntityHeader* XPCALL DLResize(EntityHeader* record, uint32_t length) {
  IndexEntry& entry = StoredEntry(record, "DLResize");
  CheckLength(length, "DLResize");
  return ReallocateRecord(entry, length);
}

XPHOST void XPCALL DLDelete(EntityHeader* record) {
  IndexEntry& entry = StoredEntry(record, "DLDelete");
  std::vector<IndexEntry>& index = DrawingIndex();
  index.erase(index.begin() + (&entry - index.data()));
}

XPHOST void XPCALL DLUnErase(EntityHeader* entity) {
  StoredEntry(entity, "DLUnErase").SetFlag(IndexEntry::kErasedFlag, false);
}

XPHOST void XPCALL MarkUndo(void) { PushUndoStep(); }

XPHOST void XPCALL MarkUndoAdd(void) { PushUndoStep(); }

XPHOST void XPCALL GetCStuff(EntityHeader* record) {
  if (!record) SessionError(std::string("GetCStuff") + kNullRecord);
  SetCurrentAttributes(record);
}

XPHOST DrawingHeader* XPCALL GetHeaderAdr(void) { return HeaderBlock(); }

XPHOST uint8_t XPCALL AskLayerFrozen(int32_t layer) {
  return LayerIsFrozen(layer) ? 1 : 0;
}
