// Sine, cosine and arc tangent in plain double arithmetic: the same bits on
// every platform, so that the Linux host and the Windows runner turn a
// drawing's curves into the same points. The C libraries of the two differ
// in the last bit here and there.
#pragma once

// The sine and cosine of `radians`. Its reduction by whole quarter turns
// strays by 2.0e-21 a quarter turn, which shows only in a result of nearly
// 0: the sine of a half turn comes out 1.2246872e-16 for 1.2246468e-16.
// The DXF drawings opened keep the points it gives them.
void PortableSinCos(double radians, double* sine, double* cosine);
// The same, reduced to the last bits of pi/2: within a bit or two of the C
// library's (glibc's) also where a result is nearly 0, so that a coordinate
// that cancels to nearly 0 keeps its digits. The pictures' arcs and turns.
void ExactlyReducedSinCos(double radians, double* sine, double* cosine);
double PortableSin(double radians);
double PortableCos(double radians);
// The direction of (x, y) in radians, (-pi, pi], as atan2(y, x).
double PortableAtan2(double y, double x);
double PortableAtan(double t);
