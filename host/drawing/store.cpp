// The drawing's arena of records, its index and its undo steps; its current
// attributes, header and layers.
#include "host/drawing/store.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <new>
#include <string>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/mapping.h"
#include "host/drawing/visit.h"

namespace {

// A record of more than a quarter of a chunk (mapping.h) gets a chunk of
// its own, so that little is wasted at the end of a chunk.
constexpr size_t kOwnChunkAbove = kChunkSize / 4;
constexpr size_t kIdBytes = 4;
// Records up to this size are copied in line.
constexpr size_t kSmallRecord = 128;

// Memory kept back for the end of a session that ran out of it.
constexpr size_t kReserveBytes = 1u << 20;
// How far back from the drawing's end a line-number label is looked for:
// the import draws its label right after each block's entities.
constexpr size_t kLabelLookBack = 8;

// Under AddressSanitizer every record gets an allocation of its own, of
// exactly its id and capacity, so that a read or write past a record's end
// is reported instead of landing in the next record of the chunk.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecordsApart = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecordsApart = true;
#else
constexpr bool kRecordsApart = false;
#endif
#else
constexpr bool kRecordsApart = false;
#endif

// The bytes an allocation takes for an id and `capacity` record bytes.
size_t RoomFor(uint32_t capacity) {
  if (kRecordsApart) return kIdBytes + capacity;
  return (kIdBytes + capacity + 3) & ~size_t(3);
}

struct Chunk {
  char* base;
  size_t size;
};

// Memory for a chunk, or null. Records kept apart come from the
// sanitizer's heap, which guards their ends; the rest from the system.
char* ChunkMemory(size_t size) {
  return kRecordsApart ? static_cast<char*>(std::malloc(size)) : MapChunk(size);
}

void FreeChunk(const Chunk& chunk) {
  if (kRecordsApart) {
    std::free(chunk.base);
  } else {
    UnmapChunk(chunk.base, chunk.size);
  }
}

struct Store {
  ~Store() {
    for (auto& chunk : chunks) FreeChunk(chunk.second);
    std::free(reserve);
  }
  std::vector<IndexEntry> index;
  std::vector<std::vector<IndexEntry>> undoSteps;
  std::map<uintptr_t, Chunk> chunks;  // by base address, for FindStored
  char* bump = nullptr;               // free space of the current chunk
  size_t bumpLeft = 0;
  uint32_t nextId = 1;
  uint32_t storedKinds[256] = {};  // records stored since the clear, by kind
  void* reserve = std::malloc(kReserveBytes);  // null once given back
  uint32_t stepFirstId = 1;  // the first id appended since the last undo mark
};

Store store;

constexpr size_t kHeaderBytes = 256;
constexpr uint8_t kDefaultDecimals = 3;
constexpr float kDefaultTextHeight = 2.5f;
constexpr size_t kLayerCount = size_t{1} << 16;

struct NamedLayer {
  std::string name;
  uint8_t color;
};

// What a new drawing starts with besides its records.
struct DrawingState {
  DrawingSettings current;
  std::map<int16_t, NamedLayer> named;
  alignas(4) uint8_t header[kHeaderBytes] = {};
  std::vector<bool> frozen = std::vector<bool>(kLayerCount, false);

  DrawingState() {
    DrawingHeader* block = reinterpret_cast<DrawingHeader*>(header);
    block->numberDecimals = kDefaultDecimals;
    block->currentTextSetting3 = kDefaultTextHeight;
  }
};
static_assert(sizeof(DrawingHeader) <= kHeaderBytes, "the header block holds the header");

DrawingState drawing;

size_t LayerSlot(int16_t layer) { return static_cast<uint16_t>(layer); }

// Whether the chunk at `at` in store.chunks overlaps neither neighbour, as
// FindStored relies on.
[[maybe_unused]] bool ApartFromNeighbours(std::map<uintptr_t, Chunk>::const_iterator at) {
  uintptr_t base = at->first;
  if (at != store.chunks.begin() && std::prev(at)->first + std::prev(at)->second.size > base) {
    return false;
  }
  auto next = std::next(at);
  return next == store.chunks.end() || base + at->second.size <= next->first;
}

char* NewChunk(size_t size) {
  char* base = ChunkMemory(size);
  if (!base) throw std::bad_alloc();
  Chunk chunk{base, size};
  try {
    auto placed = store.chunks.emplace(reinterpret_cast<uintptr_t>(base), chunk);
    assert(placed.second && ApartFromNeighbours(placed.first) && "a chunk is new memory");
    (void)placed;
  } catch (const std::bad_alloc&) {
    FreeChunk(chunk);
    throw;
  }
  return base;
}

// Room for an id and `capacity` record bytes, as RoomFor sizes it.
char* Allocate(uint32_t capacity) {
  size_t need = RoomFor(capacity);
  if (need > kOwnChunkAbove || kRecordsApart) return NewChunk(need);
  if (need > store.bumpLeft) {
    store.bump = NewChunk(kChunkSize);
    store.bumpLeft = kChunkSize;
  }
  char* room = store.bump;
  store.bump += need;
  store.bumpLeft -= need;
  return room;
}

// Writes the id and the record into fresh room and returns the record.
EntityHeader* Place(uint32_t id, const void* bytes, uint32_t count,
                    uint32_t capacity) {
  assert(count <= capacity && capacity <= IndexEntry::kCapacityMask);
  char* room = Allocate(capacity);
  std::memcpy(room, &id, kIdBytes);
  char* record = room + kIdBytes;
  size_t padded = RoomFor(capacity) - kIdBytes;
  if (kRecordsApart || padded > kSmallRecord) {
    std::memcpy(record, bytes, count);
    std::memset(record + count, 0, padded - count);
    return reinterpret_cast<EntityHeader*>(record);
  }
  // The records of an import are a few dozen bytes: copied in line here,
  // the last word filled up with zeros, rather than through two calls.
  const char* in = static_cast<const char*>(bytes);
  size_t whole = count & ~size_t(3);
  size_t at = 0;
  for (; at + 16 <= whole; at += 16) std::memcpy(record + at, in + at, 16);
  for (; at < whole; at += 4) std::memcpy(record + at, in + at, 4);
  if (whole < padded) {
    char last[4] = {};
    for (size_t i = whole; i < count; ++i) last[i - whole] = in[i];
    std::memcpy(record + whole, last, 4);
    if (padded > whole + 4) std::memset(record + whole + 4, 0, padded - whole - 4);
  }
  return reinterpret_cast<EntityHeader*>(record);
}

bool IdLess(const IndexEntry& entry, uint32_t id) { return entry.id < id; }

// A text of the import's line numbers: a decimal number, nothing else.
bool IsLineNumber(const std::string& text) {
  size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == first) return false;
  return text.find_first_not_of("0123456789", first) == std::string::npos;
}

// The text of the last line-number label near the drawing's end, or empty:
// of a record appended since the last undo mark, which the import sets as
// it starts (a command that runs out of memory before it appends anything
// has none).
std::string LastLineNumberDrawn() {
  const std::vector<IndexEntry>& index = store.index;
  size_t looked = 0;
  for (size_t i = index.size(); i > 0 && looked < kLabelLookBack; --i) {
    const IndexEntry& entry = index[i - 1];
    if (entry.id < store.stepFirstId) break;
    if (!entry.Live()) continue;
    ++looked;
    if (entry.record->kind != kKindText) continue;
    uint32_t readable = ReadableBytes(entry);
    if (readable < kTextHeadLength) return std::string();
    std::string text = TextOf(reinterpret_cast<const TextEntity*>(entry.record), readable);
    return IsLineNumber(text) ? text : std::string();
  }
  return std::string();
}

[[noreturn]] void OutOfMemory() {
  ReleaseMemoryReserve();
  SessionError(OutOfMemoryText());
}

}  // namespace

std::string OutOfMemoryText() {
  uint64_t live = 0;
  for (const IndexEntry& entry : store.index) live += entry.Live() ? 1 : 0;
  std::string text = "out of memory after " + GroupedNumber(live) + " entities";
  std::string line = LastLineNumberDrawn();
  if (!line.empty()) text += "; the last line number drawn is " + line;
  return text;
}

void ReleaseMemoryReserve() {
  std::free(store.reserve);
  store.reserve = nullptr;
}

std::vector<IndexEntry>& DrawingIndex() { return store.index; }

uint32_t StoredOfKind(uint8_t kind) { return store.storedKinds[kind]; }

DrawingSettings& CurrentSettings() { return drawing.current; }

DrawingHeader* HeaderBlock() { return reinterpret_cast<DrawingHeader*>(drawing.header); }

bool LayerIsFrozen(int32_t layer) {
  if (layer < INT16_MIN || layer > INT16_MAX) return false;
  return drawing.frozen[LayerSlot(static_cast<int16_t>(layer))];
}

void SetLayerFrozen(int16_t layer, bool frozen) { drawing.frozen[LayerSlot(layer)] = frozen; }

void NameLayer(int16_t layer, const std::string& name, uint8_t color) {
  drawing.named[layer] = NamedLayer{name, color};
}

std::string LayerName(int16_t layer) {
  auto found = drawing.named.find(layer);
  return found == drawing.named.end() ? std::to_string(layer) : found->second.name;
}

uint8_t LayerColor(int16_t layer) {
  constexpr uint8_t kUnnamedLayerColor = 7;
  auto found = drawing.named.find(layer);
  return found == drawing.named.end() ? kUnnamedLayerColor : found->second.color;
}

void SetCurrentAttributes(EntityHeader* record) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(record);
  constexpr size_t kFirst = offsetof(EntityHeader, attrByte);
  std::memset(bytes + kFirst, 0, sizeof(EntityHeader) - kFirst);
  record->color = drawing.current.color;
  record->layer = drawing.current.layer;
  record->lineStyle = drawing.current.lineStyle;
}

void ResetDrawingState() { drawing = DrawingState(); }

IndexEntry& StoreRecord(const void* record, uint32_t bytes, uint32_t capacity) {
  // Ids are given in order and never again, so the index, in id order,
  // holds fewer entries than ids were given.
  assert(store.index.empty() || store.index.back().id < store.nextId);
  assert(store.index.size() < store.nextId);
  try {
    EntityHeader* stored = Place(store.nextId, record, bytes, capacity);
    // Filled in place: a whole entry built aside and copied in would be read
    // back from the stack before its last write has landed there.
    IndexEntry& entry = store.index.emplace_back();
    entry.id = store.nextId++;
    entry.record = stored;
    entry.capacityAndFlags = capacity;
    ++store.storedKinds[stored->kind];
    return entry;
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

EntityHeader* ReallocateRecord(IndexEntry& entry, uint32_t capacity) {
  assert(FindStored(entry.record) == &entry && "the entry is the drawing's");
  uint32_t kept = std::min(entry.Capacity(), capacity);
  try {
    entry.record = Place(entry.id, entry.record, kept, capacity);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  entry.capacityAndFlags =
      (entry.capacityAndFlags & ~IndexEntry::kCapacityMask) | capacity;
  return entry.record;
}

size_t PositionAtOrAfter(uint32_t id, size_t hint) {
  const std::vector<IndexEntry>& index = store.index;
  if (hint <= index.size() && (hint == index.size() || index[hint].id >= id) &&
      (hint == 0 || index[hint - 1].id < id)) {
    return hint;
  }
  return std::lower_bound(index.begin(), index.end(), id, IdLess) -
         index.begin();
}

IndexEntry* FindStored(const void* record) {
  uintptr_t address = reinterpret_cast<uintptr_t>(record);
  auto after = store.chunks.upper_bound(address);
  if (after == store.chunks.begin()) return nullptr;
  const Chunk& chunk = std::prev(after)->second;
  uintptr_t base = reinterpret_cast<uintptr_t>(chunk.base);
  if (address < base + kIdBytes || address >= base + chunk.size) return nullptr;
  uint32_t id;
  std::memcpy(&id, reinterpret_cast<const char*>(record) - kIdBytes, kIdBytes);
  size_t position = PositionAtOrAfter(id, store.index.size());
  if (position >= store.index.size()) return nullptr;
  IndexEntry& entry = store.index[position];
  if (entry.id != id || entry.record != record) return nullptr;
  assert(address + entry.Capacity() <= base + chunk.size && "a record lies within its chunk");
  return &entry;
}

uint32_t ReadableLength(const EntityHeader* record) {
  const IndexEntry* entry = FindStored(record);
  return entry ? std::min(record->length, entry->Capacity()) : record->length;
}

void ReserveIndex(size_t entries) {
  std::vector<IndexEntry>& index = store.index;
  if (entries <= index.capacity()) return;
  try {
    index.reserve(entries);
  } catch (const std::exception&) {
    return;  // no room for it all: the index grows as it goes
  }
  if (!kRecordsApart) AdviseHugePages(index.data(), index.capacity() * sizeof(IndexEntry));
}

void PushUndoStep() {
  store.stepFirstId = store.nextId;
  try {
    store.undoSteps.push_back(store.index);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

bool PopUndoStep() {
  if (store.undoSteps.empty()) return false;
  store.index.swap(store.undoSteps.back());
  store.undoSteps.pop_back();
  return true;
}

void DropAppendedRecords(const std::function<bool(const EntityHeader*)>& drop) {
  std::vector<IndexEntry>& index = store.index;
  size_t from = PositionAtOrAfter(store.stepFirstId, 0), kept = from;
  uint32_t id = store.stepFirstId;
  for (size_t i = from; i < index.size(); ++i) {
    EntityHeader* record = index[i].record;
    if (drop(record)) {
      --store.storedKinds[record->kind];
      continue;
    }
    std::memcpy(reinterpret_cast<char*>(record) - kIdBytes, &id, kIdBytes);
    index[kept] = index[i];
    index[kept++].id = id++;
  }
  index.resize(kept);
  store.nextId = id;
}

void ClearStore() {
  for (auto& chunk : store.chunks) FreeChunk(chunk.second);
  store.chunks.clear();
  store.index.clear();
  store.undoSteps.clear();
  store.bump = nullptr;
  store.bumpLeft = 0;
  store.nextId = 1;
  std::fill(std::begin(store.storedKinds), std::end(store.storedKinds), 0u);
  store.stepFirstId = 1;
  if (!store.reserve) store.reserve = std::malloc(kReserveBytes);
}
