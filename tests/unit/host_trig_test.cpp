// The exactly reduced sine and cosine against the C library's (glibc's,
// which are accurate to the last bit or so): the same to a few bits, also
// where the result is nearly 0, at whole quarter turns, whose remainder the
// reduction must keep to its last bits.
#include <gtest/gtest.h>

#include <cmath>

#include "host/base/numbers.h"
#include "host/base/trig.h"

namespace {

// Within a few units of the last place of the library's result.
void ExpectClose(double got, double want, double x, const char* what) {
  EXPECT_LE(std::fabs(got - want), 4e-16 * std::fabs(want) + 1e-300)
      << what << "(" << x << "): " << got << " against " << want;
}

TEST(HostTrig, SineAndCosineAsTheLibraryGivesThem) {
  double angles[] = {0.1, -0.7, 1, 2.5, 100, -12345.678, 1e6};
  for (double x : angles) {
    double s, c;
    ExactlyReducedSinCos(x, &s, &c);
    ExpectClose(s, std::sin(x), x, "sin");
    ExpectClose(c, std::cos(x), x, "cos");
  }
  // Whole quarter turns, as degrees become them: a remainder of about
  // 1e-16 that the last bits of pi/2 make.
  for (int quarter = 1; quarter <= 40; ++quarter) {
    SCOPED_TRACE(quarter);
    for (double x : {quarter * kPi / 2, quarter * 90 * kRadiansPerDegree}) {
      double s, c;
      ExactlyReducedSinCos(x, &s, &c);
      ExpectClose(s, std::sin(x), x, "sin");
      ExpectClose(c, std::cos(x), x, "cos");
    }
  }
}

}  // namespace
