// Taking a drawing record apart by its kind. The record's readable bytes
// (its length, capped at its allocation) are checked once, here: a visitor
// is only handed a kind whose geometry those bytes hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "records/entities.h"

// The nodes of a polyline that its readable bytes hold (at most nodeCount).
inline uint32_t NodesHeld(const PolylineEntity* polyline, uint32_t readable) {
  if (readable < kPolylineHeadLength) return 0;
  uint32_t room = (readable - kPolylineHeadLength) / sizeof(Point);
  return polyline->nodeCount < room ? polyline->nodeCount : room;
}

// How many characters a text has, up to its NUL or the end of its
// readable bytes.
inline size_t TextLength(const TextEntity* text, uint32_t readable) {
  if (readable <= kTextHeadLength) return 0;
  size_t room = readable - kTextHeadLength;
  const void* nul = std::memchr(text->text, '\0', room);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text->text) : room;
}

// A text's characters, up to its NUL or the end of its readable bytes.
inline std::string TextOf(const TextEntity* text, uint32_t readable) {
  return std::string(text->text, TextLength(text, readable));
}

// A text record whose readable bytes hold its head.
struct TextView {
  const TextEntity& entity;
  uint32_t readable;

  std::string Text() const { return TextOf(&entity, readable); }
};

// A polyline record whose readable bytes hold its head, and the nodes they
// hold.
struct PolylineView {
  const PolylineEntity& entity;
  uint32_t held;

  bool Closed() const { return (entity.closedFlag & kPolylineClosed) != 0; }
  const Point& Node(uint32_t i) const { return entity.nodes[i]; }
};

// A record of a kind without geometry, or too short for its kind's.
struct OtherRecord {
  const EntityHeader& head;
  uint32_t readable;
};

// Calls `visit` with the record as its kind: a const PointEntity&,
// LineEntity&, ArcEntity&, CircleEntity&, TextView or PolylineView when the
// first `readable` bytes hold the kind's geometry, else an OtherRecord.
// Every overload returns the same type.
template <typename Visitor>
decltype(auto) VisitRecord(const EntityHeader* record, uint32_t readable, Visitor&& visit) {
  switch (record->kind) {
    case kKindPoint:
      if (readable < sizeof(PointEntity)) break;
      return visit(*reinterpret_cast<const PointEntity*>(record));
    case kKindLine:
      if (readable < sizeof(LineEntity)) break;
      return visit(*reinterpret_cast<const LineEntity*>(record));
    case kKindArc:
      if (readable < sizeof(ArcEntity)) break;
      return visit(*reinterpret_cast<const ArcEntity*>(record));
    case kKindCircle:
      if (readable < sizeof(CircleEntity)) break;
      return visit(*reinterpret_cast<const CircleEntity*>(record));
    case kKindText:
      if (readable < kTextHeadLength) break;
      return visit(TextView{*reinterpret_cast<const TextEntity*>(record), readable});
    case kKindPolyline: {
      if (readable < kPolylineHeadLength) break;
      auto polyline = reinterpret_cast<const PolylineEntity*>(record);
      return visit(PolylineView{*polyline, NodesHeld(polyline, readable)});
    }
    default:
      break;
  }
  return visit(OtherRecord{*record, readable});
}

// Lambdas as one visitor, an overload each.
template <typename... Lambdas>
struct Overloaded : Lambdas... {
  using Lambdas::operator()...;
};
template <typename... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

// Whether the record's readable bytes hold the geometry of its kind.
inline bool HoldsGeometry(const EntityHeader* record, uint32_t readable) {
  return VisitRecord(record, readable, Overloaded{[](const OtherRecord&) { return false; },
                                                  [](const auto&) { return true; }});
}
