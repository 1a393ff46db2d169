#include "host/files/picture_labels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/drawing/index_pieces.h"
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


// The drawing's texts that have a text, in its order: each one's position
// (its coordinates' bits) and its place in the index.
struct Gathered {
  std::vector<uint64_t> positions;
  std::vector<uint32_t> ats;
};

Gathered GatherTexts() {
  const std::vector<IndexEntry>& index = DrawingIndex();
  auto gather = [&index](size_t first, size_t last, Gathered* found) {
    for (size_t at = first; at < last; ++at) {
      const IndexEntry& entry = index[at];
      if (!entry.Live() || entry.record->kind != kKindText) continue;
      const TextEntity& t = *reinterpret_cast<const TextEntity*>(entry.record);
      if (ReadableBytes(entry) <= kTextHeadLength || t.text[0] == '\0') continue;  // no text
      found->positions.push_back(uint64_t(Bits(t.position.x)) << 32 | Bits(t.position.y));
      found->ats.push_back(static_cast<uint32_t>(at));
    }
  };
  std::vector<Gathered> pieces = MeasureIndexInPieces<Gathered>(0, index.size(), gather);
  Gathered all = std::move(pieces.front());
  for (size_t k = 1; k < pieces.size(); ++k) {
    all.positions.insert(all.positions.end(), pieces[k].positions.begin(), pieces[k].positions.end());
    all.ats.insert(all.ats.end(), pieces[k].ats.begin(), pieces[k].ats.end());
  }
  return all;
}

// The positions are shared among threads by the top bits of their hash: a
// position's texts are all of one share.
uint32_t ShareOf(uint64_t position, unsigned shareBits) {
  return shareBits == 0 ? 0 : static_cast<uint32_t>((position * 0x9E3779B97F4A7C15ull) >> (64 - shareBits));
}

// The points of more than one text among the positions of one share, each
// as its texts (places in the index, in the drawing's order) and their
// text joined.
using FoundPoints = std::vector<std::pair<std::vector<uint32_t>, std::string>>;

FoundPoints PointsOfShare(const Gathered& texts, const std::vector<uint32_t>& mine) {
  FoundPoints found;
  if (mine.size() < 2) return found;
  // Each slot holds the first text of a position; next[] links the others
  // in the drawing's order, as they are taken from the last one back.
  uint32_t slots = 1;
  while (slots < 2 * mine.size()) slots <<= 1;
  std::vector<uint32_t> table(slots, kNone), next(mine.size(), kNone);
  auto position = [&](uint32_t j) { return texts.positions[mine[j]]; };
  for (uint32_t j = static_cast<uint32_t>(mine.size()); j-- > 0;) {
    uint32_t slot = Slot(position(j), slots - 1);
    while (table[slot] != kNone && position(table[slot]) != position(j)) {
      slot = (slot + 1) & (slots - 1);
    }
    next[j] = table[slot];
    table[slot] = j;
  }
  std::vector<uint32_t> point, others;
  for (uint32_t first : table) {
    if (first == kNone || next[first] == kNone) continue;
    // The texts of one position, a point at a time: mostly one point.
    others.clear();
    for (uint32_t j = first; j != kNone; j = next[j]) others.push_back(texts.ats[mine[j]]);
    while (others.size() > 1) {
      // The first text's own: those kept for the next point take its place.
      const uint32_t head = others[0];
      point.assign(1, head);
      size_t kept = 0;
      for (size_t k = 1; k < others.size(); ++k) {
        if (SamePoint(head, others[k])) {
          point.push_back(others[k]);
        } else {
          others[kept++] = others[k];
        }
      }
      others.resize(kept);
      if (point.size() > 1) found.emplace_back(point, Joined(point));
    }
  }
  return found;
}

// Fewer texts than this are joined on the calling thread alone.
constexpr size_t kTextsToShare = 1 << 16;

}  // namespace

JoinedLabels JoinedLabels::OfDrawing() {
  Gathered texts = GatherTexts();
  JoinedLabels labels;
  if (texts.ats.size() < 2) return labels;
  // Sixteen shares, whatever the threads that take them: each share's
  // table then stays in the processor's cache.
  unsigned shareBits = texts.ats.size() >= kTextsToShare ? 4 : 0;
  uint32_t shares = 1u << shareBits;
  // The texts of each share (in `texts`), in their order.
  std::vector<std::vector<uint32_t>> mine(shares);
  std::vector<uint8_t> shareOf(texts.positions.size());
  std::vector<size_t> counts(shares);
  for (size_t i = 0; i < texts.positions.size(); ++i) {
    shareOf[i] = static_cast<uint8_t>(ShareOf(texts.positions[i], shareBits));
    ++counts[shareOf[i]];
  }
  for (uint32_t share = 0; share < shares; ++share) mine[share].reserve(counts[share]);
  for (uint32_t i = 0; i < shareOf.size(); ++i) mine[shareOf[i]].push_back(i);
  std::vector<FoundPoints> found(shares);
  VisitPieces(0, shares, shares, [&](size_t share, size_t, size_t) {
    found[share] = PointsOfShare(texts, mine[share]);
  });
  for (FoundPoints& points : found) {
    for (auto& [point, joined] : points) labels.Add(point, std::move(joined));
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
