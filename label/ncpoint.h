// The NCPOINT command: a picked point labelled with its coordinates (and
// the texts standing there), placed at the end of a leader of up to nine
// nodes. The state below is shared by the command (ncpoint.cpp), the
// closest-point snap (snap.cpp) and the label merge (prefix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/entities.h"
#include "records/requests.h"
#include "shell/callconv.h"

constexpr uint16_t kLeaderMaxNodes = 9;
constexpr uint32_t kLeaderBufferSize = 128;

#pragma pack(push, 1)

// The leader buffer, 128 bytes: a PolylineEntity head and room for nine
// nodes (at most 114 bytes in use), laid out as the drawing stores it:
//   OFF SIZE FIELD        VALUE
//    0  28   head         GetCStuff's attributes; kind 3, attrByte 1
//   28   1   polyOption1  0
//   29   1   polyOption2  0
//   30   4   polyValue    0.0
//   34   4   spanCount    nodeCount - 1
//   38   2   nodeCount    0 to 9
//   40   1   closedFlag   0 (open)
//   41   1   polyOption3  never written
//   42  72   nodes        nodes[nodeCount - 1] is the newest point
//  114  14   spare        never part of the record
struct LeaderRecord {
  EntityHeader head;
  uint8_t polyOption1;
  uint8_t polyOption2;
  float polyValue;
  float spanCount;
  uint16_t nodeCount;
  uint8_t closedFlag;
  uint8_t polyOption3;
  Point nodes[kLeaderMaxNodes];
  uint8_t spare[kLeaderBufferSize - PolylineLength(kLeaderMaxNodes)];
};
static_assert(sizeof(LeaderRecord) == kLeaderBufferSize, "the leader buffer is 128 bytes");
static_assert(sizeof(LeaderRecord::spare) == 14, "14 spare bytes");
static_assert(offsetof(LeaderRecord, spanCount) ==
                  offsetof(PolylineEntity, spanCount), "spanCount at 34");
static_assert(offsetof(LeaderRecord, nodeCount) ==
                  offsetof(PolylineEntity, nodeCount), "nodeCount at 38");
static_assert(offsetof(LeaderRecord, closedFlag) ==
                  offsetof(PolylineEntity, closedFlag), "closedFlag at 40");
static_assert(offsetof(LeaderRecord, nodes) == kPolylineHeadLength,
              "nodes at 42");
static_assert(PolylineLength(kLeaderMaxNodes) == 114, "nine nodes: 114");

#pragma pack(pop)

// ---- Command state (ncpoint.cpp) --------------------------------------------

// Where the host writes the point given at either request; between calls
// the last point given, which is also the leader's last node.
extern Point pointAnswer;
extern LeaderRecord leaderRecord;
// The label's coordinates, formatted by labelFormat ("!01, !02").
extern float labelX;
extern float labelY;
extern FormatSpec labelFormat;
extern DataRequest firstPointRequest;
extern DataRequest nextPointRequest;
// The cursor position of the last drag call, and the Shift state sampled
// when the cursor arrived there. Both outlive the command.
extern Point lastCursor;
extern int32_t latchedShift;

int32_t XPCALL NcPointEntered(int32_t endFlag, int32_t unused1,
                              int32_t unused2);
int32_t XPCALL NcPointDrag(float x, float y, int32_t unused1, int32_t unused2);

// ---- Closest-point snap (snap.cpp) ------------------------------------------

extern float bestDistance;
extern Point bestPoint;
// 1 from the start of a search until its first candidate.
extern uint8_t noCandidateYet;

// Moves *q to the nearest end point, node or centre of the objects on
// thawed layers; leaves it where it is when there is none.
void SnapToClosestPoint(Point* q);
// Offers the characteristic points of one object; userData is the point
// being snapped. Returns 0.
int32_t XPCALL VisitSnapCandidates(int32_t unused, EntityHeader* entity,
                                   void* userData);
// Takes c as the best point when it is nearer to q than every earlier one.
void ConsiderCandidate(const Point* c, const Point* q);

// ---- Label merge (prefix.cpp) ------------------------------------------------

// Puts the text of a text object standing at the labelled point (userData)
// in front of the label. Returns 0.
int32_t XPCALL PrefixTextsAtPoint(int32_t unused, EntityHeader* entity,
                                  void* userData);

// ---- Reading records of the drawing ------------------------------------------

// True when the record's own length covers `size` bytes: fields beyond a
// record's length are not its own and are never read.
inline bool RecordHolds(const EntityHeader* entity, uint32_t size) {
  return entity->length >= size;
}
