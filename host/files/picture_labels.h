// The texts of a picture that stand at one point: the import labels a
// block where it ends, and a program that comes back to a point (a drill
// cycle, a pattern run again) writes its labels over each other, unreadable.
// The pictures draw such texts once, as the first of them with the texts
// of all joined by '/' in the drawing's order ("703/755/807"). Texts stand
// at one point when they have the same position, turn, height,
// justification, colour and layer; the drawing itself (and so the DXF and
// the dump) keeps each text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class JoinedLabels {
 public:
  // The texts of the live drawing that stand at one point with another.
  static JoinedLabels OfDrawing();

  // How the text of entity `id` is drawn.
  enum class Shown : uint8_t { kAsItIs, kJoined, kWithAnother };
  // kJoined sets *joined to the text that stands for the whole point.
  Shown Of(uint32_t id, const std::string** joined) const;

 private:
  // The first text of each point shared, by id, and the joined text;
  // each other text of such a point, by id, with an empty text.
  std::unordered_map<uint32_t, std::string> joined_;
};
