// The one kind of expression a program's word may hold that the drawing
// can follow without the controller's parameters: arithmetic on numbers
// and on the tool's position (#5420 to #5422, X Y Z in the program's
// coordinates and units), as a post writes "G92 X[#5420-[1.974016]]" to
// move a tile's origin. Any other parameter, a function or a comparison
// leaves the expression unknown.
#pragma once

#include <cstddef>

#include "host/dialect/machine.h"

// The value of `size` characters at `text`: a '#' parameter or a '['
// expression as it follows a word's letter. False when it holds what the
// drawing can't know, or divides by zero.
bool PositionExpression(const char* text, size_t size, const Axes& programPosition,
                        double* value);
