// The closest-point snap of NCPOINT's first point: every end point, node
// and centre of the objects on thawed layers is a candidate, and the
// nearest wins; among equally near ones, the first offered.
#include "label/ncpoint.h"

#include <cmath>

#include "shell/host.h"

float bestDistance = 0.0f;
Point bestPoint = {0.0f, 0.0f};
uint8_t noCandidateYet = 1;

namespace {

void OfferPolylineNodes(const PolylineEntity* polyline, const Point* q) {
  if (!RecordHolds(&polyline->head, kPolylineHeadLength)) return;
  // Only the nodes that the record's length holds.
  uint32_t held = (polyline->head.length - kPolylineHeadLength) / sizeof(Point);
  uint32_t count = polyline->nodeCount < held ? polyline->nodeCount : held;
  for (uint32_t i = 0; i < count; ++i) ConsiderCandidate(&polyline->nodes[i], q);
}

// The arc's start point, its end point, then its centre.
void OfferArcPoints(const ArcEntity* arc, const Point* q) {
  Point start;
  Point end;
  float endAngle = arc->startAngle + arc->sweep;
  PConv(arc->center.x, arc->center.y, arc->radius, arc->startAngle, &start);
  PConv(arc->center.x, arc->center.y, arc->radius, endAngle, &end);
  ConsiderCandidate(&start, q);
  ConsiderCandidate(&end, q);
  ConsiderCandidate(&arc->center, q);
}

void OfferCandidates(const EntityHeader* entity, const Point* q) {
  switch (entity->kind) {
    case kKindPoint: {
      auto point = reinterpret_cast<const PointEntity*>(entity);
      if (RecordHolds(entity, sizeof(PointEntity))) ConsiderCandidate(&point->position, q);
      break;
    }
    case kKindLine: {
      auto line = reinterpret_cast<const LineEntity*>(entity);
      if (!RecordHolds(entity, sizeof(LineEntity))) break;
      ConsiderCandidate(&line->start, q);
      ConsiderCandidate(&line->end, q);
      break;
    }
    case kKindPolyline:
      OfferPolylineNodes(reinterpret_cast<const PolylineEntity*>(entity), q);
      break;
    case kKindCircle: {
      auto circle = reinterpret_cast<const CircleEntity*>(entity);
      if (RecordHolds(entity, sizeof(CircleEntity))) ConsiderCandidate(&circle->center, q);
      break;
    }
    case kKindArc:
      if (RecordHolds(entity, sizeof(ArcEntity))) {
        OfferArcPoints(reinterpret_cast<const ArcEntity*>(entity), q);
      }
      break;
    default:  // texts and kinds without characteristic points
      break;
  }
}

}  // namespace

// With no candidate at all (an empty drawing, only texts, only frozen
// layers) the point stays as the user gave it.
void SnapToClosestPoint(Point* q) {
  noCandidateYet = 1;
  DLScan(0, VisitSnapCandidates, kScanDrawing, q, 0);
  if (noCandidateYet == 0) *q = bestPoint;
}

int32_t XPCALL VisitSnapCandidates(int32_t /*unused*/, EntityHeader* entity,
                                   void* userData) {
  if (AskLayerFrozen(entity->layer) != 0) return 0;
  OfferCandidates(entity, static_cast<const Point*>(userData));
  return 0;
}

// Only a strictly nearer candidate replaces the best one, so the first of
// equally near candidates stays. A candidate that is no finite point (a
// damaged object's NaN or infinite coordinate), or whose distance is no
// number, is passed over: taken first, nothing could ever replace it, and
// the label would name it instead of the point nearest the user's.
void ConsiderCandidate(const Point* c, const Point* q) {
  if (!std::isfinite(c->x) || !std::isfinite(c->y)) return;
  float distance = Dist2P(c->x, c->y, q->x, q->y);
  if (std::isnan(distance)) return;
  if (noCandidateYet != 0 || distance < bestDistance) {
    bestDistance = distance;
    bestPoint = *c;
    noCandidateYet = 0;
  }
}
