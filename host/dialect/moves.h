// The moves of one block as a controller makes them, projected on XY: the
// words of the block sorted out, and the path the tool takes in the
// drawing, for the translator to write in the module's words.
#pragma once

#include <vector>

#include "host/dialect/machine.h"
#include "host/dialect/ngc_line.h"
#include "records/entities.h"

// The words of a block that the controller's reading needs, the last of
// each letter; computed values ('#', '[') count as absent.
struct BlockWords {
  const NgcToken* axis[3] = {};  // X, Y, Z
  const NgcToken* i = nullptr;
  const NgcToken* j = nullptr;
  const NgcToken* k = nullptr;
  const NgcToken* r = nullptr;
  const NgcToken* l = nullptr;
  const NgcToken* p = nullptr;
  // The G codes, times ten, in the block's order; past kMostGCodes, none.
  static constexpr int kMostGCodes = 16;
  int gCodes[kMostGCodes] = {};
  int gCount = 0;
  const int* begin() const { return gCodes; }
  const int* end() const { return gCodes + gCount; }
  bool HasAxis() const { return axis[0] || axis[1] || axis[2]; }
  bool Has(int code) const;
};

void SortWords(const NgcLine& line, BlockWords* words);

// What the block does on XY.
struct BlockMove {
  enum class Kind { kNone, kLine, kArc } kind = Kind::kNone;
  int moduleMotion = 0;        // the module's G0, G1, G2 or G3 that draws it
  Point end{0, 0};             // where it ends
  double centreX = 0, centreY = 0;  // an arc's centre
  std::vector<Point> through;  // points it passes on its way to `end`
  std::vector<Point> holes;    // holes of a drilling cycle
  bool atRest = false;         // a hole where the tool stands: a move of no length
  bool projected = false;      // an arc of G18 or G19, drawn as its projection
  bool endFromWords = false;   // `end` is where the block's X and Y words say
};

// Runs the block on `machine` (its modes, offsets, position), in the
// order a controller runs a block's words, and returns the move it makes
// on XY.
BlockMove RunBlock(const BlockWords& words, Machine* machine);
