// The centre of an arc by radius, against a plain model: for G3 it lies to
// the left of the chord from the current point to the target, for G2 to the
// right, whatever order the host returns the two intersections in and
// wherever the chord points.
#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "import/engine.h"
#include "shell/host.h"

namespace {

typedef int (*CentreChooser)(Point, Point, const Point[2], bool);

// > 0 when `p` lies left of the line from `a` to `b`.
double Side(Point a, Point b, Point p) {
  return (double(b.x) - a.x) * (double(p.y) - a.y) -
         (double(b.y) - a.y) * (double(p.x) - a.x);
}

// A chooser that ignores the seam of the angle range: it takes the centre
// whose direction from the current point is the larger angle for G3.
int LargerAngleChooser(Point current, Point, const Point found[2], bool ccw) {
  float a1 = Angle(current.x, current.y, found[0].x, found[0].y);
  float a2 = Angle(current.x, current.y, found[1].x, found[1].y);
  return (a2 > a1) == ccw ? 1 : 0;
}

// Random chords in every direction; returns how many choices the model
// disagrees with.
int CountWrongChoices(CentreChooser choose, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  std::uniform_real_distribution<float> slack(1.05f, 4.0f);
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    Point current = {coordinate(random), coordinate(random)};
    Point target = {coordinate(random), coordinate(random)};
    float chord = Dist2P(current.x, current.y, target.x, target.y);
    if (chord < 1.0f) continue;
    float radius = chord / 2.0f * slack(random);
    Circle2 c1 = {current, radius};
    Circle2 c2 = {target, radius};
    Point found[2];
    if (IntCC2(&c1, &c2, found) != 2) continue;
    for (int order = 0; order < 2; ++order) {
      Point both[2] = {found[order], found[1 - order]};
      for (bool ccw : {true, false}) {
        Point centre = both[choose(current, target, both, ccw)];
        double side = Side(current, target, centre);
        if (ccw ? side <= 0 : side >= 0) ++wrong;
      }
    }
  }
  return wrong;
}

TEST(ImportArcCentre, LeftOfTheChordForG3RightForG2) {
  EXPECT_EQ(CountWrongChoices(ChooseArcCentre, 1), 0);
  EXPECT_EQ(CountWrongChoices(ChooseArcCentre, 2), 0);
}

// The model catches a chooser that goes wrong at the seam of the angles.
TEST(ImportArcCentre, ModelCatchesAChooserWrongAtTheSeam) {
  EXPECT_GT(CountWrongChoices(LargerAngleChooser, 1), 0);
}

}  // namespace
