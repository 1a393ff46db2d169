// DXF drawings through dxflib: save writes every live entity of the drawing;
// open reads a drawing's model space into a list first and appends it only
// when the whole file was read, so that a damaged file changes nothing.
//
// In a DXF file colours are colour index numbers, line style 6 is the
// linetype "DASHED" (other styles but 0 are "STYLEn"), and layers are named
// by their numbers. Bulges of polylines are sampled: every arc segment
// becomes straight pieces of at most 10 degrees.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/base/numbers.h"
#include "host/base/text.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/drawing/visit.h"
#include "host/files/dxf_lines.h"
#include "host/files/files.h"

namespace {

const char kCannotWrite[] = "cannot write ";
const char kCannotRead[] = "cannot read ";
const char kNoDrawing[] = " holds no DXF drawing";
const char kDamaged[] = " is a damaged DXF file";
const char kBadCode[] = " holds no group code";
const char kBadNumber[] = " holds no number";
const char kCutShort[] = ": the file ends inside a group";
const std::string kTooManyNodes =
    " has a polyline of more than " + std::to_string(kMaxPolylineNodes) + " nodes";

constexpr double kMaxBulgeStep = kPi / 18;  // 10 degrees
constexpr size_t kMaxTextChars = kTextCapacity - 1;
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;
constexpr int kDefaultColor = 7;
constexpr int kLineWeightByLayer = -1;

// ---- Names of layers and line styles ---------------------------------------

std::string LayerName(int16_t layer) { return std::to_string(layer); }

std::string LinetypeName(uint16_t style) {
  if (style == kLineStyleSolid) return "CONTINUOUS";
  if (style == kLineStyleDashed) return "DASHED";
  return "STYLE" + std::to_string(style);
}

// A linetype's line style: DASHED 6, STYLEn n, every other one solid.
uint16_t StyleOfLinetype(const std::string& name) {
  std::string upper = UpperText(name);
  if (upper == "DASHED") return kLineStyleDashed;
  if (upper.compare(0, 5, "STYLE") == 0 && upper.size() > 5 && upper.size() <= 10) {
    char* end = nullptr;
    unsigned long n = std::strtoul(upper.c_str() + 5, &end, 10);
    if (*end == '\0' && n <= 0xFFFF && std::isdigit(static_cast<unsigned char>(upper[5]))) {
      return static_cast<uint16_t>(n);
    }
  }
  return kLineStyleSolid;
}

// ---- Save ------------------------------------------------------------------

DL_Attributes AttributesOf(const EntityHeader* record) {
  return DL_Attributes(LayerName(record->layer), record->color, kLineWeightByLayer,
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

void WriteTables(DL_Dxf& dxf, DL_WriterA& dw) {
  std::set<int16_t> layers;
  std::set<uint16_t> styles;
  UsedNames(&layers, &styles);
  dw.sectionTables();
  dxf.writeVPort(dw);
  WriteLinetypes(dxf, dw, styles);
  dw.tableLayers(static_cast<int>(layers.size()));
  for (int16_t layer : layers) {
    dxf.writeLayer(dw, DL_LayerData(LayerName(layer), 0),
                   DL_Attributes("", kDefaultColor, kLineWeightByLayer, "CONTINUOUS", 1.0));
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

// ---- Open: what the file holds, before it reaches the drawing --------------

struct LayerLook {
  int color = kDefaultColor;
  std::string linetype = "CONTINUOUS";
};

struct PendingEntity {
  uint8_t kind;
  std::string layer;
  int color;
  std::string linetype;
  double v[5] = {0, 0, 0, 0, 0};  // the kind's numbers, as Append reads them
  std::string text;
  uint16_t justification = 0;
  bool closed = false;
  std::vector<Point> nodes;
};

// A polyline in the making: its vertices and their bulges.
struct PolylineBuild {
  bool open = false;
  bool closed = false;
  std::vector<DL_VertexData> vertices;
  PendingEntity entity;
};

void AppendBulge(const DL_VertexData& from, const DL_VertexData& to,
                 std::vector<Point>* nodes) {
  double angle = 4 * std::atan(from.bulge);
  double dx = to.x - from.x, dy = to.y - from.y;
  if (!(std::fabs(angle) > 1e-9) || (dx == 0 && dy == 0)) return;
  double offset = (1 - from.bulge * from.bulge) / (4 * from.bulge);
  double cx = (from.x + to.x) / 2 - dy * offset, cy = (from.y + to.y) / 2 + dx * offset;
  double radius = std::hypot(from.x - cx, from.y - cy);
  double start = std::atan2(from.y - cy, from.x - cx);
  int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / kMaxBulgeStep)));
  for (int k = 1; k < pieces && nodes->size() <= kMaxPolylineNodes; ++k) {
    double a = start + angle * k / pieces;
    nodes->push_back(Point{float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a))});
  }
}

class DrawingReader : public DL_CreationAdapter {
 public:
  std::vector<PendingEntity> entities;
  std::map<std::string, LayerLook> layers;
  std::vector<std::string> layerOrder;  // first mention first
  bool sawSection = false;
  bool tooManyNodes = false;

  void processCodeValuePair(unsigned int code, const std::string& value) override {
    if (code == 0 && value == "SECTION") sawSection = true;
  }
  void addLayer(const DL_LayerData& data) override {
    LayerLook look;
    DL_Attributes attributes = getAttributes();
    look.color = std::abs(attributes.getColor());
    look.linetype = attributes.getLinetype();
    layers[data.name] = look;
    Mention(data.name);
  }
  // dxflib ends every entity with endSection(), so a polyline ends only
  // with its sequence, the next entity, a block or the file.
  void addBlock(const DL_BlockData&) override { FinishPolyline(); inBlock = true; }
  void endBlock() override { FinishPolyline(); inBlock = false; }
  void endSequence() override { FinishPolyline(); }

  void addPoint(const DL_PointData& d) override { Add(kKindPoint, {d.x, d.y}); }
  void addLine(const DL_LineData& d) override { Add(kKindLine, {d.x1, d.y1, d.x2, d.y2}); }
  void addCircle(const DL_CircleData& d) override {
    Add(kKindCircle, {d.cx, d.cy, d.radius});
  }
  void addArc(const DL_ArcData& d) override {
    double sweep = std::fmod(d.angle2 - d.angle1, 360.0);
    if (sweep <= 0) sweep += 360.0;
    Add(kKindArc, {d.cx, d.cy, d.radius, d.angle1, sweep});
  }
  void addText(const DL_TextData& d) override;
  void addMTextChunk(const std::string& text) override { mtextChunks += text; }
  void addMText(const DL_MTextData& d) override;
  void addPolyline(const DL_PolylineData& d) override;
  void addVertex(const DL_VertexData& d) override {
    if (polyline.open) polyline.vertices.push_back(d);
  }

  void FinishPolyline();

 private:
  bool inBlock = false;
  PolylineBuild polyline;
  std::string mtextChunks;

  std::set<std::string> mentioned;

  void Mention(const std::string& layer) {
    if (mentioned.insert(layer).second) layerOrder.push_back(layer);
  }
  // Model space only: entities of blocks and of paper space are left out.
  bool Skipped() {
    FinishPolyline();
    return inBlock || getAttributes().isInPaperSpace();
  }
  PendingEntity Start(uint8_t kind) {
    DL_Attributes attributes = getAttributes();
    PendingEntity entity;
    entity.kind = kind;
    entity.layer = attributes.getLayer();
    entity.color = attributes.getColor();
    entity.linetype = attributes.getLinetype();
    Mention(entity.layer);
    return entity;
  }
  void Add(uint8_t kind, std::initializer_list<double> values) {
    if (Skipped()) return;
    PendingEntity entity = Start(kind);
    std::copy(values.begin(), values.end(), entity.v);
    entities.push_back(entity);
  }
  void AddTextEntity(double x, double y, double height, double degrees,
                     const std::string& text, uint16_t justification) {
    if (Skipped()) return;
    PendingEntity entity = Start(kKindText);
    entity.v[0] = x;
    entity.v[1] = y;
    entity.v[2] = height;
    entity.v[3] = degrees;
    entity.text = text.substr(0, kMaxTextChars);
    entity.justification = justification;
    entities.push_back(entity);
  }
};

// dxflib hands text angles in radians.
void DrawingReader::addText(const DL_TextData& d) {
  uint16_t justification = kJustifyBaseline;
  if (d.vJustification == 2 && d.hJustification == 0) justification = kJustifyRightOfPoint;
  if (d.vJustification == 2 && d.hJustification == 2) justification = kJustifyLeftOfPoint;
  bool aligned = d.hJustification != 0 || d.vJustification != 0;
  AddTextEntity(aligned ? d.apx : d.ipx, aligned ? d.apy : d.ipy, d.height,
                d.angle * 180 / kPi, d.text, justification);
}

// Attachment 4 is middle left, 6 middle right; the rest stand on the
// baseline.
void DrawingReader::addMText(const DL_MTextData& d) {
  uint16_t justification = d.attachmentPoint == 4   ? kJustifyRightOfPoint
                           : d.attachmentPoint == 6 ? kJustifyLeftOfPoint
                                                    : kJustifyBaseline;
  std::string text = mtextChunks + d.text;
  mtextChunks.clear();
  AddTextEntity(d.ipx, d.ipy, d.height, d.angle * 180 / kPi, text, justification);
}

// Polygon meshes and polyface meshes are no polylines of the drawing.
void DrawingReader::addPolyline(const DL_PolylineData& d) {
  if (Skipped()) return;
  if (d.flags & (16 | 64)) return;
  polyline = PolylineBuild();
  polyline.open = true;
  polyline.closed = (d.flags & 1) != 0;
  polyline.entity = Start(kKindPolyline);
}

void DrawingReader::FinishPolyline() {
  if (!polyline.open) return;
  polyline.open = false;
  PendingEntity& entity = polyline.entity;
  const std::vector<DL_VertexData>& v = polyline.vertices;
  for (size_t i = 0; i < v.size(); ++i) {
    entity.nodes.push_back(Point{float(v[i].x), float(v[i].y)});
    bool last = i + 1 == v.size();
    if (!last || polyline.closed) AppendBulge(v[i], v[last ? 0 : i + 1], &entity.nodes);
  }
  if (entity.nodes.size() > kMaxPolylineNodes) {
    tooManyNodes = true;
    return;
  }
  if (entity.nodes.empty()) return;  // nothing to draw
  entity.closed = polyline.closed;
  entities.push_back(entity);
}

// ---- Open: checking the groups first ----------------------------------------

bool IsInteger(const std::string& text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size() || text.size() > 10) return false;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool IsReal(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// Group codes of coordinates, sizes and angles (reals), and of colours,
// flags and counts (integers).
bool WantsReal(long code) { return code >= 10 && code <= 59; }
bool WantsInteger(long code) {
  return (code >= 60 && code <= 79) || (code >= 90 && code <= 99);
}

std::string AtLine(const std::string& path, size_t number, const char* what) {
  return path + kDamaged + ": line " + std::to_string(number) + what;
}

// A DXF file is pairs of lines: a group code, then its value. dxflib reads
// a line that is no number as some code, and a bad number as 0; such files
// are refused here with the line at fault, before dxflib sees them.
bool CheckGroups(const std::string& path, std::string* problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *problem = kCannotRead + path;
    return false;
  }
  std::string line;
  long code = 0;
  size_t number = 0;
  while (std::getline(file, line)) {
    ++number;
    std::string text = Trimmed(line, " \t\r");
    bool codeLine = number % 2 == 1;
    if (codeLine && !IsInteger(text)) {
      *problem = number == 1 ? path + kNoDrawing : AtLine(path, number, kBadCode);
      return false;
    }
    if (codeLine) {
      code = std::strtol(text.c_str(), nullptr, 10);
    } else if (code == 0 && text == "EOF") {
      break;  // whatever follows the end is not read
    } else if ((WantsReal(code) && !IsReal(text)) || (WantsInteger(code) && !IsInteger(text))) {
      *problem = AtLine(path, number, kBadNumber);
      return false;
    }
  }
  if (number == 0) *problem = path + kNoDrawing;
  if (number % 2 == 1) *problem = path + kDamaged + kCutShort;
  return problem->empty();
}

// ---- Open: from the list into the drawing ----------------------------------

bool ParsesAsLayerNumber(const std::string& name, int16_t* number) {
  if (name.empty() || name.size() > 6) return false;
  char* end = nullptr;
  long n = std::strtol(name.c_str(), &end, 10);
  if (*end != '\0' || n < INT16_MIN || n > INT16_MAX || std::to_string(n) != name) {
    return false;
  }
  *number = static_cast<int16_t>(n);
  return true;
}

// Numeric names keep their numbers; the others take, in order of first
// mention, the lowest numbers from 1 that no numeric name holds.
std::map<std::string, int16_t> NumberLayers(const std::vector<std::string>& order) {
  std::map<std::string, int16_t> numbers;
  std::set<int16_t> taken;
  for (const std::string& name : order) {
    int16_t n;
    if (!ParsesAsLayerNumber(name, &n)) continue;
    numbers[name] = n;
    taken.insert(n);
  }
  int16_t next = 1;
  for (const std::string& name : order) {
    if (numbers.count(name)) continue;
    while (taken.count(next) && next < INT16_MAX) ++next;
    numbers[name] = next;
    taken.insert(next);
  }
  return numbers;
}

struct Look {
  uint8_t color;
  uint16_t style;
};

Look LookOf(const PendingEntity& entity, const DrawingReader& reader) {
  auto layer = reader.layers.find(entity.layer);
  LayerLook layerLook = layer != reader.layers.end() ? layer->second : LayerLook();
  int color = entity.color == kByLayer ? layerLook.color : std::abs(entity.color);
  if (color > 255) color = kDefaultColor;
  std::string linetype = entity.linetype;
  if (UpperText(linetype) == "BYLAYER") linetype = layerLook.linetype;
  return Look{static_cast<uint8_t>(color), StyleOfLinetype(linetype)};
}

bool AllFinite(const PendingEntity& entity) {
  for (double value : entity.v) {
    if (!std::isfinite(float(value))) return false;
  }
  for (const Point& node : entity.nodes) {
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
  }
  return true;
}

void AppendPending(const PendingEntity& e) {
  const double* v = e.v;
  switch (e.kind) {
    case kKindPoint: AddPoint(float(v[0]), float(v[1])); break;
    case kKindLine: AddLine(float(v[0]), float(v[1]), float(v[2]), float(v[3])); break;
    case kKindCircle: AddCircle(float(v[0]), float(v[1]), float(v[2])); break;
    case kKindArc:
      AddArc(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]));
      break;
    case kKindText: {
      EntityHeader* record = DrawingRecord(AddText(float(v[0]), float(v[1]), e.text));
      auto text = reinterpret_cast<TextEntity*>(record);
      text->textSetting3 = float(v[2]);
      text->textSetting2 = float(v[3]);
      text->justification = e.justification;
      break;
    }
    default: AddPolyline(e.closed, e.nodes); break;
  }
}

void AppendAll(const DrawingReader& reader) {
  std::map<std::string, int16_t> numbers = NumberLayers(reader.layerOrder);
  DrawingSettings saved = CurrentSettings();
  for (const PendingEntity& entity : reader.entities) {
    if (!AllFinite(entity)) continue;
    Look look = LookOf(entity, reader);
    SetCurrentColor(look.color);
    SetCurrentLayer(numbers[entity.layer]);
    SetCurrentStyle(look.style);
    AppendPending(entity);
  }
  CurrentSettings() = saved;
}

}  // namespace

bool SaveDxf(const std::string& path, std::string* error) {
  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_VERSION_2000));
  if (!dw || dw->openFailed()) {
    if (error) *error = kCannotWrite + path;
    return false;
  }
  dxf.writeHeader(*dw);
  dw->sectionEnd();
  WriteTables(dxf, *dw);
  WriteBlocks(dxf, *dw);
  dw->sectionEntities();
  for (const IndexEntry& entry : DrawingIndex()) {
    if (!entry.Live()) continue;
    WriteEntity(dxf, *dw, entry.record, ReadableBytes(entry));
  }
  dw->sectionEnd();
  dxf.writeObjects(*dw);
  dxf.writeObjectsEnd(*dw);
  dw->dxfEOF();
  dw->close();
  return true;
}

bool OpenDxf(const std::string& path, std::string* error) {
  std::string problem;
  if (!CheckGroups(path, &problem) || !CheckDxfLines(path, &problem)) {
    if (error) *error = problem;
    return false;
  }
  DrawingReader reader;
  DL_Dxf dxf;
  bool read;
  try {
    read = dxf.in(path, &reader);
  } catch (...) {
    if (error) *error = path + kDamaged;
    return false;
  }
  reader.FinishPolyline();
  if (!read) problem = kCannotRead + path;
  else if (!reader.sawSection) problem = path + kNoDrawing;
  else if (reader.tooManyNodes) problem = path + kTooManyNodes;
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }
  AppendAll(reader);
  return true;
}
