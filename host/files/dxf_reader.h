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

// The layer, colour and linetype an entity of the file names: a colour of
// kByLayer or kByBlock, a linetype "BYLAYER" or "BYBLOCK" as it stands.
struct NamedAttributes {
  std::string layer;
  int color = kByLayer;
  std::string linetype = "BYLAYER";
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
};

class DrawingReader : public DL_CreationAdapter {
 public:
  Block model;
  std::map<std::string, Block> blocks;
  std::map<std::string, LayerLook> layers;
  std::vector<std::string> layerOrder;  // first mention first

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
  // The kinds left out of the block or model space being read.
  std::map<std::string, int>& Skipped() { return (inBlock ? blocks[blockName] : model).skipped; }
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
