// A pass over a stretch of the drawing's index shared among threads: the
// stretch cut into pieces in their order, which the threads take one after
// another as each is done (a thread that shares its processor with another
// takes fewer), each piece's result kept apart for the caller to join in
// their order, so that what it finds is what one pass from the first entry
// to the last would find.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/base/threads.h"

// The fewest entries worth a piece of their own: below this a thread's
// start costs more than the pass over its piece.
constexpr size_t kEntriesAPiece = 1 << 15;
// Pieces a thread, so that threads slowed by others are evened out.
constexpr size_t kPiecesAThread = 4;

// How many pieces [begin, end) is cut into: one for a stretch of fewer
// than twice `leastEntries` or a process that may run on one processor.
inline size_t IndexPieces(size_t begin, size_t end, size_t leastEntries) {
  size_t entries = end > begin ? end - begin : 0;
  size_t processors = UsableProcessors();
  if (processors < 2) return 1;
  size_t pieces = std::min(processors * kPiecesAThread, entries / std::max<size_t>(leastEntries, 1));
  return std::max<size_t>(pieces, 1);
}

// Calls visit(k, first, last) for the k-th of `pieces` pieces [first, last)
// of [begin, end), the pieces taken in their order by the calling thread
// and by as many more as the process may run on (fewer where the system
// gives none), and returns once every piece is visited. An exception
// thrown by a visit (no memory) leaves the pieces not yet taken, and comes
// out here once every thread has stopped.
template <typename Visit>
void VisitPieces(size_t begin, size_t end, size_t pieces, Visit visit) {
  size_t entries = end > begin ? end - begin : 0;
  auto bound = [&](size_t k) { return begin + entries * k / pieces; };
  std::atomic<size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto take = [&] {
    try {
      for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
        visit(k, bound(k), bound(k + 1));
      }
    } catch (...) {
      next.store(pieces, std::memory_order_relaxed);
      std::lock_guard<std::mutex> hold(failing);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.resize(std::min<size_t>(UsableProcessors(), pieces) - 1);
  } catch (...) {
    threads.clear();  // no memory for the threads' list: the calling thread alone
  }
  for (std::thread& thread : threads) thread = TryThread(take);
  take();
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  if (failure) std::rethrow_exception(failure);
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
