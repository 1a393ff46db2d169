// The NGC reading of a program, written in the module's own words: one
// output line for each line of the user's file, N words as they stand,
// the words the colour and dot rules look at kept in their order, and
// every move written as an absolute X and Y with a decimal point, in the
// drawing's units and in the frame of the machine, so that the module's
// reading of them gives the float the controller's reading would. What the
// module's single move a block can't say is kept beside, for the converter
// to append after the import.
//
// A subprogram's call is followed by the lines of its blocks as the call
// runs them, after the call's own line; each is numbered as the block's
// own line in the file, and the line after the call as it would be
// without them, by N words of lines of their own where the import's
// counter wouldn't give that number by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dialect/dialect.h"
#include "host/dialect/module_counter.h"
#include "host/dialect/scan.h"
#include "records/entities.h"

// The path of one block that the module draws as one move: it draws a
// line from the block's start to `end`; the converter ends that line at
// the first point of `through` and goes on through the others to `end`,
// in the style of the module's line, and puts a point at each of `holes`.
struct BlockExtras {
  uint64_t move = 0;  // the block's move: its index among the import's lines and arcs
  std::vector<Point> through;
  std::vector<Point> holes;
};

// Calls within calls that today's controllers follow (the program's own
// call the first), and the blocks drawn from calls at most: past them a
// program that calls itself, or calls in loops of its own, would draw on
// without end.
constexpr int kMostNestedCalls = 9;
constexpr uint64_t kMostCalledLines = 5000000;

struct Translation {
  DrawingUnits units = DrawingUnits::kMillimetres;
  std::vector<BlockExtras> extras;
  uint64_t moves = 0;          // the moves the module is to draw
  FirstLines projectedArcs;    // arcs of G18 and G19 drawn as their projection
  FirstLines holes;            // holes of drilling cycles
  FirstLines unknownOffsets;   // G54 to G59.3 whose offsets the program doesn't set
  FirstLines evaluated;        // expressions of numbers and the tool's position
  FirstLines unevaluated;      // parameters and expressions the reading can't know
  FirstLines callsFollowed;    // subprogram calls drawn
  FirstLines callsUndefined;   // calls of a subprogram not defined before them
  FirstLines callsTooDeep;     // calls nested deeper than the controllers allow
  FirstLines controlStatements;  // conditions and loops, their blocks run once as they stand
  uint64_t capAt = 0;          // the line where calls stopped being followed, 0 if none
  FirstLines longLines;        // lines that came out longer than the module's pieces
  std::string numberRule;      // how numbers without a decimal point were read
  double zLowest = 1e300, zHighest = -1e300;  // as the machine's, at the end
  // The lines the import read and how it numbered them, where the
  // settings ask for the entities' blocks.
  std::vector<CountedLine> numbering;
};

// Translates the program held open at `in` into `out` (a file open for
// writing, at its start). False with *why when a read or a write fails.
bool TranslateProgram(int in, const ProgramScan& scan, const ReadingSettings& settings,
                      int out, Translation* translation, std::string* why);
