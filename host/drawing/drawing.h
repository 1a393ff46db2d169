// The stand-in host's drawing: its entities, the current attributes that
// new entities take, the layers, the selection, the undo steps and the
// screen image. The host services of the drawing database, the screen and
// the geometry are built on it; the session runner drives it through the
// calls below.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/drawing/index_pieces.h"
#include "records/entities.h"

// ---- Attributes and aids --------------------------------------------------

// Attributes that GetCStuff gives new entities (defaults 7, 0, 0).
void SetCurrentColor(uint8_t color);
void SetCurrentLayer(int16_t layer);
void SetCurrentStyle(uint16_t style);
// The drawing's number of decimals (default 3), in the drawing header.
void SetDecimals(uint8_t decimals);
// The drawing's current text height (default 2.5), in the drawing header:
// the height of the texts the operator and NCPOINT add.
void SetTextHeight(float height);
// Gives every live text from `firstId` on this height.
void ResizeTexts(uint32_t firstId, float height);
void SetLayerFrozen(int16_t layer, bool frozen);
// Layers of a drawing opened from a file keep their names and colours,
// and so do those the converter puts a program's entities on.
void NameLayer(int16_t layer, const std::string& name, uint8_t color);
// A named layer's line style and lineweight (hundredths of a millimetre, or
// the default of the file's reader): solid and the default unless set.
constexpr int kLayerLineweightDefault = -3;
void SetLayerLine(int16_t layer, uint16_t style, int lineweight);
uint16_t LayerStyle(int16_t layer);
int LayerLineweight(int16_t layer);
// The layers the drawing names, whether entities stand on them or not.
std::vector<int16_t> NamedLayers();
// An entity's lineweight as a DXF file gives it (hundredths of a
// millimetre; -1 by layer, -2 by block, -3 the default), kept in the
// host's attribute word at offset 16, which the module never touches:
// 0 there is by layer, as every entity the host or the module makes is.
int EntityLineweight(const EntityHeader* record);
void SetEntityLineweight(EntityHeader* record, int lineweight);
// The layer's name, its number where it has none; its colour, 7 where it
// has none.
std::string LayerName(int16_t layer);
uint8_t LayerColor(int16_t layer);
// While on, every EDraw, EUndraw and DLine2 is said in the transcript.
void SetTrace(bool on);

// The unit of the drawing's coordinates, where something knows it: the
// converter from the program it read (G20, G21). The host and the module
// themselves work in plain drawing units; a session's drawing, and one
// opened from a file that names none, keep kUnknown.
enum class DrawingUnits : uint8_t { kUnknown, kMillimetres, kInches };
void SetDrawingUnits(DrawingUnits units);
DrawingUnits CurrentDrawingUnits();
// What a DXF file the drawing was opened from says of its units ($INSUNITS
// and $MEASUREMENT, -1 for none), written back where the units are not
// known otherwise: a file in metres or feet keeps them.
struct FileUnits {
  int insUnits = -1;
  int measurement = -1;
};
void SetFileUnits(const FileUnits& units);
FileUnits CurrentFileUnits();
// "mm", "in", or "units" when unknown: the word pictures and summaries use.
const char* UnitsWord(DrawingUnits units);

// ---- Setting up the drawing (not undo steps) ------------------------------

// Appends a record as it stands (its `length` bytes). Returns its id.
uint32_t AddEntity(const EntityHeader* record);
// `add ...`: build the record with the current attributes (as GetCStuff
// gives them) and append it. Texts take the drawing header's current text
// settings and justification 0. Each returns the new id.
uint32_t AddLine(float x1, float y1, float x2, float y2);
uint32_t AddArc(float cx, float cy, float r, float start, float sweep);
uint32_t AddCircle(float cx, float cy, float r);
uint32_t AddPoint(float x, float y);
uint32_t AddText(float x, float y, const std::string& text);
uint32_t AddPolyline(bool closed, const std::vector<Point>& nodes);

// Room made ahead for about `count` entities more, when a run is known to
// append many (an import); only a guess, beyond which the drawing grows
// as it goes. At most a quarter of the address space is set aside so.
void ExpectEntities(uint64_t count);

// ---- Selection -------------------------------------------------------------

// The objects a scan with mask 0x11000 visits: every entity not erased, or
// the given ids. False with a message when an id is not a live entity.
void SelectAll();
bool SelectIds(const std::vector<uint32_t>& ids, std::string* error);

// ---- Undo ------------------------------------------------------------------

// Takes back the last undo step the module marked. False when there is none.
bool UndoLastStep();

// ---- Output ----------------------------------------------------------------

// `dump`: one line a live entity, in id order.
void DumpDrawing();
// `dump hex`: #ID and the record's length bytes as hex pairs.
void DumpDrawingHex();
// Each line `dump` says, to `emit`.
void ForEachDumpLine(const std::function<void(const std::string&)>& emit);
// The lines ForEachDumpLine gives for the index's entries [first, end),
// each with its line's end, appended to `out`.
void AppendDumpLines(size_t first, size_t end, std::string* out);
// A record as dump shows it, "#ID" or "#-" for a record not in the drawing.
std::string DescribeEntity(const EntityHeader* record);
// The stored record of an id (erased or not), null when the drawing has
// none: for tests and tools that hand a stored record to a service.
EntityHeader* DrawingRecord(uint32_t id);

// ---- Extents ---------------------------------------------------------------

// The box around the live entities: points and ends as they are, arcs by
// points along them, circles whole, texts by their height and a width of
// 0.7 of it a character; empty when nothing finite stands in the drawing.
struct DrawingExtents {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool Empty() const { return x0 > x1; }
  double Width() const { return Empty() ? 0 : x1 - x0; }
  double Height() const { return Empty() ? 0 : y1 - y0; }
  void Add(double x, double y);
  // Whether the point lies inside the box (false for no number).
  bool Holds(double x, double y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
};
// Measured on threads, the index cut in pieces of at least `leastEntries`
// (which the tests make small): the box one pass would find.
DrawingExtents ExtentsOfDrawing(size_t leastEntries = kEntriesAPiece);
// The same without the texts: the box of the geometry alone.
DrawingExtents ExtentsOfGeometry(size_t leastEntries = kEntriesAPiece);

// ---- Figures for benchmarks ------------------------------------------------

// Entities by kind.
struct EntityCounts {
  uint32_t points = 0, lines = 0, arcs = 0, circles = 0, texts = 0, polylines = 0, others = 0;
};
// The records appended since the drawing was new, by kind: what a run that
// only appends, such as an import, made.
EntityCounts AppendedEntities();
// Live entities, and the bytes of their records (their `length`s).
uint32_t LiveEntityCount();
uint64_t LiveRecordBytes();

// ---- Running out of memory ---------------------------------------------------

// The error of a session that ran out of memory: "out of memory after
// 55,353,450 entities". The host can't see the program line the import has
// reached; when the import labels its blocks, the line number of the last
// label in the drawing is named too ("; the last line number drawn is
// 27676725"). The session error itself names the session line.
std::string OutOfMemoryText();
// The drawing keeps a reserve of memory for that end, so that the error
// can be said, the stack unwound and the transcript flushed: the store
// gives it back when it can't grow, the runner when another part can't.
void ReleaseMemoryReserve();

// A new, empty drawing: no entities, selection or undo steps, default
// attributes, layers thawed, trace off; ids count from 1 again.
void ResetDrawing();
