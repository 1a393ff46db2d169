// dxflib's reader into the lists of DrawingReader: each entity as the file
// gives it; the kinds the drawing can't hold counted by their names.
#include "host/files/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/base/codepage.h"
#include "host/base/numbers.h"
#include "host/base/text.h"

namespace {

constexpr size_t kMaxTextChars = kTextCapacity - 1;
// The thickest lineweight, 2.11 mm.
constexpr int kMostLineweight = 211;
// MTEXT lines stand this many text heights apart.
constexpr double kLineSpacing = 5.0 / 3.0;

// Entity kinds the reader takes in, or reads as part of one it takes.
const std::set<std::string> kTakenKinds = {
    "POINT",  "LINE",    "ARC",     "CIRCLE", "TEXT",   "MTEXT",     "LWPOLYLINE", "POLYLINE",
    "VERTEX", "SEQEND", "ELLIPSE", "SPLINE", "INSERT", "ATTRIB", "DIMENSION", "LEADER"};
// An attribute definition of a block is the template of the ATTRIBs of
// its references, which CAD programs don't draw: left out there, and
// counted where it stands in model space.
const char kAttributeDefinition[] = "ATTDEF";

// The text of MTEXT without its formatting codes, a line an entry.
std::vector<std::string> MTextLines(const std::string& raw) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '{' || c == '}') continue;
    if (c != '\\' || i + 1 >= raw.size()) {
      lines.back().push_back(c);
      continue;
    }
    char code = raw[++i];
    switch (code) {
      case 'P':
      case 'X':
        lines.emplace_back();
        break;
      case '~':
        lines.back().push_back(' ');
        break;
      case '\\':
      case '{':
      case '}':
        lines.back().push_back(code);
        break;
      case 'S': {  // stacked: "1/2;" and "1#2;" become 1/2, "^ 1;" (a subscript) ^1
        size_t end = raw.find(';', i + 1);
        std::string stacked = raw.substr(i + 1, end == std::string::npos ? end : end - i - 1);
        for (size_t k = 0; k < stacked.size(); ++k) {
          char s = stacked[k];
          if (s == '#') s = '/';
          if (s == ' ' && k > 0 && stacked[k - 1] == '^') continue;
          lines.back().push_back(s);
        }
        i = end == std::string::npos ? raw.size() : end;
        break;
      }
      case 'U':  // \U+XXXX, read with the text's other escapes
        lines.back() += "\\U";
        break;
      case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q':
      case 'q': case 'T': case 't': case 'W': case 'w': {  // a setting up to ';'
        size_t end = raw.find(';', i + 1);
        i = end == std::string::npos ? raw.size() : end;
        break;
      }
      default:  // \L \l \O \o \K \k and the like switch a style on or off
        break;
    }
  }
  return lines;
}

}  // namespace

Block* DrawingReader::Target() {
  if (inBlock) return &blocks[blockName];
  if (getAttributes().isInPaperSpace()) return nullptr;
  return &model;
}

// dxflib hands each pair over before it acts on it: a group code 0 ends the
// entity before it, which is counted here when nothing took it in.
void DrawingReader::processCodeValuePair(unsigned int code, const std::string& value) {
  NoteGroup(code, value);
  if (sectionNameNext && code == 2) {
    section = value;
    sectionNameNext = false;
  }
  if (code == 67 && !entityKind.empty()) entityInPaperSpace = std::atoi(value.c_str()) != 0;
  if (code != 0) return;
  bool inEntities = section == "ENTITIES" || (section == "BLOCKS" && inBlock);
  bool counted = !kTakenKinds.count(entityKind) && !(entityKind == kAttributeDefinition && inBlock);
  if (inEntities && !entityKind.empty() && counted && !(entityInPaperSpace && !inBlock)) {
    ++Skipped()[entityKind];
  }
  entityKind.clear();
  entityInPaperSpace = false;
  if (value == "SECTION") {
    sectionNameNext = true;
  } else if (value == "ENDSEC") {
    section.clear();
  } else if ((section == "ENTITIES" || section == "BLOCKS") && value != "BLOCK" &&
             value != "ENDBLK") {
    entityKind = value;
  }
}

// The header's variables of texts and units; each entity's lineweight and
// a dimension's block, kept for the entity just ended when the next begins.
void DrawingReader::NoteGroup(unsigned int code, const std::string& value) {
  if (section == "HEADER") {
    if (code == 9) variable = value;
    if (code == 1 && variable == "$ACADVER") header.version = Trimmed(value);
    if (code == 3 && variable == "$DWGCODEPAGE") header.codePage = Trimmed(value);
    if (code == 70 && variable == "$INSUNITS") header.insUnits = std::atoi(value.c_str());
    if (code == 70 && variable == "$MEASUREMENT") header.measurement = std::atoi(value.c_str());
    return;
  }
  if (code == 0) {
    endedLineweight = lineweight;
    endedDimensionBlock = dimensionBlock;
    lineweight = kLineweightByLayer;
    dimensionBlock.clear();
  } else if (code == 370) {  // a value no lineweight has is by layer
    int given = std::atoi(value.c_str());
    lineweight = given >= kLineweightDefault && given <= kMostLineweight ? given : kLineweightByLayer;
  } else if (code == 2 && entityKind == "DIMENSION") {
    dimensionBlock = value;
  }
}

std::string DrawingReader::DrawingText(const std::string& raw, bool specialCodes) const {
  std::string utf8 = header.Utf8() ? CleanUtf8(raw) : CodePageToUtf8(raw, header.codePage);
  return Utf8ToDrawingText(ReadDxfEscapes(utf8, specialCodes));
}

void DrawingReader::Mention(const std::string& layer) {
  if (mentioned.insert(layer).second) layerOrder.push_back(layer);
}

void DrawingReader::addLayer(const DL_LayerData& data) {
  LayerLook look;
  DL_Attributes attributes = getAttributes();
  look.color = std::abs(attributes.getColor());
  look.linetype = attributes.getLinetype();
  look.frozen = (data.flags & 1) != 0;
  look.lineweight = endedLineweight == kLineweightByLayer ? kLineweightDefault : endedLineweight;
  layers[data.name] = look;
  Mention(data.name);
}

// dxflib ends every entity with endSection(), so a polyline ends only with
// its sequence, the next entity, a block or the file.
void DrawingReader::addBlock(const DL_BlockData& data) {
  Finish();
  inBlock = true;
  blockName = data.name;
  blocks[blockName].base = Vec{data.bpx, data.bpy};
}

void DrawingReader::endBlock() {
  Finish();
  inBlock = false;
}

Item DrawingReader::Start(Item::Kind kind) {
  Finish();
  DL_Attributes attributes = getAttributes();
  Item item;
  item.kind = kind;
  item.named.layer = attributes.getLayer();
  item.named.color = attributes.getColor();
  item.named.linetype = attributes.getLinetype();
  item.named.lineweight = endedLineweight;
  return item;
}

void DrawingReader::Put(const Item& item) {
  Block* target = Target();
  if (!target) return;
  Mention(item.named.layer);
  target->items.push_back(item);
}

void DrawingReader::Finish() {
  if (!building) return;
  building = false;
  Put(built);
}

void DrawingReader::addPoint(const DL_PointData& d) {
  Item item = Start(Item::kPoint);
  item.at = {Vec{d.x, d.y}};
  Put(item);
}

void DrawingReader::addLine(const DL_LineData& d) {
  Item item = Start(Item::kLine);
  item.at = {Vec{d.x1, d.y1}, Vec{d.x2, d.y2}};
  Put(item);
}

bool DrawingReader::Mirrored() {
  // The arbitrary axis rule takes a normal this close to Z as Z's.
  constexpr double kNearZ = 1.0 / 64;
  const double* normal = getExtrusion()->getDirection();
  return normal[2] < 0 && std::fabs(normal[0]) < kNearZ && std::fabs(normal[1]) < kNearZ;
}

void DrawingReader::addCircle(const DL_CircleData& d) {
  Item item = Start(Item::kCircle);
  item.at = {Vec{Mirrored() ? -d.cx : d.cx, d.cy}};
  item.radius = d.radius;
  Put(item);
}

void DrawingReader::addArc(const DL_ArcData& d) {
  Item item = Start(Item::kArc);
  bool mirrored = Mirrored();
  item.at = {Vec{mirrored ? -d.cx : d.cx, d.cy}};
  item.radius = d.radius;
  // Mirrored, the arc runs the other way: from the mirror of its end.
  item.start = mirrored ? std::fmod(540.0 - d.angle2, 360.0) : d.angle1;
  double sweep = std::fmod(d.angle2 - d.angle1, 360.0);
  if (sweep <= 0) sweep += 360.0;
  item.sweep = sweep;
  Put(item);
}

// The end point of the major axis is relative to the centre; the two
// parameters are in radians.
void DrawingReader::addEllipse(const DL_EllipseData& d) {
  Item item = Start(Item::kEllipse);
  if (!std::isfinite(d.angle1) || !std::isfinite(d.angle2)) {
    ++Skipped()["ELLIPSE (not finite)"];
    return;
  }
  item.at = {Vec{d.cx, d.cy}, Vec{d.mx, d.my}};
  item.radius = Mirrored() ? -d.ratio : d.ratio;  // the minor axis the other way
  item.start = std::fmod(d.angle1, 2 * kPi);
  // Beyond a turn an ellipse draws nothing more.
  double sweep = std::fmod(d.angle2 - d.angle1, 2 * kPi);
  if (sweep <= 0) sweep += 2 * kPi;
  if (d.angle2 - d.angle1 >= 2 * kPi) sweep = 2 * kPi;
  item.sweep = sweep;
  Put(item);
}

void DrawingReader::PutText(Vec at, double height, double degrees, const std::string& text,
                            uint16_t justification) {
  Item item = Start(Item::kText);
  item.at = {at};
  item.height = height;
  item.angle = degrees;
  item.text = text.substr(0, kMaxTextChars);
  item.justification = justification;
  Put(item);
}

// dxflib hands text angles in radians.
void DrawingReader::addText(const DL_TextData& d) {
  uint16_t justification = kJustifyBaseline;
  if (d.vJustification == 2 && d.hJustification == 0) justification = kJustifyRightOfPoint;
  if (d.vJustification == 2 && d.hJustification == 2) justification = kJustifyLeftOfPoint;
  bool aligned = d.hJustification != 0 || d.vJustification != 0;
  Vec at{aligned ? d.apx : d.ipx, aligned ? d.apy : d.ipy};
  double degrees = d.angle * 180 / kPi;
  if (Mirrored()) at.x = -at.x, degrees = 180 - degrees;
  PutText(at, d.height, degrees, DrawingText(d.text), justification);
}

// An attribute of a block reference is a text of its own.
void DrawingReader::addAttribute(const DL_AttributeData& d) { addText(d); }

// Attachment 4 is middle left, 6 middle right; the rest stand on the
// baseline. The lines go down from the first.
void DrawingReader::addMText(const DL_MTextData& d) {
  uint16_t justification = d.attachmentPoint == 4   ? kJustifyRightOfPoint
                           : d.attachmentPoint == 6 ? kJustifyLeftOfPoint
                                                    : kJustifyBaseline;
  std::string raw = mtextChunks + d.text;
  mtextChunks.clear();
  // Decoded first: a byte of a double-byte code page may be a backslash.
  std::vector<std::string> lines = MTextLines(DrawingText(raw, false));
  double degrees = d.angle * 180 / kPi;
  Vec down = Transform::Turn(degrees).ApplyLinear(Vec{0, -kLineSpacing * d.height});
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    PutText(Vec{d.ipx, d.ipy} + double(i) * down, d.height, degrees,
            Utf8ToDrawingText(ReadDxfEscapes(DrawingTextToUtf8(lines[i]), true)), justification);
  }
}

// Polygon meshes and polyface meshes are no polylines of the drawing.
void DrawingReader::addPolyline(const DL_PolylineData& d) {
  Item item = Start(Item::kPolyline);
  if (d.flags & (16 | 64)) {
    ++Skipped()[d.flags & 16 ? "POLYLINE (mesh)" : "POLYLINE (polyface)"];
    return;
  }
  item.closed = (d.flags & 1) != 0;
  item.mirrored = Mirrored();
  built = item;
  building = true;
}

void DrawingReader::addVertex(const DL_VertexData& d) {
  if (building && built.kind == Item::kPolyline) {
    bool mirrored = built.mirrored;  // the polyline's plane, not the vertex's
    built.vertices.push_back(Vertex{Vec{mirrored ? -d.x : d.x, d.y}, mirrored ? -d.bulge : d.bulge});
  }
}

void DrawingReader::addSpline(const DL_SplineData& d) {
  built = Start(Item::kSpline);
  built.spline.degree = static_cast<int>(d.degree);
  built.spline.closed = (d.flags & 1) != 0;
  building = true;
}

void DrawingReader::addControlPoint(const DL_ControlPointData& d) {
  if (!building || built.kind != Item::kSpline) return;
  built.spline.control.push_back(Vec{d.x, d.y});
  built.spline.weights.push_back(d.w > 0 ? d.w : 1.0);
}

void DrawingReader::addFitPoint(const DL_FitPointData& d) {
  if (building && built.kind == Item::kSpline) built.spline.fit.push_back(Vec{d.x, d.y});
}

void DrawingReader::addKnot(const DL_KnotData& d) {
  if (building && built.kind == Item::kSpline) built.spline.knots.push_back(d.k);
}

void DrawingReader::addInsert(const DL_InsertData& d) {
  Item item = Start(Item::kInsert);
  item.text = d.name;
  bool mirrored = Mirrored();  // then turned the other way, its x scale and columns mirrored
  item.at = {Vec{mirrored ? -d.ipx : d.ipx, d.ipy}};
  item.sx = mirrored ? -d.sx : d.sx;
  item.sy = d.sy;
  item.angle = mirrored ? -d.angle : d.angle;
  item.cols = std::max(1, d.cols);
  item.rows = std::max(1, d.rows);
  item.colSpacing = mirrored ? -d.colSp : d.colSp;
  item.rowSpacing = d.rowSp;
  Put(item);
}

// The block of a dimension stands where its geometry is drawn: at the
// origin of the dimension's coordinates, unscaled.
void DrawingReader::AddDimension() {
  Item item = Start(Item::kInsert);
  if (endedDimensionBlock.empty()) {
    ++Skipped()["DIMENSION (no block)"];
    return;
  }
  item.text = endedDimensionBlock;
  item.at = {Vec{0, 0}};
  Put(item);
}

void DrawingReader::addLeader(const DL_LeaderData&) {
  built = Start(Item::kPolyline);
  building = true;
}

void DrawingReader::addLeaderVertex(const DL_LeaderVertexData& d) {
  if (building && built.kind == Item::kPolyline) built.vertices.push_back(Vertex{Vec{d.x, d.y}, 0});
}
