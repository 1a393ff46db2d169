/*
 * Maps entity ids to the program lines they came from and fetches those lines' text on demand
 * through a stored reader. The lookups share one static record, which SetEntitySources replaces
 * whole and ClearEntitySources resets. Lines count from 1. The id pairs form a separate list that
 * neither call touches.
 */
#include "host/drawing/sources.h"

#include <utility>

namespace {

EntitySources& Known() {
  static EntitySources known;
  return known;
}

}  // namespace

std::vector<std::pair<uint32_t, uint32_t>>& SameBlocks() {
  static std::vector<std::pair<uint32_t, uint32_t>> pairs;
  return pairs;
}

void NoteSameBlock(uint32_t id, uint32_t sameAs) { SameBlocks().emplace_back(id, sameAs); }

// The swap leaves the shared list empty, so each noted pair is handed out once.
std::vector<std::pair<uint32_t, uint32_t>> TakeSameBlocks() {
  std::vector<std::pair<uint32_t, uint32_t>> taken;
  taken.swap(SameBlocks());
  return taken;
}

void SetEntitySources(EntitySources sources) { Known() = std::move(sources); }

void ClearEntitySources() { Known() = EntitySources(); }

bool HaveEntitySources() { return !Known().lineOfEntity.empty() && ProgramLineCount() > 0; }

uint32_t EntityLine(uint32_t id) {
  const EntitySources& known = Known();
  if (id < known.firstId) return 0;
  // With firstId 100, id 102 reads entry 2; smaller ids have already left, so the subtraction
  // can't wrap.
  uint64_t at = uint64_t(id) - known.firstId;
  return at < known.lineOfEntity.size() ? known.lineOfEntity[at] : 0;
}

uint32_t FileLineOfCounted(int64_t counted) {
  const std::vector<int32_t>& counters = Known().counterAtLine;
  for (size_t i = 0; i < counters.size(); ++i) {
    // The first match wins when a counter value repeats.
    if (counters[i] == counted) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

uint32_t ProgramLineCount() {
  // The last start only closes the final line: four starts make three lines.
  size_t starts = Known().lineStarts.size();
  return starts < 2 ? 0 : static_cast<uint32_t>(starts - 1);
}

uint64_t ProgramLineStart(uint32_t line) {
  if (line < 1 || line > ProgramLineCount() + 1) return 0;
  return Known().lineStarts[line - 1] - Known().lineStarts[0];
}

std::string ProgramLinesText(uint32_t first, uint32_t last) {
  const EntitySources& known = Known();
  if (first < 1 || first > last || last > ProgramLineCount() || !known.read) return std::string();
  uint64_t from = known.lineStarts[first - 1], to = known.lineStarts[last];
  std::string bytes;
  if (!known.read(from, static_cast<size_t>(to - from), &bytes)) return std::string();
  return bytes;
}

std::string ProgramLineText(uint32_t line) {
  std::string text = ProgramLinesText(line, line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
