// Node reduction of an exploded polyline: nodes that lie within a tolerance
// of a chord spanning them are dropped, so that straight runs of a sampled
// curve shrink to single segments.
#pragma once

#include "records/entities.h"

// Thins out the polyline's nodes in place. From each anchor (node 0 first,
// then each node that ended the previous chord) the chord is stretched as
// far as every node between its ends lies within `tolerance` of the line
// through them, as the host's DistP2L measures it (a node exactly at the
// tolerance counts as within); the nodes in between are dropped with one
// memmove for the anchor. `nodeCount` and `spanCount` go down by the nodes
// removed; `length` is left to the caller. The first and the last node
// always stay, and no chord spans the closing segment of a closed polyline.
// A straight run of m nodes costs about m * m / 2 distance tests.
//
// The caller guarantees that the record holds `nodeCount` nodes: its
// `length` is at least PolylineLength(nodeCount).
void RemoveObsoleteNodes(PolylineEntity* polyline, float tolerance);
