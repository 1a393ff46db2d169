// `save` of a DXF drawing through dxflib: every live entity of the drawing.
// Colours are colour index numbers, line style 6 is the linetype "DASHED"
// (other styles but 0 are "STYLEn"), and layers have the names the drawing
// keeps for them (their numbers where it keeps none): every layer it
// names, and every layer an entity stands on. Lineweights are written where
// the drawing holds them. The file is R2000 in code page 1252, which the
// drawing's texts are kept in (host/base/codepage.h), and it names the
// drawing's units where they are known.
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/codepage.h"
#include "host/base/file.h"
#include "host/base/numbers.h"
#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/dxf_parts.h"
#include "host/files/dxf_writer.h"
#include "host/files/files.h"
#include "host/files/parts_in_order.h"
#include "host/files/saved_file.h"

namespace {

// ---- Names of layers and line styles ---------------------------------------

std::string NameOfLayer(int16_t layer) { return DrawingTextToDxf(LayerName(layer)); }

std::string LinetypeName(uint16_t style) {
  if (style == kLineStyleSolid) return "CONTINUOUS";
  if (style == kLineStyleDashed) return "DASHED";
  return "STYLE" + std::to_string(style);
}

// ---- Save ------------------------------------------------------------------

DL_Attributes AttributesOf(const EntityHeader* record) {
  return DL_Attributes(NameOfLayer(record->layer), record->color, EntityLineweight(record),
                       LinetypeName(record->lineStyle), 1.0);
}

// Text of a DXF group holds no line breaks or other control characters.
std::string DxfText(const std::string& text) {
  std::string clean = DrawingTextToDxf(text);  // a copy, escaped where it must be
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return clean;
}

// DXF's alignment of a justification code: middle height for both middle
// codes, right-aligned for the text to the left of its position.
void TextAlignment(uint16_t justification, int* horizontal, int* vertical) {
  *horizontal = justification == kJustifyLeftOfPoint ? 2 : 0;
  *vertical =
      (justification == kJustifyRightOfPoint || justification == kJustifyLeftOfPoint) ? 2 : 0;
}

// What becomes of a record in the file: written, left out as it holds no
// geometry, or left out and counted as damaged: a coordinate, radius,
// angle or text size that is no number or infinite, which no reader could
// take back.
enum class Fate { kNoGeometry, kDamaged, kWritten };

struct FateOf {
  static bool Finite(double value) { return std::isfinite(value); }
  static bool Finite(const Point& p) { return Finite(p.x) && Finite(p.y); }
  static Fate Kept(bool finite) { return finite ? Fate::kWritten : Fate::kDamaged; }

  Fate operator()(const PointEntity& p) const { return Kept(Finite(p.position)); }
  Fate operator()(const LineEntity& l) const { return Kept(Finite(l.start) && Finite(l.end)); }
  Fate operator()(const ArcEntity& a) const {
    return Kept(Finite(a.center) && Finite(a.radius) && Finite(a.startAngle) && Finite(a.sweep));
  }
  Fate operator()(const CircleEntity& c) const { return Kept(Finite(c.center) && Finite(c.radius)); }
  Fate operator()(const TextView& view) const {
    const TextEntity& t = view.entity;
    return Kept(Finite(t.position) && Finite(t.textSetting2) && Finite(t.textSetting3));
  }
  Fate operator()(const PolylineView& polyline) const {
    for (uint32_t i = 0; i < polyline.held; ++i) {
      if (!Finite(polyline.Node(i))) return Fate::kDamaged;
    }
    return Fate::kWritten;
  }
  Fate operator()(const OtherRecord&) const { return Fate::kNoGeometry; }
};

Fate FateOfEntry(const IndexEntry& entry) {
  if (!entry.Live()) return Fate::kNoGeometry;
  return VisitRecord(entry.record, ReadableBytes(entry), FateOf{});
}

// The groups of an entity that stay the same for a run of entities of one
// kind, layer, colour, line style and lineweight: from its subclass to its
// data's subclass, as dxflib writes them after the entity's handle.
struct Stamps {
  DL_Attributes attributes;
  std::string line, arc, text;
};

// The groups dxflib writes from "AcDbEntity" through the attributes to the
// data's subclass.
std::string StampOf(const DL_Attributes& attributes, const char* subclass) {
  GroupText groups;
  CheckedDxfWriter writer(&groups);
  writer.dxfString(100, "AcDbEntity");
  writer.entityAttributes(attributes);
  writer.dxfString(100, subclass);
  return std::string(groups.Data(), groups.Size());
}

Stamps StampsOf(const EntityHeader* record) {
  Stamps made{AttributesOf(record), "", "", ""};
  made.line = StampOf(made.attributes, "AcDbLine");
  made.arc = StampOf(made.attributes, "AcDbCircle");
  made.text = StampOf(made.attributes, "AcDbText");
  return made;
}

// Writes one record as its DXF entity; FateOf says which are written. Lines,
// arcs and texts, most of a program's drawing, are written as dxflib's
// writeLine, writeArc and writeText write them, their groups from the
// subclass to the data's made once (Stamps); the others through dxflib.
struct EntityWriter {
  DL_Dxf& dxf;
  DL_WriterA& dw;
  const Stamps& stamps;

  // The entity's type and handle, and then its stamp.
  void Head(const char* type, const std::string& stamp) {
    dw.dxfString(0, type);
    dw.handle();
    static_cast<CheckedDxfWriter&>(dw).Formatted(stamp);
  }

  void operator()(const PointEntity& p) {
    dxf.writePoint(dw, DL_PointData(p.position.x, p.position.y, 0), stamps.attributes);
  }
  void operator()(const LineEntity& l) {
    Head("LINE", stamps.line);
    dw.coord(DL_LINE_START_CODE, l.start.x, l.start.y, 0);
    dw.coord(DL_LINE_END_CODE, l.end.x, l.end.y, 0);
  }
  void operator()(const ArcEntity& a) {
    double end = std::fmod(double(a.startAngle) + a.sweep, kFullTurn);
    if (end < 0) end += kFullTurn;
    Head("ARC", stamps.arc);
    dw.coord(10, a.center.x, a.center.y, 0);
    dw.dxfReal(40, a.radius);
    dw.dxfString(100, "AcDbArc");
    dw.dxfReal(50, a.startAngle);
    dw.dxfReal(51, end);
  }
  void operator()(const CircleEntity& c) {
    dxf.writeCircle(dw, DL_CircleData(c.center.x, c.center.y, 0, c.radius), stamps.attributes);
  }
  void operator()(const TextView& view) {
    const TextEntity& text = view.entity;
    int horizontal, vertical;
    TextAlignment(text.justification, &horizontal, &vertical);
    double x = text.position.x, y = text.position.y;
    double angle = text.textSetting2 * kPi / 180;  // dxflib's, in radians and back
    Head("TEXT", stamps.text);
    dw.coord(10, x, y, 0);
    dw.dxfReal(40, text.textSetting3);
    dw.dxfString(1, DxfText(view.Text()));
    dw.dxfReal(50, angle / (2 * M_PI) * 360.0);
    dw.dxfReal(41, 1.0);
    dw.dxfString(7, "Standard");
    dw.dxfInt(71, 0);
    dw.dxfInt(72, horizontal);
    dw.coord(11, x, y, 0);
    dw.dxfString(100, "AcDbText");
    dw.dxfInt(73, vertical);
  }
  void operator()(const PolylineView& polyline) {
    int flags = polyline.Closed() ? 1 : 0;
    dxf.writePolyline(dw, DL_PolylineData(polyline.held, 0, 0, flags), stamps.attributes);
    for (uint32_t i = 0; i < polyline.held; ++i) {
      dxf.writeVertex(dw, DL_VertexData(polyline.Node(i).x, polyline.Node(i).y, 0, 0));
    }
    dxf.writePolylineEnd(dw);
  }
  void operator()(const OtherRecord&) {}
};

// The stamps of the entity being written, each combination of layer,
// colour, line style and lineweight made once: most entities share theirs
// with many others (a program's moves and labels take turns on a few
// layers).
class Attributes {
 public:
  const Stamps& Of(const EntityHeader* record) {
    uint64_t key = uint64_t(uint16_t(record->layer)) << 40 | uint64_t(record->color) << 32 |
                   uint64_t(record->lineStyle) << 16 | record->hostWord16;
    if (last_ && key == lastKey_) return *last_;
    auto found = made_.find(key);
    if (found == made_.end()) found = made_.emplace(key, StampsOf(record)).first;
    lastKey_ = key;
    last_ = &found->second;
    return *last_;
  }

 private:
  std::unordered_map<uint64_t, Stamps> made_;
  uint64_t lastKey_ = 0;
  const Stamps* last_ = nullptr;
};

// Layers and line styles of the live entities and the named layers, layer
// 0 and the two styles every drawing has among them.
void UsedNames(std::set<int16_t>* layers, std::set<uint16_t>* styles) {
  layers->insert(0);
  styles->insert(kLineStyleSolid);
  styles->insert(kLineStyleDashed);
  for (int16_t layer : NamedLayers()) {
    layers->insert(layer);
    styles->insert(LayerStyle(layer));
  }
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    layers->insert(entry.record->layer);
    styles->insert(entry.record->lineStyle);
  }
}

// A layer's lineweight, none where it has the default (which a reader
// takes where the layer names none).
int LayerWeightWritten(int16_t layer) {
  int weight = LayerLineweight(layer);
  return weight == kLayerLineweightDefault ? -1 : weight;  // -1: dxflib writes no group 370
}

void WriteLinetypes(DL_Dxf& dxf, DL_WriterA& dw, const std::set<uint16_t>& styles) {
  static double dashes[2] = {0.5, -0.25};
  dw.tableLinetypes(static_cast<int>(styles.size()) + 2);
  dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
  dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
  for (uint16_t style : styles) {
    if (style == kLineStyleDashed) {
      dxf.writeLinetype(dw, DL_LinetypeData("DASHED", "Dashed __ __ __", 0, 2, 0.75, dashes));
    } else {
      dxf.writeLinetype(dw, DL_LinetypeData(LinetypeName(style), "Solid", 0, 0, 0.0));
    }
  }
  dw.tableEnd();
}

void WriteTables(DL_Dxf& dxf, DL_WriterA& dw, const DrawingExtents& extents) {
  std::set<int16_t> layers;
  std::set<uint16_t> styles;
  UsedNames(&layers, &styles);
  dw.sectionTables();
  WriteViewport(dw, extents);
  WriteLinetypes(dxf, dw, styles);
  dw.tableLayers(static_cast<int>(layers.size()));
  for (int16_t layer : layers) {
    // Flag 1: frozen.
    dxf.writeLayer(dw, DL_LayerData(NameOfLayer(layer), LayerIsFrozen(layer) ? 1 : 0),
                   DL_Attributes("", LayerColor(layer), LayerWeightWritten(layer),
                                 LinetypeName(LayerStyle(layer)), 1.0));
  }
  dw.tableEnd();
  dw.tableStyle(1);
  dxf.writeStyle(dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
  dw.tableEnd();
  dxf.writeView(dw);
  dxf.writeUcs(dw);
  dw.tableAppid(1);
  dxf.writeAppid(dw, "ACAD");
  dw.tableEnd();
  dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
  dxf.writeBlockRecord(dw);
  dw.tableEnd();
  dw.sectionEnd();
}

void WriteBlocks(DL_Dxf& dxf, DL_WriterA& dw) {
  dw.sectionBlocks();
  for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
    dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, name);
  }
  dw.sectionEnd();
}

// ---- Entities, formatted side by side --------------------------------------

// The entities are formatted a chunk of records at a time, side by side,
// and written in their order (host/files/parts_in_order.h). Every entity
// takes one handle (an entity of dxflib's R2000 writer takes one, its
// vertices none), so the first of each chunk is known beforehand.
class EntityChunks {
 public:
  EntityChunks(const std::vector<IndexEntry>& index, unsigned long firstHandle)
      : index_(index), chunks_((index.size() + kRecordsAPart - 1) / kRecordsAPart) {
    first_.push_back(firstHandle);
    for (size_t k = 0; k < chunks_; ++k) {
      unsigned long handles = 0;
      for (size_t i = k * kRecordsAPart; i < ChunkEnd(k); ++i) {
        Fate fate = FateOfEntry(index[i]);
        handles += fate == Fate::kWritten;
        damaged_ += fate == Fate::kDamaged;
      }
      first_.push_back(first_.back() + handles);
    }
  }

  unsigned long NextHandle() const { return first_.back(); }
  // The records left out as damaged.
  size_t Damaged() const { return damaged_; }

  // Four formatters outrun the disk already (the DXF is the largest file
  // by far): more only take processor time and the page cache from it.
  static constexpr unsigned kDxfFormatters = 4;

  // Formats every chunk and writes it to the file, in order; stops at the
  // file's first failure. An allocation that fails in a formatter fails
  // here once all have stopped.
  void Write(OutputFile* file) {
    WritePartsInOrder<Chunk>(
        chunks_, [this](size_t k, Chunk* chunk) { FormatChunk(k, chunk); },
        [file](const Chunk& chunk) { return file->Write(chunk.text.Data(), chunk.text.Size()); },
        kDxfFormatters);
  }

 private:
  // A chunk's groups, and the writer that formats them, whose reals kept
  // serve the next chunk it formats.
  struct Chunk {
    GroupText text;
    CheckedDxfWriter writer{&text};
  };

  // Past the last record of chunk k.
  size_t ChunkEnd(size_t k) const { return std::min(index_.size(), (k + 1) * kRecordsAPart); }

  void FormatChunk(size_t k, Chunk* chunk) const {
    chunk->text.Clear();
    CheckedDxfWriter& writer = chunk->writer;
    writer.SetNextHandle(first_[k]);
    DL_Dxf dxf;
    Attributes attributes;
    for (size_t i = k * kRecordsAPart; i < ChunkEnd(k); ++i) {
      const IndexEntry& entry = index_[i];
      if (FateOfEntry(entry) != Fate::kWritten) continue;
      VisitRecord(entry.record, ReadableBytes(entry),
                  EntityWriter{dxf, writer, attributes.Of(entry.record)});
    }
    // The handles counted beforehand are those the chunk took.
    assert(writer.getNextHandle() == first_[k + 1]);
  }

  const std::vector<IndexEntry>& index_;
  size_t chunks_;
  std::vector<unsigned long> first_;  // each chunk's first handle, and the next after all
  size_t damaged_ = 0;
};

// The whole drawing, group by group; the count of the records left out as
// damaged.
size_t WriteDrawing(CheckedDxfWriter& dw, OutputFile* file) {
  DL_Dxf dxf;
  dxf.writeHeader(dw);
  WriteHeaderTextsAndUnits(dw, CurrentDrawingUnits(), CurrentFileUnits());
  DrawingExtents extents = ExtentsOfDrawing();
  WriteHeaderExtents(dw, extents);
  dw.sectionEnd();
  WriteTables(dxf, dw, extents);
  WriteBlocks(dxf, dw);
  dw.sectionEntities();
  EntityChunks entities(DrawingIndex(), dw.getNextHandle());
  entities.Write(file);
  dw.SetNextHandle(entities.NextHandle());
  dw.sectionEnd();
  WriteOwnedObjects(dxf, dw);
  dw.dxfEOF();
  return entities.Damaged();
}

}  // namespace

bool SaveDxf(const std::string& path, std::string* error, size_t* damaged) {
  size_t left = 0;
  FileFiller fill = [&left](OutputFile* file, std::string*) {
    CheckedDxfWriter dw(file);
    left = WriteDrawing(dw, file);
    return true;
  };
  if (!SaveWholeFile(path, fill, error)) return false;
  if (damaged) *damaged = left;
  return true;
}
