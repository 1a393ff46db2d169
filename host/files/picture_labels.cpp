#include "host/files/picture_labels.h"

#include <cstring>
#include <vector>

#include "host/drawing/store.h"
#include "host/drawing/visit.h"

namespace {

// A point's joined text shows at most this many texts, then "/...": a
// program that comes back to a point thousands of times would draw a text
// that runs far beyond the drawing.
constexpr size_t kMostJoined = 8;

// What makes texts stand at one point, compared by their bytes: no number
// that is not one stands anywhere.
struct Place {
  float x, y, turn, height;
  uint16_t justification;
  uint8_t color;
  int16_t layer;

  bool operator==(const Place& o) const {
    return std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0 &&
           std::memcmp(&turn, &o.turn, sizeof turn) == 0 &&
           std::memcmp(&height, &o.height, sizeof height) == 0 &&
           justification == o.justification && color == o.color && layer == o.layer;
  }
};

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct PlaceHash {
  size_t operator()(const Place& p) const {
    size_t h = Bits(p.x);
    for (uint32_t part : {Bits(p.y), Bits(p.turn), Bits(p.height),
                          uint32_t(p.justification) << 16 | uint32_t(p.color) << 8,
                          uint32_t(uint16_t(p.layer))}) {
      h = h * 0x9E3779B1u + part;
    }
    return h;
  }
};

// The texts of one point, in the drawing's order.
struct Gathered {
  const IndexEntry* first;
  std::vector<const IndexEntry*> others;
};

std::string TextAt(const IndexEntry& entry) {
  return TextOf(reinterpret_cast<const TextEntity*>(entry.record), ReadableBytes(entry));
}

// The first text and those after it, kMostJoined at most, then "/...".
std::string Joined(const Gathered& g) {
  std::string joined = TextAt(*g.first);
  for (size_t i = 0; i < g.others.size(); ++i) {
    if (i + 1 == kMostJoined) {
      joined += "/...";
      break;
    }
    joined += "/" + TextAt(*g.others[i]);
  }
  return joined;
}

}  // namespace

JoinedLabels JoinedLabels::OfDrawing() {
  std::unordered_map<Place, Gathered, PlaceHash> points;
  for (const IndexEntry& entry : DrawingIndex()) {
    const EntityHeader* r = entry.record;
    if (!entry.Live() || r->kind != kKindText) continue;
    const TextEntity& t = *reinterpret_cast<const TextEntity*>(r);
    if (ReadableBytes(entry) <= kTextHeadLength || t.text[0] == '\0') continue;  // no text
    Place place{t.position.x, t.position.y, t.textSetting2, t.textSetting3,
                t.justification, r->color, r->layer};
    auto [at, isNew] = points.try_emplace(place, Gathered{&entry, {}});
    if (!isNew) at->second.others.push_back(&entry);
  }
  JoinedLabels labels;
  for (const auto& [place, g] : points) {
    if (g.others.empty()) continue;
    labels.joined_.emplace(g.first->id, Joined(g));
    for (const IndexEntry* other : g.others) labels.joined_.emplace(other->id, std::string());
  }
  return labels;
}

JoinedLabels::Shown JoinedLabels::Of(uint32_t id, const std::string** joined) const {
  if (joined_.empty()) return Shown::kAsItIs;
  auto at = joined_.find(id);
  if (at == joined_.end()) return Shown::kAsItIs;
  if (at->second.empty()) return Shown::kWithAnother;
  *joined = &at->second;
  return Shown::kJoined;
}
