// Entity records of the host's drawing database.
//
// Every record is packed, little-endian, with 32-bit pointers, exactly as the
// host stores it. A record starts with the 28-byte EntityHeader; the geometry
// of its kind follows from offset 28.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

static_assert(sizeof(void*) == 4, "the host's records carry 32-bit pointers");

// Entity kinds the module builds or reads.
enum : uint8_t {
  kKindPoint = 1,
  kKindLine = 2,
  kKindPolyline = 3,
  kKindText = 5,
  kKindCircle = 6,
  kKindArc = 7,
};

enum : uint16_t {
  kLineStyleSolid = 0,
  kLineStyleDashed = 6,  // rapid moves of an imported program
};

#pragma pack(push, 1)

// A point of the drawing, in drawing units.
struct Point {
  float x;
  float y;
};
static_assert(sizeof(Point) == 8, "a point is two f32");

// The line through two points, as the host's geometry services take it.
struct Line2 {
  Point from;
  Point to;
};
static_assert(sizeof(Line2) == 16, "a line is four f32");

// A circle as IntCC2 takes it: centre x, centre y, radius.
struct Circle2 {
  Point center;
  float radius;
};
static_assert(sizeof(Circle2) == 12, "a circle is three f32");

// EntityHeader, 28 bytes:
//   OFF SIZE FIELD       MEANING
//    0   4   length      whole record in bytes, header included
//    4   1   kind        1 point, 2 line, 3 polyline, 5 text, 6 circle, 7 arc
//    5   1   attrByte    1 on the NCPOINT leader, else as GetCStuff set it
//    6   1   -           host attribute, never touched
//    7   1   color       colour number
//    8   4   -           host attributes, never touched
//   12   2   layer       layer number (signed)
//   14   2   lineStyle   0 solid, 6 dashed (rapid moves)
//   16   2   -           host attribute, never touched
//   18   2   attrWord    1 on the import's dots, else as GetCStuff set it
//   20   8   -           host attributes, never touched
struct EntityHeader {
  uint32_t length;
  uint8_t kind;
  uint8_t attrByte;
  uint8_t hostByte6;
  uint8_t color;
  uint8_t hostBytes8[4];
  int16_t layer;
  uint16_t lineStyle;
  uint16_t hostWord16;
  uint16_t attrWord;
  uint8_t hostBytes20[8];
};
static_assert(sizeof(EntityHeader) == 28, "EntityHeader is 28 bytes");
static_assert(offsetof(EntityHeader, color) == 7, "color at 7");
static_assert(offsetof(EntityHeader, layer) == 12, "layer at 12");
static_assert(offsetof(EntityHeader, attrWord) == 18, "attrWord at 18");

// PointEntity (kind 1), 36 bytes: 28 position.
struct PointEntity {
  EntityHeader head;
  Point position;
};
static_assert(sizeof(PointEntity) == 36, "PointEntity is 36 bytes");

// LineEntity (kind 2), 44 bytes: 28 start, 36 end.
struct LineEntity {
  EntityHeader head;
  Point start;
  Point end;
};
static_assert(sizeof(LineEntity) == 44, "LineEntity is 44 bytes");

// PolylineEntity (kind 3), 42 + 8 x nodeCount bytes at least:
//   OFF SIZE FIELD        MEANING
//   28   1   polyOption1  written 0
//   29   1   polyOption2  written 0
//   30   4   polyValue    f32, written 0.0
//   34   4   spanCount    f32, number of segments
//   38   2   nodeCount    number of nodes
//   40   1   closedFlag   0x80 closed, 0 open
//   41   1   polyOption3  never written by the module
//   42  8n   nodes        the nodes, x then y
struct PolylineEntity {
  EntityHeader head;
  uint8_t polyOption1;
  uint8_t polyOption2;
  float polyValue;
  float spanCount;
  uint16_t nodeCount;
  uint8_t closedFlag;
  uint8_t polyOption3;
  Point nodes[];
};
static_assert(sizeof(PolylineEntity) == 42, "the polyline head is 42 bytes");
static_assert(offsetof(PolylineEntity, polyValue) == 30, "polyValue at 30");
static_assert(offsetof(PolylineEntity, spanCount) == 34, "spanCount at 34");
static_assert(offsetof(PolylineEntity, nodeCount) == 38, "nodeCount at 38");
static_assert(offsetof(PolylineEntity, closedFlag) == 40, "closedFlag at 40");

enum : uint8_t { kPolylineClosed = 0x80 };
constexpr uint32_t kPolylineHeadLength = sizeof(PolylineEntity);
// The most nodes a polyline record can count.
constexpr uint32_t kMaxPolylineNodes =
    std::numeric_limits<decltype(PolylineEntity::nodeCount)>::max();

// The length of the record of a polyline of n nodes.
constexpr uint32_t PolylineLength(uint32_t nodeCount) {
  return kPolylineHeadLength + sizeof(Point) * nodeCount;
}

// TextEntity (kind 5), 62 + number of characters:
//   OFF SIZE FIELD          MEANING
//   28   2   textSetting1   u16
//   30   8   position       insertion point
//   38   4   textSetting2   f32
//   42   4   textSetting3   f32
//   46   4   textSetting4   f32
//   50   4   textSetting5   f32, always 150.0
//   54   2   textSetting6   u16
//   56   2   textSetting7   u16, always 0
//   58   2   justification  justification code
//   60   n+1 text           NUL-terminated; length counts one byte more
// The module's one text buffer has room for 1024 text bytes with the NUL;
// a record read from the drawing holds only its own `length` bytes.
constexpr uint32_t kTextCapacity = 1024;

struct TextEntity {
  EntityHeader head;
  uint16_t textSetting1;
  Point position;
  float textSetting2;
  float textSetting3;
  float textSetting4;
  float textSetting5;
  uint16_t textSetting6;
  uint16_t textSetting7;
  uint16_t justification;
  char text[kTextCapacity];
  uint8_t spare[4];
};
static_assert(sizeof(TextEntity) == 1088, "the text buffer is 1088 bytes");
static_assert(offsetof(TextEntity, position) == 30, "position at 30");
static_assert(offsetof(TextEntity, textSetting2) == 38, "textSetting2 at 38");
static_assert(offsetof(TextEntity, textSetting5) == 50, "textSetting5 at 50");
static_assert(offsetof(TextEntity, justification) == 58, "justification at 58");
static_assert(offsetof(TextEntity, text) == 60, "text at 60");

constexpr uint32_t kTextHeadLength = offsetof(TextEntity, text);
// The one value textSetting5 takes.
constexpr float kTextSetting5 = 150.0f;
// Justification codes: on the baseline from the position; middle height,
// the text to the right of the position; middle height, to its left.
enum : uint16_t {
  kJustifyBaseline = 0,
  kJustifyRightOfPoint = 9,
  kJustifyLeftOfPoint = 10,
};

// The length of a text record holding `chars` characters: the head, the
// characters, the NUL and the one byte more that the length counts.
constexpr uint32_t TextLength(uint32_t chars) { return kTextHeadLength + chars + 2; }

// CircleEntity (kind 6), 40 bytes: 28 center, 36 radius.
struct CircleEntity {
  EntityHeader head;
  Point center;
  float radius;
};
static_assert(sizeof(CircleEntity) == 40, "CircleEntity is 40 bytes");

// ArcEntity (kind 7), 48 bytes: 28 center, 36 radius, 40 startAngle,
// 44 sweep. The arc runs counter-clockwise from startAngle through sweep,
// both in the host's angle unit.
struct ArcEntity {
  EntityHeader head;
  Point center;
  float radius;
  float startAngle;
  float sweep;
};
static_assert(sizeof(ArcEntity) == 48, "ArcEntity is 48 bytes");

#pragma pack(pop)
