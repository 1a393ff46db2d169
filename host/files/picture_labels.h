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
#include <vector>

class JoinedLabels {
 public:
  // The texts of the live drawing that stand at one point with another.
  static JoinedLabels OfDrawing();

  struct Point {
    std::string joined;         // the texts joined
    std::vector<uint32_t> ids;  // of the point's texts, in the drawing's order
  };
  // The point entity `id` is the first text of, drawn in its place; null
  // for a text drawn as it is, and for one drawn with another
  // (*withAnother), which is left out.
  const Point* Of(uint32_t id, bool* withAnother) const;

 private:
  static constexpr uint32_t kWithAnother = UINT32_MAX;
  struct Shown {
    uint32_t id;
    uint32_t point;  // in points_, or kWithAnother
    bool operator<(const Shown& o) const { return id < o.id; }
  };
  // The point of the texts at `texts` of the index, in their order.
  void Add(const std::vector<uint32_t>& texts, std::string joined);

  std::vector<Point> points_;
  std::vector<Shown> shown_;  // each text of a point shared, by id
};
