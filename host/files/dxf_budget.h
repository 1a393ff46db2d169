// The work that opening a DXF file may take beyond reading its entities,
// in visits: each cell of an INSERT (its block brought in once, and each
// entity of it the drawing can't hold and counts) and each entity of a
// block met there, in the extents' pass and in the expansion alike, and
// the points of splines of high degree. It bounds the time and
// memory of a file whose references multiply (arrays of arrays, deep
// nesting) or whose curves cost without end, by a number that a drawing of
// a few million entities stays within.
#pragma once

#include <cstdint>

constexpr uint64_t kBlockVisits = 4000000;

struct VisitBudget {
  uint64_t left = kBlockVisits;
  // `visits` more, or false (and nothing spent) when fewer are left.
  bool Spend(uint64_t visits = 1) {
    if (left < visits) return false;
    left -= visits;
    return true;
  }
};
