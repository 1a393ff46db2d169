// `open`: a DXF drawing's model space, read through dxflib into lists
// first and appended only when the whole file was read, so that a damaged
// file changes nothing.
//
// Lines, arcs, circles, points, texts and polylines come in as they are.
// Bulges, ellipses and splines become polylines whose chords stay within a
// tolerance of the curve (dxf_curves.h). A block reference brings in its
// block's entities (dxf_blocks.h). MTEXT becomes a text a line, without its
// formatting codes. Layers keep their names, colours and frozen state
// (dxf_layers.h). What the drawing can't hold (hatches, solids, faces,
// images, dimensions, ...) is counted and said, `skipped 2 HATCH`, never
// dropped silently; so are the cells of block references and the entities
// of blocks beyond the budget of visits (kBlockVisits). A block that
// inserts itself makes the file damaged.
#include <dxflib/dl_dxf.h>

#include <string>

#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/files/dxf_blocks.h"
#include "host/files/dxf_layers.h"
#include "host/files/dxf_reader.h"
#include "host/files/dxf_text_check.h"
#include "host/files/files.h"

namespace {

const std::string kTooManyNodes =
    " has a polyline of more than " + std::to_string(kMaxPolylineNodes) + " nodes";
const char kInsertsItself[] = " inserts itself";
const std::string kBeyondBudget =
    " INSERT cells: the block references took all " + std::to_string(kBlockVisits) + " visits";

// $INSUNITS of the units the drawing knows; a file of other units, or of
// none, leaves the drawing's as they were, and its own are kept for the
// save.
constexpr int kInsUnitsInches = 1;
constexpr int kInsUnitsMillimetres = 4;

// The default tolerance is this part of the drawing's extent.
constexpr double kToleranceOfExtent = 1e-4;

// dxflib's reading of the whole file; false with the message.
bool ReadWithDxflib(const std::string& path, DrawingReader* reader, std::string* error) {
  DL_Dxf dxf;
  bool read;
  try {
    read = dxf.in(path, reader);
  } catch (...) {
    *error = path + kDxfDamaged;
    return false;
  }
  reader->Finish();
  if (!read) *error = kDxfCannotRead + path;
  return error->empty();
}

// A polyline of the file (not a sampled curve) holds more nodes than one of
// the drawing.
bool HoldsTooManyNodes(const std::vector<Shape>& shapes) {
  for (const Shape& shape : shapes) {
    if (shape.kind == kKindPolyline && !shape.sampled && shape.nodes.size() > kMaxPolylineNodes) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool OpenDxf(const std::string& path, double chordTolerance, std::string* error) {
  std::string problem;
  DrawingReader reader;
  if (!CheckDxfText(path, &problem) || !ReadWithDxflib(path, &reader, &problem)) {
    if (error) *error = problem;
    return false;
  }
  std::string looped = SelfInsertingBlock(reader);
  if (!looped.empty()) {
    if (error) *error = path + kDxfDamaged + ": block \"" + looped + "\"" + kInsertsItself;
    return false;
  }
  VisitBudget budget;
  double tolerance =
      chordTolerance > 0 ? chordTolerance : kToleranceOfExtent * SpanOfModel(reader, &budget);
  if (!(tolerance > 0)) tolerance = kToleranceOfExtent;
  ExpandedDrawing expanded = Expand(reader, tolerance, &budget);
  if (HoldsTooManyNodes(expanded.shapes)) {
    if (error) *error = path + kTooManyNodes;
    return false;
  }
  AppendShapes(reader, expanded.shapes, &expanded.skipped);
  if (reader.header.insUnits == kInsUnitsInches) SetDrawingUnits(DrawingUnits::kInches);
  if (reader.header.insUnits == kInsUnitsMillimetres) SetDrawingUnits(DrawingUnits::kMillimetres);
  if (reader.header.insUnits >= 0 || reader.header.measurement >= 0) {
    SetFileUnits(FileUnits{reader.header.insUnits, reader.header.measurement});
  }
  for (const auto& entry : expanded.skipped) {
    Say("skipped " + std::to_string(entry.second) + " " + entry.first);
  }
  if (expanded.cellsLeftOut > 0) {
    Say("skipped " + std::to_string(expanded.cellsLeftOut) + kBeyondBudget);
  }
  return true;
}
