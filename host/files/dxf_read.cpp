// `open`: a DXF drawing's model space, read through dxflib into a list
// first and appended only when the whole file was read, so that a damaged
// file changes nothing.
//
// Lines, arcs, circles, points, texts and polylines come in as they are.
// Bulges, ellipses and splines become polylines whose chords stay within a
// tolerance of the curve: 1/10000 of the drawing's extent unless set. Their
// points are worked out by portable sines and cosines, the same on every
// runner. A
// block reference brings in its block's entities through its insertion
// point, scale, rotation and columns and rows, nested blocks too. MTEXT
// becomes a text a line, without its formatting codes. Layers are numbered
// as they come (a name that is a number keeps it) and keep their names,
// colours and frozen state with the drawing. What the drawing can't hold
// (hatches, solids, faces, images, dimensions, ...) is counted and said,
// `skipped 2 HATCH`, never dropped silently.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
#include "host/base/transcript.h"
#include "host/base/trig.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "host/files/dxf_lines.h"
#include "host/files/files.h"

namespace {

const char kCannotRead[] = "cannot read ";
const char kNoDrawing[] = " holds no DXF drawing";
const char kDamaged[] = " is a damaged DXF file";
const char kBadCode[] = " holds no group code";
const char kBadNumber[] = " holds no number";
const char kCutShort[] = ": the file ends inside a group";
const std::string kTooManyNodes =
    " has a polyline of more than " + std::to_string(kMaxPolylineNodes) + " nodes";

constexpr size_t kMaxTextChars = kTextCapacity - 1;
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;
constexpr int kDefaultColor = 7;
// The default tolerance is this part of the drawing's extent.
constexpr double kToleranceOfExtent = 1e-4;
// Blocks nested deeper than this are taken as a reference to themselves.
constexpr int kMaxNesting = 16;
// A curve is first cut into this many pieces a quarter turn (ellipses) or a
// knot span (splines), then each piece halved until its chord is close
// enough, at most kMaxHalvings times.
constexpr int kFirstPieces = 2;
constexpr int kMaxHalvings = 14;
// No curve is cut into more points than this, whatever its numbers.
constexpr size_t kMaxCurvePoints = 4 * size_t{kMaxPolylineNodes};
// Block references bring in at most this many entities in all.
constexpr size_t kMaxExpanded = 1000000;
// MTEXT lines stand this many text heights apart.
constexpr double kLineSpacing = 5.0 / 3.0;

// ---- Plane geometry of the file ---------------------------------------------

struct Vec {
  double x = 0, y = 0;
};

Vec operator+(Vec a, Vec b) { return Vec{a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return Vec{a.x - b.x, a.y - b.y}; }
Vec operator*(double f, Vec a) { return Vec{f * a.x, f * a.y}; }
double Length(Vec a) { return std::hypot(a.x, a.y); }

// An affine map of the plane: x' = a x + b y + e, y' = c x + d y + f.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Vec Apply(Vec p) const { return Vec{a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Vec ApplyLinear(Vec v) const { return Vec{a * v.x + b * v.y, c * v.x + d * v.y}; }
  // This map after `inner`.
  Transform After(const Transform& inner) const {
    Transform t;
    t.a = a * inner.a + b * inner.c;
    t.b = a * inner.b + b * inner.d;
    t.c = c * inner.a + d * inner.c;
    t.d = c * inner.b + d * inner.d;
    t.e = a * inner.e + b * inner.f + e;
    t.f = c * inner.e + d * inner.f + f;
    return t;
  }
  double Det() const { return a * d - b * c; }
  // The most any length grows by.
  double MaxScale() const {
    double p = a * a + b * b + c * c + d * d;
    double q = std::sqrt(std::max(0.0, p * p - 4 * Det() * Det()));
    return std::sqrt((p + q) / 2);
  }
  // Lengths grow alike in every direction (a turn, a mirror and one scale).
  bool Similar() const {
    double s = MaxScale();
    return s > 0 && std::fabs(std::fabs(Det()) - s * s) <= 1e-9 * s * s;
  }
  static Transform Move(double x, double y) {
    Transform t;
    t.e = x, t.f = y;
    return t;
  }
  static Transform Scale(double sx, double sy) {
    Transform t;
    t.a = sx, t.d = sy;
    return t;
  }
  static Transform Turn(double degrees) {
    Transform t;
    double r = degrees * kRadiansPerDegree;
    t.a = PortableCos(r), t.b = -PortableSin(r), t.c = PortableSin(r), t.d = PortableCos(r);
    return t;
  }
};

double DegreesOf(Vec v) { return PortableAtan2(v.y, v.x) * 180 / kPi; }

// ---- What the file holds ------------------------------------------------------

struct Look {
  std::string layer;
  int color = kByLayer;
  std::string linetype = "BYLAYER";
};

struct Vertex {
  Vec at;
  double bulge = 0;
};

struct Spline {
  int degree = 3;
  std::vector<double> knots;
  std::vector<Vec> control;
  std::vector<double> weights;
  std::vector<Vec> fit;
  bool closed = false;
};

// One entity of a block or of model space, in its own coordinates.
struct Item {
  enum Kind { kPoint, kLine, kArc, kCircle, kText, kPolyline, kEllipse, kSpline, kInsert };
  Kind kind = kPoint;
  Look look;
  std::vector<Vec> at;  // the kind's points: ends, centre, position, ...
  double radius = 0, start = 0, sweep = 0;  // arcs; ellipses: ratio, params
  std::string text;                          // texts; inserts: the block
  double height = 0, angle = 0;
  uint16_t justification = kJustifyBaseline;
  std::vector<Vertex> vertices;
  bool closed = false;
  Spline spline;
  // Inserts.
  double sx = 1, sy = 1;
  int cols = 1, rows = 1;
  double colSpacing = 0, rowSpacing = 0;
};

struct Block {
  Vec base;
  std::vector<Item> items;
  std::map<std::string, int> skipped;
};

struct LayerLook {
  int color = kDefaultColor;
  std::string linetype = "CONTINUOUS";
  bool frozen = false;
};

// Entity kinds the reader takes in, or reads as part of one it takes.
const std::set<std::string> kTakenKinds = {
    "POINT",  "LINE",  "ARC",    "CIRCLE", "TEXT",   "MTEXT", "LWPOLYLINE", "POLYLINE",
    "VERTEX", "SEQEND", "ELLIPSE", "SPLINE", "INSERT", "ATTRIB", "ATTDEF"};

class DrawingReader : public DL_CreationAdapter {
 public:
  Block model;
  std::map<std::string, Block> blocks;
  std::map<std::string, LayerLook> layers;
  std::vector<std::string> layerOrder;  // first mention first
  bool sawSection = false;

  void processCodeValuePair(unsigned int code, const std::string& value) override;
  void addLayer(const DL_LayerData& data) override;
  void addBlock(const DL_BlockData& data) override;
  void endBlock() override;
  void endSequence() override { Finish(); }
  void endEntity() override { Finish(); }

  void addPoint(const DL_PointData& d) override;
  void addLine(const DL_LineData& d) override;
  void addCircle(const DL_CircleData& d) override;
  void addArc(const DL_ArcData& d) override;
  void addEllipse(const DL_EllipseData& d) override;
  void addText(const DL_TextData& d) override;
  void addAttribute(const DL_AttributeData& d) override;
  void addMTextChunk(const std::string& text) override { mtextChunks += text; }
  void addMText(const DL_MTextData& d) override;
  void addPolyline(const DL_PolylineData& d) override;
  void addVertex(const DL_VertexData& d) override;
  void addSpline(const DL_SplineData& d) override;
  void addControlPoint(const DL_ControlPointData& d) override;
  void addFitPoint(const DL_FitPointData& d) override;
  void addKnot(const DL_KnotData& d) override;
  void addInsert(const DL_InsertData& d) override;

  // The entity in the making (a polyline or a spline) goes in.
  void Finish();

 private:
  // Where the entities read now go: a block's list, model space, or none
  // (paper space).
  Block* Target();
  Item Start(Item::Kind kind);
  void Put(const Item& item);
  void Mention(const std::string& layer);
  void PutText(Vec at, double height, double degrees, const std::string& text,
               uint16_t justification);

  std::string section;
  bool sectionNameNext = false;
  std::string blockName;
  bool inBlock = false;
  // The entity whose groups are being read, for the kinds taken in by none.
  std::string entityKind;
  bool entityInPaperSpace = false;
  bool building = false;
  Item built;
  std::string mtextChunks;
  std::set<std::string> mentioned;
};

Block* DrawingReader::Target() {
  if (inBlock) return &blocks[blockName];
  if (getAttributes().isInPaperSpace()) return nullptr;
  return &model;
}

// dxflib hands each pair over before it acts on it: a group code 0 ends the
// entity before it, which is counted here when nothing took it in.
void DrawingReader::processCodeValuePair(unsigned int code, const std::string& value) {
  if (sectionNameNext && code == 2) {
    section = value;
    sectionNameNext = false;
  }
  if (code == 67 && !entityKind.empty()) entityInPaperSpace = std::atoi(value.c_str()) != 0;
  if (code != 0) return;
  bool inEntities = section == "ENTITIES" || (section == "BLOCKS" && inBlock);
  if (inEntities && !entityKind.empty() && !kTakenKinds.count(entityKind) &&
      !(entityInPaperSpace && !inBlock)) {
    ++(inBlock ? blocks[blockName] : model).skipped[entityKind];
  }
  entityKind.clear();
  entityInPaperSpace = false;
  if (value == "SECTION") {
    sawSection = true;
    sectionNameNext = true;
  } else if (value == "ENDSEC") {
    section.clear();
  } else if ((section == "ENTITIES" || section == "BLOCKS") && value != "BLOCK" &&
             value != "ENDBLK") {
    entityKind = value;
  }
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
  item.look.layer = attributes.getLayer();
  item.look.color = attributes.getColor();
  item.look.linetype = attributes.getLinetype();
  return item;
}

void DrawingReader::Put(const Item& item) {
  Block* target = Target();
  if (!target) return;
  Mention(item.look.layer);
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

void DrawingReader::addCircle(const DL_CircleData& d) {
  Item item = Start(Item::kCircle);
  item.at = {Vec{d.cx, d.cy}};
  item.radius = d.radius;
  Put(item);
}

void DrawingReader::addArc(const DL_ArcData& d) {
  Item item = Start(Item::kArc);
  item.at = {Vec{d.cx, d.cy}};
  item.radius = d.radius;
  item.start = d.angle1;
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
    ++(inBlock ? blocks[blockName] : model).skipped["ELLIPSE (not finite)"];
    return;
  }
  item.at = {Vec{d.cx, d.cy}, Vec{d.mx, d.my}};
  item.radius = d.ratio;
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
  PutText(Vec{aligned ? d.apx : d.ipx, aligned ? d.apy : d.ipy}, d.height, d.angle * 180 / kPi,
          d.text, justification);
}

// An attribute of a block reference is a text of its own.
void DrawingReader::addAttribute(const DL_AttributeData& d) { addText(d); }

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
      case 'S': {  // a stacked fraction: "1^2;" or "1/2;" becomes 1/2
        size_t end = raw.find(';', i + 1);
        std::string stacked = raw.substr(i + 1, end == std::string::npos ? end : end - i - 1);
        for (char& s : stacked) {
          if (s == '^' || s == '#') s = '/';
        }
        lines.back() += stacked;
        i = end == std::string::npos ? raw.size() : end;
        break;
      }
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

// Attachment 4 is middle left, 6 middle right; the rest stand on the
// baseline. The lines go down from the first.
void DrawingReader::addMText(const DL_MTextData& d) {
  uint16_t justification = d.attachmentPoint == 4   ? kJustifyRightOfPoint
                           : d.attachmentPoint == 6 ? kJustifyLeftOfPoint
                                                    : kJustifyBaseline;
  std::string raw = mtextChunks + d.text;
  mtextChunks.clear();
  std::vector<std::string> lines = MTextLines(raw);
  double degrees = d.angle * 180 / kPi;
  Vec down = Transform::Turn(degrees).ApplyLinear(Vec{0, -kLineSpacing * d.height});
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    PutText(Vec{d.ipx, d.ipy} + double(i) * down, d.height, degrees, lines[i], justification);
  }
}

// Polygon meshes and polyface meshes are no polylines of the drawing.
void DrawingReader::addPolyline(const DL_PolylineData& d) {
  Item item = Start(Item::kPolyline);
  if (d.flags & (16 | 64)) {
    ++(inBlock ? blocks[blockName] : model).skipped[d.flags & 16 ? "POLYLINE (mesh)"
                                                                 : "POLYLINE (polyface)"];
    return;
  }
  item.closed = (d.flags & 1) != 0;
  built = item;
  building = true;
}

void DrawingReader::addVertex(const DL_VertexData& d) {
  if (building && built.kind == Item::kPolyline) {
    built.vertices.push_back(Vertex{Vec{d.x, d.y}, d.bulge});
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
  item.at = {Vec{d.ipx, d.ipy}};
  item.sx = d.sx;
  item.sy = d.sy;
  item.angle = d.angle;
  item.cols = std::max(1, d.cols);
  item.rows = std::max(1, d.rows);
  item.colSpacing = d.colSp;
  item.rowSpacing = d.rowSp;
  Put(item);
}

// ---- Checking the groups first ------------------------------------------------

// A whole integer of at most `bits` bits, as DXF writes them: a sign, then
// digits.
bool IsInteger(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 20) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  errno = 0;
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE && v >= INT32_MIN && v <= UINT32_MAX;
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
bool WantsInteger(long code) { return (code >= 60 && code <= 79) || (code >= 90 && code <= 99); }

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

// ---- From the file's entities to the drawing's ---------------------------------

// An entity of the drawing to be: its look resolved, its geometry placed.
struct Shape {
  uint8_t kind;
  std::string layer;
  int color;
  std::string linetype;
  std::vector<Point> nodes;  // points, ends, centre, position, polyline nodes
  double radius = 0, start = 0, sweep = 0, height = 0, angle = 0;
  std::string text;
  uint16_t justification = kJustifyBaseline;
  bool closed = false;
  bool sampled = false;  // a curve cut into chords, which may take several polylines
};

// A point on an item's curve, by its parameter, in the item's coordinates.
Vec EllipseAt(const Item& e, double t) {
  Vec major = e.at[1];
  Vec minor = Vec{-major.y * e.radius, major.x * e.radius};
  return e.at[0] + PortableCos(t) * major + PortableSin(t) * minor;
}

// The spline's knots: its own when they fit its control points, else
// clamped and uniform.
std::vector<double> KnotsOf(const Spline& s) {
  size_t n = s.control.size(), p = static_cast<size_t>(std::max(1, s.degree));
  if (s.knots.size() == n + p + 1) return s.knots;
  std::vector<double> knots;
  for (size_t i = 0; i < n + p + 1; ++i) {
    knots.push_back(i <= p ? 0.0 : i >= n ? double(n - p) : double(i - p));
  }
  return knots;
}

// de Boor's algorithm on the weighted control points.
Vec SplineAt(const Spline& s, const std::vector<double>& knots, double u) {
  int p = std::max(1, s.degree);
  int n = static_cast<int>(s.control.size());
  int k = p;
  while (k < n - 1 && u >= knots[k + 1]) ++k;
  std::vector<double> x(p + 1), y(p + 1), w(p + 1);
  for (int j = 0; j <= p; ++j) {
    int i = std::min(std::max(j + k - p, 0), n - 1);
    w[j] = s.weights[i];
    x[j] = s.control[i].x * w[j];
    y[j] = s.control[i].y * w[j];
  }
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      double left = knots[j + k - p], right = knots[j + 1 + k - r];
      double a = right > left ? (u - left) / (right - left) : 0;
      x[j] = (1 - a) * x[j - 1] + a * x[j];
      y[j] = (1 - a) * y[j - 1] + a * y[j];
      w[j] = (1 - a) * w[j - 1] + a * w[j];
    }
  }
  return w[p] != 0 ? Vec{x[p] / w[p], y[p] / w[p]} : Vec{x[p], y[p]};
}

double DistanceToChord(Vec p, Vec a, Vec b) {
  Vec ab = b - a;
  double length = Length(ab);
  if (length == 0) return Length(p - a);
  return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / length;
}

// Appends the points of curve(t) for t in (t0, t1], halving each piece until
// its middle lies within the tolerance of its chord.
template <typename Curve>
void SampleCurve(const Curve& curve, double t0, double t1, double tolerance, int depth,
                 std::vector<Vec>* out) {
  Vec a = curve(t0), b = curve(t1);
  double mid = (t0 + t1) / 2;
  if (depth < kMaxHalvings && out->size() < kMaxCurvePoints &&
      DistanceToChord(curve(mid), a, b) > tolerance) {
    SampleCurve(curve, t0, mid, tolerance, depth + 1, out);
    SampleCurve(curve, mid, t1, tolerance, depth + 1, out);
    return;
  }
  out->push_back(b);
}

template <typename Curve>
std::vector<Vec> Sampled(const Curve& curve, double t0, double t1, int pieces, double tolerance) {
  std::vector<Vec> points{curve(t0)};
  for (int i = 0; i < pieces; ++i) {
    double a = t0 + (t1 - t0) * i / pieces, b = t0 + (t1 - t0) * (i + 1) / pieces;
    SampleCurve(curve, a, b, tolerance, 0, &points);
  }
  return points;
}

// The pieces of an arc of this radius and sweep (radians) whose chords stay
// within the tolerance.
int ArcPieces(double radius, double sweep, double tolerance) {
  double r = std::fabs(radius);
  if (!(r > tolerance)) return 1;
  // The angle whose chord strays by the tolerance: 2 acos(1 - t/r), as
  // acos(x) = 2 atan(sqrt((1 - x) / (1 + x))).
  double x = 1 - tolerance / r;
  double step = 4 * PortableAtan(std::sqrt((1 - x) / (1 + x)));
  double pieces = std::ceil(std::fabs(sweep) / step);
  if (!(pieces >= 1)) return 1;  // no number
  return static_cast<int>(std::min(pieces, double(kMaxPolylineNodes)));
}

// The nodes of a polyline with bulges, the arcs cut into chords.
std::vector<Vec> PolylinePoints(const Item& item, double tolerance) {
  const std::vector<Vertex>& v = item.vertices;
  std::vector<Vec> points;
  for (size_t i = 0; i < v.size(); ++i) {
    points.push_back(v[i].at);
    bool last = i + 1 == v.size();
    if (last && !item.closed) break;
    const Vertex& from = v[i];
    Vec to = v[last ? 0 : i + 1].at;
    double angle = 4 * PortableAtan(from.bulge);
    Vec chord = to - from.at;
    if (!(std::fabs(angle) > 1e-9) || Length(chord) == 0) continue;
    double offset = (1 - from.bulge * from.bulge) / (4 * from.bulge);
    Vec center = 0.5 * (from.at + to) + Vec{-chord.y * offset, chord.x * offset};
    double radius = Length(from.at - center);
    double start = PortableAtan2(from.at.y - center.y, from.at.x - center.x);
    int pieces = ArcPieces(radius, angle, tolerance);
    for (int k = 1; k < pieces; ++k) {
      double a = start + angle * k / pieces;
      points.push_back(center + radius * Vec{PortableCos(a), PortableSin(a)});
    }
  }
  return points;
}

// A spline given by its fit points alone passes through them, curved
// between them as a Catmull-Rom curve by chord length, sampled to the
// tolerance.
std::vector<Vec> FitPoints(const std::vector<Vec>& fit, double tolerance) {
  if (fit.size() < 3) return fit;
  std::vector<Vec> points{fit[0]};
  for (size_t i = 0; i + 1 < fit.size(); ++i) {
    Vec p0 = fit[i], p1 = fit[i + 1];
    Vec before = i > 0 ? fit[i - 1] : p0 - (p1 - p0);
    Vec after = i + 2 < fit.size() ? fit[i + 2] : p1 + (p1 - p0);
    double d0 = std::max(Length(p0 - before), 1e-12), d1 = std::max(Length(p1 - p0), 1e-12);
    double d2 = std::max(Length(after - p1), 1e-12);
    // The tangents at both ends of the piece, for a parameter of 0 to 1.
    Vec m0 = d1 * (1 / (d0 + d1)) * ((d1 / d0) * (p0 - before) + (d0 / d1) * (p1 - p0));
    Vec m1 = d1 * (1 / (d1 + d2)) * ((d2 / d1) * (p1 - p0) + (d1 / d2) * (after - p1));
    auto at = [&](double t) {
      double t2 = t * t, t3 = t2 * t;
      return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 +
             (t3 - t2) * m1;
    };
    std::vector<Vec> piece = Sampled(at, 0.0, 1.0, kFirstPieces, tolerance);
    points.insert(points.end(), piece.begin() + 1, piece.end());
  }
  return points;
}

std::vector<Vec> SplinePoints(const Spline& given, double tolerance) {
  if (given.control.size() < 2) return FitPoints(given.fit, tolerance);
  // A degree of 1 to one less than the control points: a larger one (or
  // none) the points can't carry.
  Spline s = given;
  s.degree = std::min(std::max(1, s.degree), static_cast<int>(s.control.size()) - 1);
  std::vector<double> knots = KnotsOf(s);
  size_t p = static_cast<size_t>(s.degree);
  size_t n = s.control.size();
  double u0 = knots[p], u1 = knots[n];
  if (!(u1 > u0)) return s.control;
  auto at = [&](double u) { return SplineAt(s, knots, std::min(u, u1)); };
  int spans = 0;
  for (size_t i = p; i < n; ++i) spans += knots[i + 1] > knots[i] ? 1 : 0;
  return Sampled(at, u0, u1, kFirstPieces * std::max(1, spans), tolerance);
}

class Expander {
 public:
  Expander(const DrawingReader& reader, double tolerance)
      : reader_(reader), tolerance_(tolerance) {}

  std::vector<Shape> shapes;
  std::map<std::string, int> skipped;

  void Expand(const Block& block, const Transform& t, const Look& outer, int depth) {
    for (const auto& entry : block.skipped) skipped[entry.first] += entry.second;
    for (const Item& item : block.items) {
      Look look = Inherit(item.look, outer, depth);
      if (item.kind == Item::kInsert) {
        ExpandInsert(item, t, look, depth);
      } else {
        Place(item, t, look);
      }
    }
  }

 private:
  // An entity of a block takes the reference's layer where it stands on
  // layer 0, and its colour and linetype where it has them by block.
  static Look Inherit(const Look& own, const Look& outer, int depth) {
    if (depth == 0) return own;
    Look look = own;
    if (look.layer == "0") look.layer = outer.layer;
    if (look.color == kByBlock) look.color = outer.color;
    if (UpperText(look.linetype) == "BYBLOCK") look.linetype = outer.linetype;
    return look;
  }

  void ExpandInsert(const Item& insert, const Transform& t, const Look& look, int depth) {
    if (shapes.size() >= kMaxExpanded) {
      ++skipped["INSERT (beyond " + std::to_string(kMaxExpanded) + " entities)"];
      return;
    }
    auto found = reader_.blocks.find(insert.text);
    if (found == reader_.blocks.end() || depth >= kMaxNesting) {
      ++skipped[found == reader_.blocks.end() ? "INSERT (no such block)" : "INSERT (nested too deep)"];
      return;
    }
    const Block& block = found->second;
    Transform unbased = Transform::Scale(insert.sx, insert.sy).After(
        Transform::Move(-block.base.x, -block.base.y));
    for (int row = 0; row < insert.rows && shapes.size() < kMaxExpanded; ++row) {
      for (int col = 0; col < insert.cols && shapes.size() < kMaxExpanded; ++col) {
        Transform placed =
            Transform::Move(insert.at[0].x, insert.at[0].y)
                .After(Transform::Turn(insert.angle))
                .After(Transform::Move(col * insert.colSpacing, row * insert.rowSpacing))
                .After(unbased);
        Expand(block, t.After(placed), look, depth + 1);
      }
    }
  }

  Shape Start(uint8_t kind, const Look& look) const {
    Shape shape;
    shape.kind = kind;
    shape.layer = look.layer;
    shape.color = look.color;
    shape.linetype = look.linetype;
    return shape;
  }

  static Point ToPoint(Vec v) { return Point{float(v.x), float(v.y)}; }
  // No turn or scale: what the file gives goes in as it is, to the bit.
  static bool Plain(const Transform& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1; }

  // A curve through these points of the item's coordinates, mapped.
  void PutPoints(const std::vector<Vec>& points, bool closed, const Transform& t,
                 const Look& look) {
    Shape shape = Start(kKindPolyline, look);
    shape.closed = closed;
    shape.sampled = true;
    // A closed curve sampled all round ends where it began: that node is
    // the first again.
    size_t count = closed && points.size() > 2 ? points.size() - 1 : points.size();
    for (size_t i = 0; i < count; ++i) shape.nodes.push_back(ToPoint(t.Apply(points[i])));
    shapes.push_back(shape);
  }

  void Place(const Item& item, const Transform& t, const Look& look) {
    // Sampled in the item's own coordinates, so that the chords stay within
    // the tolerance once the map has stretched them.
    double scale = t.MaxScale();
    double tolerance = scale > 0 ? tolerance_ / scale : tolerance_;
    switch (item.kind) {
      case Item::kPoint:
      case Item::kLine: {
        Shape shape = Start(item.kind == Item::kPoint ? kKindPoint : kKindLine, look);
        for (const Vec& p : item.at) shape.nodes.push_back(ToPoint(t.Apply(p)));
        shapes.push_back(shape);
        return;
      }
      case Item::kCircle:
      case Item::kArc:
        PlaceArc(item, t, look, tolerance);
        return;
      case Item::kText: {
        Shape shape = Start(kKindText, look);
        shape.nodes.push_back(ToPoint(t.Apply(item.at[0])));
        shape.height = item.height;
        shape.angle = item.angle;
        if (!Plain(t)) {  // through a block reference: its height and direction mapped
          Transform turn = Transform::Turn(item.angle);
          shape.height = Length(t.ApplyLinear(turn.ApplyLinear(Vec{0, item.height})));
          shape.angle = DegreesOf(t.ApplyLinear(turn.ApplyLinear(Vec{1, 0})));
        }
        shape.text = item.text;
        shape.justification = item.justification;
        shapes.push_back(shape);
        return;
      }
      case Item::kPolyline: {
        bool bulges = false;
        for (const Vertex& v : item.vertices) bulges = bulges || std::fabs(v.bulge) > 1e-9;
        if (item.vertices.empty()) return;  // nothing to draw
        std::vector<Vec> points =
            bulges ? PolylinePoints(item, tolerance) : std::vector<Vec>();
        if (!bulges) {
          for (const Vertex& v : item.vertices) points.push_back(v.at);
        }
        Shape shape = Start(kKindPolyline, look);
        shape.closed = item.closed;
        shape.sampled = bulges;
        for (const Vec& p : points) shape.nodes.push_back(ToPoint(t.Apply(p)));
        shapes.push_back(shape);
        return;
      }
      case Item::kEllipse: {
        auto at = [&item](double u) { return EllipseAt(item, u); };
        int quarters = static_cast<int>(std::ceil(item.sweep / (kPi / 2) - 1e-9));
        bool whole = item.sweep >= 2 * kPi - 1e-9;
        PutPoints(Sampled(at, item.start, item.start + item.sweep,
                          kFirstPieces * std::max(1, quarters), tolerance),
                  whole, t, look);
        return;
      }
      case Item::kSpline: {
        std::vector<Vec> points = SplinePoints(item.spline, tolerance);
        if (points.size() >= 2) PutPoints(points, item.spline.closed, t, look);
        return;
      }
      case Item::kInsert:
        return;
    }
  }

  // Arcs and circles stay what they are where the map keeps circles round;
  // else they are sampled.
  void PlaceArc(const Item& item, const Transform& t, const Look& look, double tolerance) {
    bool circle = item.kind == Item::kCircle;
    double sweepDegrees = circle ? 360.0 : item.sweep;
    if (!t.Similar()) {
      double start = circle ? 0.0 : item.start * kRadiansPerDegree;
      double sweep = sweepDegrees * kRadiansPerDegree;
      Vec c = item.at[0];
      double r = item.radius;
      auto at = [c, r](double u) { return c + r * Vec{PortableCos(u), PortableSin(u)}; };
      int pieces = ArcPieces(r, sweep, tolerance);
      std::vector<Vec> points;
      for (int k = 0; k <= pieces; ++k) points.push_back(at(start + sweep * k / pieces));
      PutPoints(points, circle, t, look);
      return;
    }
    Shape shape = Start(circle ? kKindCircle : kKindArc, look);
    Vec center = t.Apply(item.at[0]);
    shape.nodes.push_back(ToPoint(center));
    shape.radius = item.radius * t.MaxScale();
    bool plain = Plain(t);
    if (plain) shape.radius = item.radius;
    if (!circle) {
      double turn = DegreesOf(t.ApplyLinear(Vec{1, 0}));
      if (plain) {
        shape.start = item.start;
      } else if (t.Det() > 0) {
        shape.start = std::fmod(item.start + turn + 720.0, 360.0);
      } else {  // mirrored: the arc runs the other way from its mapped end
        double end = item.start + item.sweep;
        Vec e = t.ApplyLinear(Vec{PortableCos(end * kRadiansPerDegree),
                                  PortableSin(end * kRadiansPerDegree)});
        shape.start = std::fmod(DegreesOf(e) + 720.0, 360.0);
      }
      shape.sweep = item.sweep;
    }
    shapes.push_back(shape);
  }

  const DrawingReader& reader_;
  double tolerance_;
};

// The extents of the file's entities, near enough to size the tolerance by:
// points and ends as they are, curves by their centres and radii, blocks
// through their references.
struct Extents {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void Add(Vec p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  double Span() const { return x0 > x1 ? 0 : std::max(x1 - x0, y1 - y0); }
};

void AddExtents(const DrawingReader& reader, const Block& block, const Transform& t, int depth,
                Extents* box) {
  for (const Item& item : block.items) {
    switch (item.kind) {
      case Item::kInsert: {
        auto found = reader.blocks.find(item.text);
        if (found == reader.blocks.end() || depth >= kMaxNesting) break;
        Transform placed = Transform::Move(item.at[0].x, item.at[0].y)
                               .After(Transform::Turn(item.angle))
                               .After(Transform::Scale(item.sx, item.sy))
                               .After(Transform::Move(-found->second.base.x,
                                                      -found->second.base.y));
        AddExtents(reader, found->second, t.After(placed), depth + 1, box);
        break;
      }
      case Item::kArc:
      case Item::kCircle: {
        for (Vec d : {Vec{-1, -1}, Vec{1, 1}, Vec{-1, 1}, Vec{1, -1}}) {
          box->Add(t.Apply(item.at[0] + item.radius * d));
        }
        break;
      }
      case Item::kEllipse: {
        double r = Length(item.at[1]);
        for (Vec d : {Vec{-1, -1}, Vec{1, 1}, Vec{-1, 1}, Vec{1, -1}}) {
          box->Add(t.Apply(item.at[0] + r * d));
        }
        break;
      }
      case Item::kPolyline:
        for (const Vertex& v : item.vertices) box->Add(t.Apply(v.at));
        break;
      case Item::kSpline:
        for (const Vec& p : item.spline.control) box->Add(t.Apply(p));
        for (const Vec& p : item.spline.fit) box->Add(t.Apply(p));
        break;
      default:
        for (const Vec& p : item.at) box->Add(t.Apply(p));
        break;
    }
  }
}

// ---- Into the drawing -----------------------------------------------------------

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

struct Resolved {
  uint8_t color;
  uint16_t style;
};

Resolved ResolveLook(const Shape& shape, const DrawingReader& reader) {
  auto layer = reader.layers.find(shape.layer);
  LayerLook layerLook = layer != reader.layers.end() ? layer->second : LayerLook();
  int color = shape.color == kByLayer ? layerLook.color : std::abs(shape.color);
  if (color > 255) color = kDefaultColor;
  std::string linetype = shape.linetype;
  if (UpperText(linetype) == "BYLAYER") linetype = layerLook.linetype;
  return Resolved{static_cast<uint8_t>(color), StyleOfLinetype(linetype)};
}

bool AllFinite(const Shape& shape) {
  for (double value : {shape.radius, shape.start, shape.sweep, shape.height, shape.angle}) {
    if (!std::isfinite(float(value))) return false;
  }
  for (const Point& node : shape.nodes) {
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
  }
  return true;
}

void AppendShape(const Shape& s) {
  const std::vector<Point>& n = s.nodes;
  switch (s.kind) {
    case kKindPoint:
      AddPoint(n[0].x, n[0].y);
      break;
    case kKindLine:
      AddLine(n[0].x, n[0].y, n[1].x, n[1].y);
      break;
    case kKindCircle:
      AddCircle(n[0].x, n[0].y, float(s.radius));
      break;
    case kKindArc:
      AddArc(n[0].x, n[0].y, float(s.radius), float(s.start), float(s.sweep));
      break;
    case kKindText: {
      EntityHeader* record = DrawingRecord(AddText(n[0].x, n[0].y, s.text));
      auto text = reinterpret_cast<TextEntity*>(record);
      text->textSetting3 = float(s.height);
      text->textSetting2 = float(s.angle);
      text->justification = s.justification;
      break;
    }
    default:  // a sampled curve longer than one polyline holds goes in pieces
      for (size_t first = 0; first < n.size(); first += kMaxPolylineNodes - 1) {
        size_t last = std::min(n.size(), first + kMaxPolylineNodes);
        bool whole = first == 0 && last == n.size();
        AddPolyline(whole && s.closed, std::vector<Point>(n.begin() + first, n.begin() + last));
        if (last == n.size()) break;
      }
      break;
  }
}

}  // namespace

namespace {

double chordTolerance = 0;  // 0: a part of the drawing's extent

}  // namespace

void SetChordTolerance(double tolerance) { chordTolerance = tolerance; }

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
  reader.Finish();
  if (!read) problem = kCannotRead + path;
  else if (!reader.sawSection) problem = path + kNoDrawing;
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }

  Extents box;
  AddExtents(reader, reader.model, Transform(), 0, &box);
  double tolerance = chordTolerance > 0 ? chordTolerance : kToleranceOfExtent * box.Span();
  if (!(tolerance > 0)) tolerance = kToleranceOfExtent;
  Expander expander(reader, tolerance);
  expander.Expand(reader.model, Transform(), Look(), 0);
  for (const Shape& shape : expander.shapes) {
    if (shape.kind == kKindPolyline && !shape.sampled && shape.nodes.size() > kMaxPolylineNodes) {
      if (error) *error = path + kTooManyNodes;
      return false;
    }
  }

  std::map<std::string, int16_t> numbers = NumberLayers(reader.layerOrder);
  for (const auto& entry : numbers) {
    auto look = reader.layers.find(entry.first);
    int color = look == reader.layers.end() ? kDefaultColor : look->second.color;
    NameLayer(entry.second, entry.first, static_cast<uint8_t>(color > 255 ? kDefaultColor : color));
    if (look != reader.layers.end() && look->second.frozen) SetLayerFrozen(entry.second, true);
  }
  DrawingSettings saved = CurrentSettings();
  for (const Shape& shape : expander.shapes) {
    if (!AllFinite(shape)) {
      ++expander.skipped[shape.kind == kKindText ? "TEXT (not finite)" : "entity not finite"];
      continue;
    }
    Resolved look = ResolveLook(shape, reader);
    SetCurrentColor(look.color);
    SetCurrentLayer(numbers[shape.layer]);
    SetCurrentStyle(look.style);
    AppendShape(shape);
  }
  CurrentSettings() = saved;
  for (const auto& entry : expander.skipped) {
    Say("skipped " + std::to_string(entry.second) + " " + entry.first);
  }
  return true;
}
