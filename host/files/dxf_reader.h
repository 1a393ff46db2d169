// What dxflib reads of a DXF file, as the file gives it: the entities of
// model space and of each block in their own coordinates, and the layers.
// Nothing is resolved here (a colour or linetype by layer or by block stays
// so); the entities of paper space are left out.
#pragma once

#include <dxflib/dl_creationadapter.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/files/dxf_curves.h"
#include "host/files/dxf_plane.h"
#include "records/entities.h"

constexpr int kByBlock = 0;
constexpr int kByLayer = 256;
constexpr int kDefaultColor = 7;
// Lineweights (group 370): hundredths of a millimetre, or one of these.
constexpr int kLineweightByLayer = -1;
constexpr int kLineweightByBlock = -2;
constexpr int kLineweightDefault = -3;

// The layer, colour and linetype an entity of the file names: a colour of
// kByLayer or kByBlock, a linetype "BYLAYER" or "BYBLOCK" as it stands.
struct NamedAttributes {
  std::string layer;
  int color = kByLayer;
  std::string linetype = "BYLAYER";
  int lineweight = kLineweightByLayer;
};

// One entity of a block or of model space, in its own coordinates.
struct Item {
  enum Kind { kPoint, kLine, kArc, kCircle, kText, kPolyline, kEllipse, kSpline, kInsert };
  Kind kind = kPoint;
  NamedAttributes named;
  std::vector<Vec> at;  // the kind's points: ends, centre, position, ...
  double radius = 0, start = 0, sweep = 0;  // arcs; ellipses: ratio, params
  std::string text;                          // texts; inserts: the block
  double height = 0, angle = 0;
  uint16_t justification = kJustifyBaseline;
  std::vector<Vertex> vertices;
  bool closed = false;
  bool mirrored = false;  // a polyline seen from below (Mirrored), for its vertices
  Spline spline;
  // Inserts.
  double sx = 1, sy = 1;
  int cols = 1, rows = 1;
  double colSpacing = 0, rowSpacing = 0;
};

struct Block {
  Vec base;
  std::vector<Item> items;
  std::map<std::string, int> skipped;  // the kinds left out, and how many
};

// What a layer of the file gives the entities that take theirs by layer.
struct LayerLook {
  int color = kDefaultColor;
  std::string linetype = "CONTINUOUS";
  bool frozen = false;
  int lineweight = kLineweightDefault;
};

// What the header says of the drawing's texts and units.
struct DrawingHeaderVariables {
  std::string version;   // $ACADVER: AC1009 (R12) ... AC1032 (R2018)
  std::string codePage;  // $DWGCODEPAGE, empty where none
  int insUnits = -1;     // $INSUNITS, -1 where none
  int measurement = -1;  // $MEASUREMENT: 0 imperial, 1 metric, -1 none
  // Texts of R2007 and newer are UTF-8; older ones are in the code page.
  bool Utf8() const { return version >= "AC1021"; }
};

class DrawingReader : public DL_CreationAdapter {
 public:
  Block model;
  std::map<std::string, Block> blocks;
  std::map<std::string, LayerLook> layers;
  std::vector<std::string> layerOrder;  // first mention first
  DrawingHeaderVariables header;

  // A text of the file (TEXT, ATTRIB, a line of MTEXT, a layer's name) as
  // the drawing keeps it (host/base/codepage.h): decoded by the header's
  // code page or as UTF-8, its escapes and special codes read.
  std::string DrawingText(const std::string& raw, bool specialCodes = true) const;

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
  // A dimension is drawn by its block, as a reference to it would be.
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { AddDimension(); }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { AddDimension(); }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { AddDimension(); }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override {
    AddDimension();
  }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override {
    AddDimension();
  }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override {
    AddDimension();
  }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override {
    AddDimension();
  }
  // A leader is drawn as the line through its vertices.
  void addLeader(const DL_LeaderData& d) override;
  void addLeaderVertex(const DL_LeaderVertexData& d) override;

  // The entity in the making (a polyline or a spline) goes in.
  void Finish();

 private:
  // Where the entities read now go: a block's list, model space, or none
  // (paper space).
  Block* Target();
  // The kinds left out of the block or model space being read.
  std::map<std::string, int>& Skipped() { return (inBlock ? blocks[blockName] : model).skipped; }
  Item Start(Item::Kind kind);
  void Put(const Item& item);
  void Mention(const std::string& layer);
  void AddDimension();
  // The entity dxflib hands over lies in a plane seen from below: its
  // extrusion is -Z, as a mirror in a CAD program leaves arcs, circles,
  // texts, polylines and block references. Its own coordinates then have
  // their x axis along -X: x is mirrored, and an angle a is 180 - a.
  bool Mirrored();
  void NoteGroup(unsigned int code, const std::string& value);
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
  // Groups dxflib passes over: the header variable being read, and of the
  // entity being read and the one just ended (which dxflib hands over once
  // the next one begins), the lineweight and a dimension's block.
  std::string variable;
  int lineweight = kLineweightByLayer, endedLineweight = kLineweightByLayer;
  std::string dimensionBlock, endedDimensionBlock;
};
