// Sine, cosine and arc tangent in plain double arithmetic: the same bits on
// every platform, so that the Linux host and the Windows runner turn a
// drawing's curves into the same points. The C libraries of the two differ
// in the last bit here and there.
#pragma once

// The sine and cosine of `radians`.
void PortableSinCos(double radians, double* sine, double* cosine);
double PortableSin(double radians);
double PortableCos(double radians);
// The direction of (x, y) in radians, (-pi, pi], as atan2(y, x).
double PortableAtan2(double y, double x);
double PortableAtan(double t);
