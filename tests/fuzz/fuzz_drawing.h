// Drawings built from fuzz input for the NCPOINT and EXPL targets: entities
// of every kind with coordinates of any bit pattern, texts of any bytes and
// length, and raw records as another module or a damaged file might leave.
#pragma once

#include <cstdint>
#include <string>

#include "records/entities.h"
#include "tests/fuzz/fuzz_input.h"

// What the floats of a fuzz entity may be.
enum class FuzzFloats {
  kAny,     // any bit pattern
  kFinite,  // a NaN or infinity of the input taken as 0, its sign kept
};

// Appends one entity chosen and filled by the input; texts stand at `at`,
// a hair beside it or at a point of their own. With kFinite, every float
// field of the record's kind is finite, raw records' included.
void AddFuzzEntity(FuzzBytes* in, Point at, FuzzFloats floats = FuzzFloats::kAny);
// The drawing as `dump` shows it, one live entity a line.
std::string DrawingText();
