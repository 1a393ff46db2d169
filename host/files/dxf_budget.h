// The work that opening a DXF file may take beyond reading its entities,
// in visits: each cell of an INSERT (its block brought in once, and each
// entity of it the drawing can't hold and counts) and each entity of a block
// met there, in the extents' pass and in the expansion alike, what the
// entities of blocks draw, and the points of splines of high degree. It
// bounds the time and memory of a file whose references multiply (arrays of
// arrays, deep nesting) or whose curves cost without end: the whole budget
// takes a tenth of a second or less (under a second under the fuzz build's
// sanitizers), while a drawing of some 25,000 entities brought in through
// blocks stays within it.
#pragma once

#include <cstdint>

constexpr uint64_t kBlockVisits = 250000;
// A shape drawn from a block becomes an entity of the drawing, which takes
// its memory and its record: some eight times the time of a visit that
// counts or cuts (and twenty of one that finds an empty cell). It costs
// these visits, and a visit more for each kNodesPerVisit of its nodes and
// each kBytesPerVisit of its text and the names of its layer and
// linetype, which it holds copies of.
constexpr uint64_t kVisitsPerShape = 8;
constexpr uint64_t kNodesPerVisit = 2;
constexpr uint64_t kBytesPerVisit = 32;

struct VisitBudget {
  uint64_t left = kBlockVisits;
  // `visits` more, or false (and nothing spent) when fewer are left.
  bool Spend(uint64_t visits = 1) {
    if (left < visits) return false;
    left -= visits;
    return true;
  }
  // `visits` more, or all that are left.
  void SpendAtMost(uint64_t visits) { left -= visits < left ? visits : left; }
};
