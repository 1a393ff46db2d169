// Arcs as today's controllers define them, in the plane the program
// chose: the centre from I, J, K or from a radius, the sweep, and for the
// planes of G18 and G19 the points where the arc's projection on XY turns
// back. A plane is held as its two axes u and v, turning counter-clockwise
// from u to v seen from the third: X Y for G17, Z X for G18, Y Z for G19.
#pragma once

#include <vector>

struct PlanePoint {
  double u = 0, v = 0;
};

struct PlaneArc {
  PlanePoint start, end, centre;
  bool clockwise = false;
  int turns = 1;  // P: the arc goes round P - 1 more times
};

// The centre of an arc of radius `radius` from start to end: on the
// arc's left for a counter-clockwise arc of a positive radius (at most
// half a circle), on the other side for a negative one (more than half).
// False when the radius is shorter than half the chord by more than
// `tolerance` (within it the arc is the half circle on the chord, as the
// controllers cut it), or start and end are one point.
bool CentreOfRadius(PlanePoint start, PlanePoint end, double radius, bool clockwise,
                    double tolerance, PlanePoint* centre);

// The arc's sweep in radians: positive counter-clockwise, a full turn
// when it ends where it starts, with its further turns.
double SweepOf(const PlaneArc& arc);

// The angles (from the centre, in the arc's direction of travel) strictly
// inside the arc at which its coordinate u (`alongU`) or v turns back.
std::vector<double> TurningAngles(const PlaneArc& arc, bool alongU);

// The arc's point at `angle`.
PlanePoint PointAt(const PlaneArc& arc, double angle);

// The angle of the start, from the centre.
double StartAngle(const PlaneArc& arc);
