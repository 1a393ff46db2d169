#include "host/base/trig.h"

#include <cmath>
#include <initializer_list>

namespace {

// pi/2 in three parts for the reduction of an angle by whole quarter turns
// (Cody and Waite): the first two of 33 bits each, so that a whole number
// of them is exact, the third what pi/2 holds beyond them.
constexpr double kHalfPi1 = 1.5707963267341256e+00;
constexpr double kHalfPi2 = 6.0771005063039659766e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
// What PortableSinCos takes for its second part: all of pi/2 beyond the
// first, which with the third takes 2.0e-21 a quarter turn too much.
constexpr double kHalfPi2Long = 6.0771005065061922e-11;
constexpr double kTwoOverPi = 0.63661977236758134308;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
// Beyond this the reduction loses the angle; the library's answer stands.
constexpr double kReducible = 1e9;

// sin and cos of r, |r| <= pi/4, by their series to the 17th and 18th
// powers, nested: the next terms are below 1e-17.
void SeriesSinCos(double r, double* s, double* c) {
  double r2 = r * r;
  double sum = 1;
  for (double k : {16.0 * 17, 14.0 * 15, 12.0 * 13, 10.0 * 11, 8.0 * 9, 6.0 * 7, 4.0 * 5, 2.0 * 3}) {
    sum = 1 - r2 * sum / k;
  }
  *s = r * sum;
  double cs = 1;
  for (double k : {17.0 * 18, 15.0 * 16, 13.0 * 14, 11.0 * 12, 9.0 * 10, 7.0 * 8, 5.0 * 6, 3.0 * 4,
                   1.0 * 2}) {
    cs = 1 - r2 * cs / k;
  }
  *c = cs;
}

// The sine and cosine of x, reduced by whole quarter turns through pi/2's
// parts kHalfPi1, halfPi2 and kHalfPi3.
void SinCos(double x, double halfPi2, double* sine, double* cosine) {
  if (!std::isfinite(x) || std::fabs(x) > kReducible) {
    *sine = std::sin(x);
    *cosine = std::cos(x);
    return;
  }
  double k = std::nearbyint(x * kTwoOverPi);
  double r = ((x - k * kHalfPi1) - k * halfPi2) - k * kHalfPi3;
  double s, c;
  SeriesSinCos(r, &s, &c);
  switch (static_cast<long long>(k) & 3) {
    case 0:
      *sine = s, *cosine = c;
      break;
    case 1:
      *sine = c, *cosine = -s;
      break;
    case 2:
      *sine = -s, *cosine = -c;
      break;
    default:
      *sine = -c, *cosine = s;
      break;
  }
}

}  // namespace

void PortableSinCos(double x, double* sine, double* cosine) {
  SinCos(x, kHalfPi2Long, sine, cosine);
}

void ExactlyReducedSinCos(double x, double* sine, double* cosine) {
  SinCos(x, kHalfPi2, sine, cosine);
}

double PortableSin(double x) {
  double s, c;
  PortableSinCos(x, &s, &c);
  return s;
}

double PortableCos(double x) {
  double s, c;
  PortableSinCos(x, &s, &c);
  return c;
}

// atan(t) for t >= 0: halved until below 1/8 (atan t = 2 atan(t / (1 +
// sqrt(1 + t^2)))), then by its series.
double PortableAtan(double t) {
  if (std::isnan(t)) return t;
  if (t < 0) return -PortableAtan(-t);
  if (std::isinf(t)) return kHalfPi;
  bool inverted = t > 1;
  if (inverted) t = 1 / t;
  int doublings = 0;
  while (t > 0.125) {
    t = t / (1 + std::sqrt(1 + t * t));
    ++doublings;
  }
  double t2 = t * t, sum = 0;
  for (int n = 21; n >= 1; n -= 2) sum = 1.0 / n - t2 * sum;
  double a = t * sum * (1 << doublings);
  return inverted ? kHalfPi - a : a;
}

double PortableAtan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y) || std::isinf(x) || std::isinf(y) || x == 0 || y == 0) {
    return std::atan2(y, x);  // the exact cases, alike everywhere
  }
  double a = PortableAtan(std::fabs(y) / std::fabs(x));
  if (x < 0) a = kPi - a;
  return y < 0 ? -a : a;
}
