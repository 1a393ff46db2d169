// The node reduction of EXPL against a reference model: a plain list of
// points thinned out step by step, anchor by anchor, as an operator would
// describe it. Both measure with the host's DistP2L, so they agree on what
// "within the tolerance" means and differ only in how they walk and move
// the nodes. A deliberately broken model shows that the comparison can fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "explode/reduction.h"
#include "shell/host.h"

// Every call of DistP2L comes here first: the tests are linked with
// --wrap=DistP2L (tests/CMakeLists.txt), and the calls are counted before
// they go on to the host's own.
extern "C" float XPCALL __real_DistP2L(float x, float y, const Line2* line);

namespace {
uint64_t distP2LCalls = 0;
}  // namespace

extern "C" float XPCALL __wrap_DistP2L(float x, float y, const Line2* line) {
  ++distP2LCalls;
  return __real_DistP2L(x, y, line);
}

namespace {

typedef std::vector<Point> Nodes;

bool Within(const Point& node, const Point& from, const Point& to,
            float tolerance) {
  Line2 chord = {from, to};
  float d = DistP2L(node.x, node.y, &chord);
  return -tolerance <= d && d <= tolerance;
}

// Whether the chord from nodes[i] to nodes[k] holds the nodes between.
typedef bool (*ChordTest)(const Nodes& nodes, size_t i, size_t k,
                          float tolerance);

bool EveryNodeBetween(const Nodes& nodes, size_t i, size_t k, float tolerance) {
  for (size_t j = i + 1; j < k; ++j) {
    if (!Within(nodes[j], nodes[i], nodes[k], tolerance)) return false;
  }
  return true;
}

// The planted fault: only the node next to the chord end is looked at, as
// if the earlier ones could not move away from a longer chord.
bool OnlyTheLastNode(const Nodes& nodes, size_t i, size_t k, float tolerance) {
  return Within(nodes[k - 1], nodes[i], nodes[k], tolerance);
}

// From each anchor, lengthen the chord one node at a time while it holds;
// drop the nodes under the longest chord that held; the chord's end is the
// next anchor. The chord never goes past the last node.
Nodes ModelReduce(Nodes nodes, float tolerance, ChordTest holds) {
  for (size_t i = 0; i + 2 < nodes.size(); ++i) {
    size_t k = i + 2;
    while (k < nodes.size() && holds(nodes, i, k, tolerance)) ++k;
    size_t end = k - 1;
    if (end >= i + 2) nodes.erase(nodes.begin() + i + 1, nodes.begin() + end);
  }
  return nodes;
}

// A polyline record as EXPL leaves it before the reduction, with guard
// bytes behind it that the reduction must not touch.
struct Record {
  std::vector<uint8_t> bytes;
  PolylineEntity* polyline() {
    return reinterpret_cast<PolylineEntity*>(bytes.data());
  }
};

constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;

Record MakeRecord(const Nodes& nodes, bool closed) {
  Record r;
  uint32_t length = PolylineLength(static_cast<uint32_t>(nodes.size()));
  r.bytes.assign(length + kGuard, kGuardByte);
  std::memset(r.bytes.data(), 0, length);
  PolylineEntity* p = r.polyline();
  p->head.length = length;
  p->head.kind = kKindPolyline;
  p->nodeCount = static_cast<uint16_t>(nodes.size());
  p->closedFlag = closed ? kPolylineClosed : 0;
  p->spanCount = static_cast<float>(closed ? nodes.size() : nodes.size() - 1);
  std::memcpy(p->nodes, nodes.data(), nodes.size() * sizeof(Point));
  return r;
}

bool GuardIntact(const Record& r) {
  for (size_t i = r.bytes.size() - kGuard; i < r.bytes.size(); ++i) {
    if (r.bytes[i] != kGuardByte) return false;
  }
  return true;
}

Nodes ModuleReduce(const Nodes& nodes, float tolerance, bool closed,
                   float* spanDrop) {
  Record r = MakeRecord(nodes, closed);
  float spansBefore = r.polyline()->spanCount;
  RemoveObsoleteNodes(r.polyline(), tolerance);
  EXPECT_TRUE(GuardIntact(r));
  const PolylineEntity* p = r.polyline();
  *spanDrop = spansBefore - p->spanCount;
  return Nodes(p->nodes, p->nodes + p->nodeCount);
}

bool SameNodes(const Nodes& a, const Nodes& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(Point)) == 0;
}

// A path of straight runs with a little sideways noise, some of it beyond
// the tolerance, some sharp turns, and now and then a node repeated or put
// on the grid, so that chords of every kind occur.
Nodes RandomPath(std::mt19937& rng, float tolerance) {
  std::uniform_int_distribution<int> count(2, 40);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> noise(-2 * tolerance, 2 * tolerance);
  Nodes nodes;
  Point at = {0.0f, 0.0f};
  float dx = 1.0f, dy = 0.0f;
  for (int n = count(rng); n > 0; --n) {
    nodes.push_back(at);
    float r = unit(rng);
    if (r < 0.05f) continue;  // the same node again
    if (r < 0.3f) {
      float a = 6.2831853f * unit(rng);
      dx = std::cos(a);
      dy = std::sin(a);
    }
    float step = 0.1f + 2.0f * unit(rng), side = noise(rng);
    at.x += dx * step - dy * side;
    at.y += dy * step + dx * side;
    if (unit(rng) < 0.1f) at = {std::round(at.x), std::round(at.y)};
  }
  return nodes;
}

// How many of the random paths the module thins out differently from the
// model given.
int Differences(ChordTest holds, int paths) {
  std::mt19937 rng(20240607);
  int differ = 0;
  for (int n = 0; n < paths; ++n) {
    float tolerance = n % 3 == 0 ? 0.05f : 0.2f;
    bool closed = n % 2 == 1;
    Nodes path = RandomPath(rng, tolerance);
    float spanDrop = 0;
    Nodes got = ModuleReduce(path, tolerance, closed, &spanDrop);
    Nodes want = ModelReduce(path, tolerance, holds);
    bool same = SameNodes(got, want) &&
                spanDrop == static_cast<float>(path.size() - want.size());
    if (!same) ++differ;
  }
  return differ;
}

TEST(NodeReduction, AgreesWithTheModelOnRandomPaths) {
  EXPECT_EQ(Differences(EveryNodeBetween, 3000), 0);
}

TEST(NodeReduction, ComparisonCatchesAPlantedFault) {
  EXPECT_GT(Differences(OnlyTheLastNode, 3000), 0);
}

struct Case {
  const char* what;
  Nodes nodes;
  float tolerance;
  Nodes left;
};

TEST(NodeReduction, Fixtures) {
  const Case cases[] = {
      {"a node inside the tolerance goes", {{0, 0}, {1, 0.04f}, {2, 0}}, 0.05f,
       {{0, 0}, {2, 0}}},
      {"above the chord stays", {{0, 0}, {1, 0.06f}, {2, 0}}, 0.05f,
       {{0, 0}, {1, 0.06f}, {2, 0}}},
      {"below the chord stays", {{0, 0}, {1, -0.06f}, {2, 0}}, 0.05f,
       {{0, 0}, {1, -0.06f}, {2, 0}}},
      {"exactly at the tolerance goes", {{0, 0}, {1, 0.05f}, {2, 0}}, 0.05f,
       {{0, 0}, {2, 0}}},
      {"a corner stays", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 0.05f,
       {{0, 0}, {2, 0}, {2, 2}}},
      {"a straight run shrinks to one segment",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 0.05f,
       {{0, 0}, {5, 0}}},
      {"two nodes stay", {{0, 0}, {1, 0}}, 0.05f, {{0, 0}, {1, 0}}},
      {"one node stays", {{3, 4}}, 0.05f, {{3, 4}}},
      {"a negative tolerance holds nothing", {{0, 0}, {1, 0}, {2, 0}}, -1.0f,
       {{0, 0}, {1, 0}, {2, 0}}},
      // The chord to (3, 0.05) leaves the first node too far below, though
      // the chord to (4, 0) would hold all three: the chord stops there.
      {"the chord stops at its first failure",
       {{0, 0}, {1, -0.05f}, {2, -0.05f}, {3, 0.05f}, {4, 0}}, 0.05f,
       {{0, 0}, {2, -0.05f}, {3, 0.05f}, {4, 0}}},
  };
  for (const Case& c : cases) {
    float spanDrop = 0;
    Nodes got = ModuleReduce(c.nodes, c.tolerance, false, &spanDrop);
    EXPECT_TRUE(SameNodes(got, c.left)) << c.what;
    EXPECT_EQ(spanDrop, static_cast<float>(c.nodes.size() - c.left.size()))
        << c.what;
  }
}

// A straight run of m nodes is tested again for each longer chord: from the
// first anchor the chords over 1, 2, ... m - 2 nodes, (m - 1)(m - 2) / 2
// distance tests in all, and nothing more once the run is one segment.
TEST(NodeReduction, StraightRunCostsATestPerNodeAndChord) {
  Nodes run;
  for (int i = 0; i < 50; ++i) run.push_back({static_cast<float>(i), 0});
  uint64_t before = distP2LCalls;
  float spanDrop = 0;
  ModuleReduce(run, 0.05f, false, &spanDrop);
  EXPECT_EQ(distP2LCalls - before, 49u * 48u / 2);
}

}  // namespace
