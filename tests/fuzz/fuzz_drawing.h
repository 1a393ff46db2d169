// Drawings built from fuzz input for the NCPOINT and EXPL targets: entities
// of every kind with coordinates of any bit pattern, texts of any bytes and
// length, and raw records as another module or a damaged file might leave.
#pragma once

#include <cstdint>
#include <string>

#include "records/entities.h"
#include "tests/fuzz/fuzz_input.h"

// Appends one entity chosen and filled by the input; texts stand at `at`,
// a hair beside it or at a point of their own.
void AddFuzzEntity(FuzzBytes* in, Point at);
// The drawing as `dump` shows it, one live entity a line.
std::string DrawingText();
