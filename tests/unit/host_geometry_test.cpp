// The host's geometry services: circle intersections, angles at the seams,
// points on circles, distances to lines, sampling along entities, and the
// number formatting of FormSt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "shell/host.h"

namespace {

// The table behind the circle test. count is the return value IntCC2 must give, and first and
// second are compared only as far as count reaches, so cases with fewer crossings leave them as
// {}.
struct CircleCase {
  const char* name;
  Circle2 c1, c2;
  int count;
  Point first, second;
};

// The order of the two points depends on the order of the circles: the first lies to the left of
// the direction from c1's centre to c2's. From (0,0) to (1,0) that is the upper crossing; with the
// circles swapped the direction turns round and the lower one comes first.
TEST(HostGeometry, IntersectsCirclesInOrder) {
  // Two unit circles one apart cross halfway between their centres, at a height of sqrt(1 - 0.5 *
  // 0.5) above and below the line joining them.
  const float h = 0.8660254f;  // sqrt(3)/2
  const CircleCase cases[] = {
      {"crossing, first on the left", {{0, 0}, 1}, {{1, 0}, 1}, 2, {0.5f, h}, {0.5f, -h}},
      {"crossing, seen the other way", {{1, 0}, 1}, {{0, 0}, 1}, 2, {0.5f, -h}, {0.5f, h}},
      {"touching outside", {{0, 0}, 1}, {{2, 0}, 1}, 1, {1, 0}, {}},
      {"touching within the tolerance", {{0, 0}, 1}, {{2.000001f, 0}, 1}, 1, {1, 0}, {}},
      {"touching inside, first larger", {{0, 0}, 2}, {{1, 0}, 1}, 1, {2, 0}, {}},
      {"touching inside, first smaller", {{0, 0}, 1}, {{1, 0}, 2}, 1, {-1, 0}, {}},
      {"coincident", {{3, 4}, 2}, {{3, 4}, 2}, 0, {}, {}},
      {"same centre, other radius", {{3, 4}, 2}, {{3, 4}, 1}, 0, {}, {}},
      {"too far apart", {{0, 0}, 1}, {{3, 0}, 1}, 0, {}, {}},
      {"one inside the other", {{0, 0}, 5}, {{1, 0}, 1}, 0, {}, {}},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fill lies far from the expected points, so a point that is counted but never written
    // fails the comparison.
    Point out[2] = {{-99, -99}, {-99, -99}};
    ASSERT_EQ(IntCC2(&c.c1, &c.c2, out), c.count);
    if (c.count >= 1) {
      EXPECT_NEAR(out[0].x, c.first.x, 1e-6);
      EXPECT_NEAR(out[0].y, c.first.y, 1e-6);
    }
    if (c.count == 2) {
      EXPECT_NEAR(out[1].x, c.second.x, 1e-6);
      EXPECT_NEAR(out[1].y, c.second.y, 1e-6);
    }
  }
}

TEST(HostGeometry, AngleStaysWithinOneTurn) {
  // Directions seen from the origin, in degrees counter-clockwise. The range includes 0 but not
  // 360, and two equal points give 0. The results are compared exactly, without a tolerance.
  struct { float x, y, angle; } cases[] = {
      {1, 0, 0}, {1, 1, 45}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270},
      {1, -1e-9f, 0},  // a hair below a full turn rounds to 360: 0
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_EQ(Angle(0, 0, c.x, c.y), c.angle);
  }
  // The first pair is the vertex: from (5,5) to (5,7) the direction is (0,2), straight up.
  EXPECT_EQ(Angle(5, 5, 5, 7), 90.0f);
}

// Angle works atan2 out on its own; after the rounding to f32 it must give
// what the C library's atan2 gives, for ordinary directions and for nearly
// flat and nearly steep ones.
TEST(HostGeometry, AngleAgreesWithTheLibraryAtan2) {
  // The fixed seed repeats the same points on each run with the same library, so a reported
  // mismatch can be found again.
  std::mt19937 random(2026);
  std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
  std::uniform_real_distribution<float> nudge(-1e-3f, 1e-3f);
  long differ = 0;
  for (int i = 0; i < 400000; ++i) {
    float x1 = coordinate(random), y1 = coordinate(random);
    float x2 = coordinate(random), y2 = coordinate(random);
    // A third of the rounds keep their random direction, a third become nearly flat and a third
    // nearly steep. There one difference is tiny beside the other, which random points would
    // seldom give.
    if (i % 3 == 1) y2 = y1 + nudge(random);
    if (i % 3 == 2) x2 = x1 + nudge(random);
    // The coordinates are widened to double before they are subtracted, so no float rounding
    // enters the reference value.
    double degrees = std::atan2(double(y2) - y1, double(x2) - x1) * (180.0 / M_PI);
    if (degrees < 0) degrees += 360.0;
    // 360 is tested after the cast to float, because a double just below 360 may become 360 only
    // in that rounding.
    float expected = float(degrees) >= 360.0f ? 0.0f : float(degrees);
    // The && counts mismatches only, and the limit of 3 keeps a broadly wrong Angle from printing
    // thousands of failures. The total is still checked after the loop.
    if (Angle(x1, y1, x2, y2) != expected && ++differ <= 3) {
      ADD_FAILURE() << x1 << " " << y1 << " " << x2 << " " << y2;
    }
  }
  EXPECT_EQ(differ, 0);
}

// ANorm's range is the other way round from Angle's: 360 belongs to it and 0 does not, so each
// multiple of 360 gives 360. Otherwise whole turns are added or taken off: -90 becomes 270, and
// 450 becomes 90.
TEST(HostGeometry, ANormBringsIntoOneTurnAboveZero) {
  struct { float in, out; } cases[] = {
      {0, 360},   {360, 360}, {720, 360}, {-360, 360}, {-90, 270},
      {450, 90},  {359.5f, 359.5f}, {-1e-9f, 360}, {-0.0f, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in));
    EXPECT_EQ(ANorm(c.in), c.out);
  }
}

// The angle is in degrees and may lie outside one turn: 450 gives the point of 90, and -90 that of
// 270. Exact comparison demands that no rounding of sine or cosine shows at the quadrants.
TEST(HostGeometry, PConvIsExactAtQuadrants) {
  struct { float angle, x, y; } cases[] = {
      {0, 12, 20}, {90, 10, 22}, {180, 8, 20}, {270, 10, 18},
      {360, 12, 20}, {-90, 10, 18}, {450, 10, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle));
    Point p;
    PConv(10, 20, 2, c.angle, &p);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  // A tiny remainder in the cosine of 90 degrees would be lost when added to a centre at 10.
  // Around a centre at 0 it would show.
  Point unit;
  PConv(0, 0, 1, 90, &unit);
  EXPECT_EQ(unit.x, 0.0f);
  EXPECT_EQ(unit.y, 1.0f);
  PConv(0, 0, 2, 60, &unit);
  EXPECT_FLOAT_EQ(unit.x, 1.0f);
  EXPECT_FLOAT_EQ(unit.y, 1.7320508f);
}

TEST(HostGeometry, DistP2LIsSignedAndCopesWithADegenerateLine) {
  Line2 line = {{0, 0}, {10, 0}};
  EXPECT_EQ(DistP2L(5, 3, &line), 3.0f);    // left of the direction
  EXPECT_EQ(DistP2L(5, -3, &line), -3.0f);  // right of it
  EXPECT_EQ(DistP2L(20, 0, &line), 0.0f);   // the line is infinite
  // With both ends equal there is no direction and so no side. The result is the plain distance to
  // that point: offsets 3 and 4 give 5.
  Line2 dot = {{1, 1}, {1, 1}};
  EXPECT_EQ(DistP2L(4, 5, &dot), 5.0f);
  EXPECT_EQ(Dist2P(1, 1, 4, 5), 5.0f);
}

// Records built in local buffers, as the module builds its own.
std::vector<uint8_t> Polyline(bool closed, std::vector<Point> nodes) {
  // Zero bytes to start with, so header fields not set below are 0. The vector owns the record;
  // pointers into it hold only while it lives and keeps its size.
  std::vector<uint8_t> bytes(PolylineLength(nodes.size()), 0);
  auto* p = reinterpret_cast<PolylineEntity*>(bytes.data());
  p->head.length = PolylineLength(nodes.size());
  p->head.kind = kKindPolyline;
  p->nodeCount = static_cast<uint16_t>(nodes.size());
  p->closedFlag = closed ? kPolylineClosed : 0;
  // A node takes 8 bytes. The test for an empty list is needed because data() may then be null,
  // which memcpy must not be given even for 0 bytes.
  if (!nodes.empty()) std::memcpy(p->nodes, nodes.data(), 8 * nodes.size());
  return bytes;
}

template <typename Record>
Record Make(uint8_t kind) {
  Record r;
  // Clears the padding and the fields that callers don't set.
  std::memset(&r, 0, sizeof r);
  r.head.length = sizeof r;
  r.head.kind = kind;
  return r;
}

// One record of each kind, with sizes chosen for easy sums. The case tables keep pointers into
// this object, so it must outlive them.
struct Entities {
  LineEntity line = Make<LineEntity>(kKindLine);
  ArcEntity arc = Make<ArcEntity>(kKindArc);
  CircleEntity circle = Make<CircleEntity>(kKindCircle);
  PointEntity point = Make<PointEntity>(kKindPoint);
  std::vector<uint8_t> open = Polyline(false, {{0, 0}, {3, 0}, {3, 4}});
  std::vector<uint8_t> square = Polyline(true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  std::vector<uint8_t> empty = Polyline(false, {});
  std::vector<uint8_t> single = Polyline(false, {{7, 8}});

  // The arc runs from 90 through 180 to 270 degrees at radius 2, so its middle is (-2,0) and its
  // end (0,-2).
  Entities() {
    line.start = {0, 0};
    line.end = {10, 0};
    arc.center = {0, 0};
    arc.radius = 2;
    arc.startAngle = 90;
    arc.sweep = 180;
    circle.center = {1, 1};
    circle.radius = 1;
    point.position = {1, 2};
  }
  static const EntityHeader* Head(const std::vector<uint8_t>& b) {
    return reinterpret_cast<const EntityHeader*>(b.data());
  }
};

// t is a share of the whole length, not of the node count. The open polyline is 3 + 4 = 7 long, so
// 0.5 means 3.5: the first side and 0.5 up the second. On the square 0.875 means 3.5 of 4, halfway
// down the closing side.
TEST(HostGeometry, ECalPt2SamplesByLength) {
  Entities e;
  // Comparisons with NaN are false, so a range check that only looks for values too small or too
  // large would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    const EntityHeader* entity;
    float t;
    int result;
    Point at;
  } cases[] = {
      {"line start", &e.line.head, 0, 1, {0, 0}},
      {"line quarter", &e.line.head, 0.25f, 1, {2.5f, 0}},
      {"line a hair past the end", &e.line.head, 1.000009f, 1, {10, 0}},
      {"line too far past the end", &e.line.head, 1.0001f, 0, {}},
      {"line before the start", &e.line.head, -0.1f, 0, {}},
      {"line at NaN", &e.line.head, nan, 0, {}},
      {"arc middle", &e.arc.head, 0.5f, 1, {-2, 0}},
      {"arc end", &e.arc.head, 1, 1, {0, -2}},
      {"circle starts at angle 0", &e.circle.head, 0, 1, {2, 1}},
      {"circle quarter", &e.circle.head, 0.25f, 1, {1, 2}},
      {"circle closes", &e.circle.head, 1, 1, {2, 1}},
      {"open polyline halfway", Entities::Head(e.open), 0.5f, 1, {3, 0.5f}},
      {"open polyline end", Entities::Head(e.open), 1, 1, {3, 4}},
      {"closed polyline halfway", Entities::Head(e.square), 0.5f, 1, {1, 1}},
      {"closed polyline on the closing side", Entities::Head(e.square), 0.875f, 1, {0, 0.5f}},
      {"closed polyline end is its start", Entities::Head(e.square), 1.000001f, 1, {0, 0}},
      {"polyline of one node", Entities::Head(e.single), 0.5f, 1, {7, 8}},
      {"polyline without nodes", Entities::Head(e.empty), 0.5f, 0, {}},
      {"point", &e.point.head, 0.5f, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point out = {-99, -99};
    ASSERT_EQ(ECalPt2(c.entity, c.t, &out), c.result);
    if (c.result) {
      EXPECT_FLOAT_EQ(out.x, c.at.x);
      EXPECT_FLOAT_EQ(out.y, c.at.y);
    } else {
      EXPECT_EQ(out.x, -99.0f);  // nothing written on failure
    }
  }
}

TEST(HostGeometry, ClassesAndLengths) {
  Entities e;
  struct Case {
    const char* name;
    const EntityHeader* entity;
    // cls is what EClass must return and clsH what EClassH must: closed shapes carry kClassClosed
    // in the first, and all but the point carry kClassSampled in the second.
    uint32_t cls, clsH;
    float length;
  } cases[] = {
      {"line", &e.line.head, 0, kClassSampled, 10},
      {"arc", &e.arc.head, 0, kClassSampled, 6.2831855f},
      {"circle", &e.circle.head, kClassClosed, kClassSampled, 6.2831855f},
      {"open polyline", Entities::Head(e.open), 0, kClassSampled, 7},
      {"closed polyline", Entities::Head(e.square), kClassClosed, kClassSampled, 4},
      {"point", &e.point.head, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EClass(c.entity), c.cls);
    EXPECT_EQ(EClassH(c.entity), c.clsH);
    EXPECT_FLOAT_EQ(EInfoLength(c.entity), c.length);
  }
}

TEST(HostGeometry, PolylineNodesPastItsLengthAreNotRead) {
  // nodeCount claims 3 nodes, the record's length holds 2.
  std::vector<uint8_t> bytes = Polyline(false, {{0, 0}, {2, 0}, {2, 50}});
  // The third node stays in the buffer, so reading it would be seen as a length of 52 instead of
  // 2.
  reinterpret_cast<EntityHeader*>(bytes.data())->length = PolylineLength(2);
  EXPECT_FLOAT_EQ(EInfoLength(Entities::Head(bytes)), 2.0f);
  Point out;
  ASSERT_EQ(ECalPt2(Entities::Head(bytes), 1, &out), 1);
  EXPECT_EQ(out.x, 2.0f);
  EXPECT_EQ(out.y, 0.0f);
}

TEST(HostGeometry, FNSame2WithinATolerance) {
  // b is off by 1e-5 on both axes and still counts as the same point; c is off by 2e-5 on one axis
  // and doesn't.
  Point a = {0, 0}, b = {1e-5f, -1e-5f}, c = {2e-5f, 0};
  EXPECT_NE(FNSame2(&a, &b), 0);
  EXPECT_EQ(FNSame2(&a, &c), 0);
}

// Both values go to FormSt by address, which holds for the length of the call. The fill of x shows
// a missing terminator, as the returned text would then run on into it.
std::string Format(const char* format, float v1, float v2, uint8_t decimals) {
  FormatSpec layout = {};
  layout.format = format;
  layout.slots[0] = FormatSlot{&v1, kFormatFloat, 0, 1, decimals};
  layout.slots[1] = FormatSlot{&v2, kFormatFloat, 0, 1, decimals};
  std::vector<char> out(2048, 'x');
  FormSt(&layout, out.data());
  return out.data();
}

// A placeholder is ! and two digits counted from 1, so !01 takes slots[0]. What names no filled
// slot, or is no number, stays in the text as it stands.
TEST(HostGeometry, FormStFillsSlots) {
  struct { const char* format; uint8_t decimals; const char* text; } cases[] = {
      {"!01, !02", 3, "1.500, -2.250"},
      {"!02 before !01", 2, "-2.25 before 1.50"},
      {"no placeholders", 3, "no placeholders"},
      {"!01", 0, "2"},                 // %.0f rounds half to even
      {"!03 and !00 and !1x!", 1, "!03 and !00 and !1x!"},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Format(c.format, 1.5f, -2.25f, c.decimals), c.text);
  }
  // Decimals are capped at 20.
  EXPECT_EQ(Format("!01", 0.5f, 0, 200), "0.50000000000000000000");
}

TEST(HostGeometry, FormStWritesAtMost1023Characters) {
  std::string longFormat(3000, 'a');
  // The placeholder starts at 1020 and its value is "123.000", so just three of the seven
  // characters fit below 1023. Without the limit the text would have 3004 characters, more than
  // Format's buffer holds.
  longFormat.replace(1020, 3, "!01");
  std::string text = Format(longFormat.c_str(), 123.0f, 0, 3);
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.substr(1020), "123");
}

}  // namespace
