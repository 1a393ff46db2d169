// The height at which an import's line-number texts fit its drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/drawing/index_pieces.h"

// The height for the texts from `firstId` on (an import's line numbers)
// that keeps them near the rest of the drawing and apart from each other:
// none of them reaches more than 4% of the drawing's larger side beyond it
// (to the right by its width, upwards by its height), and none is wider
// than the median distance between the points of two texts in a row that
// stand apart. Rounded down to a step of 1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6
// or 8 times a power of ten. 0 when there is nothing to fit them to: no
// such text, or nothing else drawn beside them, or all of it at one point.
// Measured on threads, the index cut in pieces of at least `leastEntries`
// (which the tests make small).
float FittingLabelHeight(uint32_t firstId, size_t leastEntries = kEntriesAPiece);
