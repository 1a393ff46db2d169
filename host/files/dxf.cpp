// `save` of a DXF drawing through dxflib: every live entity of the drawing.
// Colours are colour index numbers, line style 6 is the linetype "DASHED"
// (other styles but 0 are "STYLEn"), and layers have the names the drawing
// keeps for them (their numbers where it keeps none).
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "host/base/file.h"
#include "host/base/numbers.h"
#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/dxf_parts.h"
#include "host/files/dxf_writer.h"
#include "host/files/files.h"

namespace {

constexpr int kLineWeightByLayer = -1;

// ---- Names of layers and line styles ---------------------------------------

std::string NameOfLayer(int16_t layer) { return LayerName(layer); }

std::string LinetypeName(uint16_t style) {
  if (style == kLineStyleSolid) return "CONTINUOUS";
  if (style == kLineStyleDashed) return "DASHED";
  return "STYLE" + std::to_string(style);
}

// ---- Save ------------------------------------------------------------------

DL_Attributes AttributesOf(const EntityHeader* record) {
  return DL_Attributes(NameOfLayer(record->layer), record->color, kLineWeightByLayer,
                       LinetypeName(record->lineStyle), 1.0);
}

// Text of a DXF group holds no line breaks or other control characters.
std::string DxfText(const std::string& text) {
  std::string clean = text;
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

// Writes one record as its DXF entity; records without geometry are left out.
struct EntityWriter {
  DL_Dxf& dxf;
  DL_WriterA& dw;
  DL_Attributes attributes;

  void operator()(const PointEntity& p) {
    dxf.writePoint(dw, DL_PointData(p.position.x, p.position.y, 0), attributes);
  }
  void operator()(const LineEntity& l) {
    dxf.writeLine(dw, DL_LineData(l.start.x, l.start.y, 0, l.end.x, l.end.y, 0), attributes);
  }
  void operator()(const ArcEntity& a) {
    double end = std::fmod(double(a.startAngle) + a.sweep, kFullTurn);
    if (end < 0) end += kFullTurn;
    dxf.writeArc(dw, DL_ArcData(a.center.x, a.center.y, 0, a.radius, a.startAngle, end),
                 attributes);
  }
  void operator()(const CircleEntity& c) {
    dxf.writeCircle(dw, DL_CircleData(c.center.x, c.center.y, 0, c.radius), attributes);
  }
  void operator()(const TextView& view) {
    const TextEntity& text = view.entity;
    int horizontal, vertical;
    TextAlignment(text.justification, &horizontal, &vertical);
    double x = text.position.x, y = text.position.y;
    dxf.writeText(dw, DL_TextData(x, y, 0, x, y, 0, text.textSetting3, 1.0, 0, horizontal,
                                  vertical, DxfText(view.Text()), "Standard",
                                  text.textSetting2 * kPi / 180),
                  attributes);
  }
  void operator()(const PolylineView& polyline) {
    int flags = polyline.Closed() ? 1 : 0;
    dxf.writePolyline(dw, DL_PolylineData(polyline.held, 0, 0, flags), attributes);
    for (uint32_t i = 0; i < polyline.held; ++i) {
      dxf.writeVertex(dw, DL_VertexData(polyline.Node(i).x, polyline.Node(i).y, 0, 0));
    }
    dxf.writePolylineEnd(dw);
  }
  void operator()(const OtherRecord&) {}
};

void WriteEntity(DL_Dxf& dxf, DL_WriterA& dw, const EntityHeader* record,
                 uint32_t readable) {
  VisitRecord(record, readable, EntityWriter{dxf, dw, AttributesOf(record)});
}

// Layers and line styles of the live entities, layer 0 and the two styles
// every drawing has among them.
void UsedNames(std::set<int16_t>* layers, std::set<uint16_t>* styles) {
  layers->insert(0);
  styles->insert(kLineStyleSolid);
  styles->insert(kLineStyleDashed);
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    layers->insert(entry.record->layer);
    styles->insert(entry.record->lineStyle);
  }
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
                   DL_Attributes("", LayerColor(layer), kLineWeightByLayer, "CONTINUOUS", 1.0));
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

// The whole drawing, group by group.
void WriteDrawing(DL_WriterA& dw) {
  DL_Dxf dxf;
  dxf.writeHeader(dw);
  DrawingExtents extents = ExtentsOfDrawing();
  WriteHeaderExtents(dw, extents);
  dw.sectionEnd();
  WriteTables(dxf, dw, extents);
  WriteBlocks(dxf, dw);
  dw.sectionEntities();
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    WriteEntity(dxf, dw, entry.record, ReadableBytes(entry));
  }
  dw.sectionEnd();
  WriteOwnedObjects(dxf, dw);
  dw.dxfEOF();
}

}  // namespace

CheckedDxfWriter::CheckedDxfWriter(OutputFile* file) : DL_WriterA(""), file_(file) {}

void CheckedDxfWriter::dxfReal(int gc, double value) const {
  char text[512];
  int digits = version == DL_Codes::AC1009_MIN ? 6 : 16;
  char* end = FixedText(value, digits, text);
  size_t n;
  if (end) {
    n = static_cast<size_t>(end - text);
  } else {
    snprintf(text, sizeof(text), digits == 6 ? "%.6f" : "%.16f", value);
    strReplace(text, ',', '.');  // a locale's decimal comma
    n = strlen(text);
  }
  // Zeros at the end go, but for the first after the point.
  const char* dot = static_cast<const char*>(memchr(text, '.', n));
  if (dot) {
    size_t keep = static_cast<size_t>(dot - text) + 2;
    while (n > keep && text[n - 1] == '0') --n;
  }
  Group(gc, text, n);
}

void CheckedDxfWriter::dxfInt(int gc, int value) const {
  char text[16];
  char* end = text;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) *end++ = '-', magnitude = 0u - magnitude;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0) *end++ = digits[--count];
  Group(gc, text, static_cast<size_t>(end - text));
}

void CheckedDxfWriter::dxfHex(int gc, int value) const {
  char text[8];
  int n = 0;
  uint32_t bits = static_cast<uint32_t>(value);  // as "%X" writes it
  do {
    text[n++] = "0123456789ABCDEF"[bits & 15];
    bits >>= 4;
  } while (bits != 0);
  std::reverse(text, text + n);
  Group(gc, text, static_cast<size_t>(n));
}

void CheckedDxfWriter::dxfString(int gc, const char* value) const {
  Group(gc, value ? value : "", value ? strlen(value) : 0);
}

void CheckedDxfWriter::dxfString(int gc, const std::string& value) const {
  Group(gc, value.data(), value.size());
}

// The code and a short value in one piece; a long value after it.
void CheckedDxfWriter::Group(int gc, const char* value, size_t size) const {
  char line[96];
  size_t n = 0;
  if (gc >= 0 && gc < 1000) {  // right-aligned in three columns
    line[0] = gc >= 100 ? static_cast<char>('0' + gc / 100) : ' ';
    line[1] = gc >= 10 ? static_cast<char>('0' + gc / 10 % 10) : ' ';
    line[2] = static_cast<char>('0' + gc % 10);
    n = 3;
  } else {
    n = static_cast<size_t>(snprintf(line, sizeof line, gc < 10 ? "  %d" : "%d", gc));
  }
  line[n++] = '\n';
  if (size + 1 <= sizeof line - n) {
    memcpy(line + n, value, size);
    n += size;
    line[n++] = '\n';
    file_->Write(line, n);
    return;
  }
  file_->Write(line, n);
  file_->Write(value, size);
  file_->Write("\n", 1);
}

bool SaveDxf(const std::string& path, std::string* error) {
  FileFiller fill = [](OutputFile* file, std::string*) {
    CheckedDxfWriter dw(file);
    WriteDrawing(dw);
    return true;
  };
  std::string reason;
  if (WriteWholeFile(path, fill, &reason)) return true;
  if (error) *error = CannotWrite(path, reason);
  return false;
}
