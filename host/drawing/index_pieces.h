// A pass over a stretch of the drawing's index shared among threads: the
// stretch cut into pieces in their order, one a thread, each piece's result
// kept apart for the caller to join in that order, so that what it finds
// is what one pass from the first entry to the last would find.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/threads.h"

// The fewest entries worth a thread of their own: below this a thread's
// start costs more than the pass over its piece.
constexpr size_t kEntriesAPiece = 1 << 16;

// How many pieces [begin, end) is cut into: one for a stretch of fewer
// than twice `leastEntries` or a process that may run on one processor.
inline size_t IndexPieces(size_t begin, size_t end, size_t leastEntries) {
  size_t entries = end > begin ? end - begin : 0;
  size_t pieces = std::min<size_t>(UsableProcessors(), entries / std::max<size_t>(leastEntries, 1));
  return std::max<size_t>(pieces, 1);
}

// Calls visit(k, first, last) for the k-th of `pieces` pieces [first, last)
// of [begin, end), each on a thread of its own where one can be had (on the
// calling thread otherwise, which takes piece 0 once it started the
// others), and returns once every piece is visited.
template <typename Visit>
void VisitPieces(size_t begin, size_t end, size_t pieces, Visit visit) {
  size_t entries = end > begin ? end - begin : 0;
  auto bound = [&](size_t k) { return begin + entries * k / pieces; };
  std::vector<std::thread> threads(pieces);
  for (size_t k = 1; k < pieces; ++k) {
    threads[k] = TryThread([&, k] { visit(k, bound(k), bound(k + 1)); });
  }
  visit(0, bound(0), bound(1));
  for (size_t k = 1; k < pieces; ++k) {
    if (threads[k].joinable()) {
      threads[k].join();
    } else {
      visit(k, bound(k), bound(k + 1));
    }
  }
}

// Calls change(first, last) over the pieces of [begin, end), each of which
// changes only the entries of its own stretch.
template <typename Change>
void ChangeIndexInPieces(size_t begin, size_t end, Change change,
                         size_t leastEntries = kEntriesAPiece) {
  VisitPieces(begin, end, IndexPieces(begin, end, leastEntries),
              [&change](size_t, size_t first, size_t last) { change(first, last); });
}

// Calls measure(first, last, &results[k]) over the pieces of [begin, end)
// and returns the results in the order of their pieces.
template <typename Result, typename Measure>
std::vector<Result> MeasureIndexInPieces(size_t begin, size_t end, Measure measure,
                                         size_t leastEntries = kEntriesAPiece) {
  std::vector<Result> results(IndexPieces(begin, end, leastEntries));
  VisitPieces(begin, end, results.size(), [&](size_t k, size_t first, size_t last) {
    // Measured apart from the others' results: results side by side share
    // cache lines, which each entry's measure would pass between threads.
    Result result;
    measure(first, last, &result);
    results[k] = std::move(result);
  });
  return results;
}
