#include "host/files/picture_labels.h"

#include <algorithm>
#include <cstring>

#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// A point's joined text shows at most this many texts, then "/...": a
// program that comes back to a point thousands of times would draw a text
// that runs far beyond the drawing.
constexpr size_t kMostJoined = 8;

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const TextEntity& TextAt(size_t at) {
  return *reinterpret_cast<const TextEntity*>(DrawingIndex()[at].record);
}

// The texts of a position, found by a table of open addressing over the
// position's bytes (no number that is not one stands anywhere): 24 bytes a
// text and no allocation a text, for drawings of millions.
constexpr uint32_t kNone = UINT32_MAX;

uint32_t Slot(uint64_t position, uint32_t mask) {
  uint64_t h = position * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32) & mask;
}

// Whether two texts of one position stand at one point.
bool SamePoint(size_t one, size_t other) {
  const TextEntity& a = TextAt(one);
  const TextEntity& b = TextAt(other);
  return Bits(a.textSetting2) == Bits(b.textSetting2) &&
         Bits(a.textSetting3) == Bits(b.textSetting3) && a.justification == b.justification &&
         a.head.color == b.head.color && a.head.layer == b.head.layer;
}

std::string TextOfIndex(size_t at) {
  const IndexEntry& entry = DrawingIndex()[at];
  return TextOf(reinterpret_cast<const TextEntity*>(entry.record), ReadableBytes(entry));
}

// The texts of a point, kMostJoined at most, then "/...".
std::string Joined(const std::vector<uint32_t>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == kMostJoined) {
      joined += "/...";
      break;
    }
    joined += (i ? "/" : "") + TextOfIndex(texts[i]);
  }
  return joined;
}

}  // namespace

JoinedLabels JoinedLabels::OfDrawing() {
  const std::vector<IndexEntry>& index = DrawingIndex();
  std::vector<uint64_t> positions;
  std::vector<uint32_t> ats;  // in the index
  for (size_t at = 0; at < index.size(); ++at) {
    const IndexEntry& entry = index[at];
    if (!entry.Live() || entry.record->kind != kKindText) continue;
    const TextEntity& t = *reinterpret_cast<const TextEntity*>(entry.record);
    if (ReadableBytes(entry) <= kTextHeadLength || t.text[0] == '\0') continue;  // no text
    positions.push_back(uint64_t(Bits(t.position.x)) << 32 | Bits(t.position.y));
    ats.push_back(static_cast<uint32_t>(at));
  }
  JoinedLabels labels;
  if (ats.size() < 2) return labels;
  // Each slot holds the first text of a position; next[] links the others
  // in the drawing's order, as they are taken from the last one back.
  uint32_t slots = 1;
  while (slots < 2 * ats.size()) slots <<= 1;
  std::vector<uint32_t> table(slots, kNone), next(ats.size(), kNone);
  for (uint32_t i = static_cast<uint32_t>(ats.size()); i-- > 0;) {
    uint32_t slot = Slot(positions[i], slots - 1);
    while (table[slot] != kNone && positions[table[slot]] != positions[i]) {
      slot = (slot + 1) & (slots - 1);
    }
    next[i] = table[slot];
    table[slot] = i;
  }
  std::vector<uint32_t> point, others;
  for (uint32_t first : table) {
    if (first == kNone || next[first] == kNone) continue;
    // The texts of one position, a point at a time: mostly one point.
    others.clear();
    for (uint32_t i = first; i != kNone; i = next[i]) others.push_back(ats[i]);
    while (others.size() > 1) {
      point.assign(1, others[0]);
      size_t kept = 0;
      for (size_t k = 1; k < others.size(); ++k) {
        if (SamePoint(others[0], others[k])) {
          point.push_back(others[k]);
        } else {
          others[kept++] = others[k];
        }
      }
      others.resize(kept);
      if (point.size() > 1) labels.Add(point, Joined(point));
    }
  }
  std::sort(labels.shown_.begin(), labels.shown_.end());
  return labels;
}

void JoinedLabels::Add(const std::vector<uint32_t>& texts, std::string joined) {
  Point point{std::move(joined), {}};
  for (uint32_t at : texts) point.ids.push_back(DrawingIndex()[at].id);
  uint32_t number = static_cast<uint32_t>(points_.size());
  for (size_t i = 0; i < point.ids.size(); ++i) {
    shown_.push_back(Shown{point.ids[i], i == 0 ? number : kWithAnother});
  }
  points_.push_back(std::move(point));
}

const JoinedLabels::Point* JoinedLabels::Of(uint32_t id, bool* withAnother) const {
  *withAnother = false;
  if (shown_.empty()) return nullptr;
  auto at = std::lower_bound(shown_.begin(), shown_.end(), Shown{id, 0});
  if (at == shown_.end() || at->id != id) return nullptr;
  if (at->point == kWithAnother) {
    *withAnother = true;
    return nullptr;
  }
  return &points_[at->point];
}
