// Model space of a DXF file as the drawing's entities to be: each block
// reference brings in its block's entities through its insertion point,
// scale, rotation and columns and rows, nested blocks too; the curves the
// drawing has no entity for are cut into chords.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/files/dxf_budget.h"
#include "host/files/dxf_reader.h"
#include "records/entities.h"

// An entity of the drawing to be: its geometry placed, its attributes as
// named (through its block references: see Expand).
struct Shape {
  uint8_t kind;
  NamedAttributes named;
  std::vector<Point> nodes;  // points, ends, centre, position, polyline nodes
  double radius = 0, start = 0, sweep = 0, height = 0, angle = 0;
  std::string text;
  uint16_t justification = kJustifyBaseline;
  bool closed = false;
  bool sampled = false;  // a curve cut into chords, which may take several polylines
};

struct ExpandedDrawing {
  std::vector<Shape> shapes;
  std::map<std::string, int> skipped;  // what the drawing can't hold, by kind
  uint64_t cellsLeftOut = 0;           // INSERT cells beyond the budget
};

// The first block (by name) that brings itself in, directly or through
// other blocks; empty for none. A file with one has no finite drawing.
std::string SelfInsertingBlock(const DrawingReader& reader);

// Model space with its block references expanded, the curves' chords
// within `tolerance` of them. An entity of a block takes the reference's
// layer where it stands on layer 0, and its colour and linetype where it
// has them by block. Blocks nested too deep and missing blocks are counted
// as skipped; once *budget is spent, the cells of the references not yet
// brought in are counted in cellsLeftOut. No block may insert itself.
ExpandedDrawing Expand(const DrawingReader& reader, double tolerance, VisitBudget* budget);

// The larger side of the extents of model space's entities, near enough to
// size the tolerance by: points and ends as they are, curves by their
// centres and radii, blocks through their references (while *budget
// lasts); 0 for none.
double SpanOfModel(const DrawingReader& reader, VisitBudget* budget);
