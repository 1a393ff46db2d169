// The height that fits an import's line numbers to its drawing: a table of
// small drawings, each with the height the rule gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/base/numbers.h"
#include "host/drawing/drawing.h"
#include "host/drawing/label_height.h"

namespace {

struct Label {
  float x, y;
  std::string text;
};

struct FitCase {
  const char* name;
  std::vector<float> line;  // x1 y1 x2 y2 of a line drawn first, or none
  std::vector<Label> labels;
  float height;  // 0: nothing to fit to
};

const FitCase kCases[] = {
    // Reach: 4% of 100 over 1.4 (two characters) is 2.857, down to 2.5.
    {"square far apart", {0, 0, 100, 100}, {{0, 0, "10"}, {100, 0, "11"}, {100, 100, "12"}}, 2.5f},
    // Spacing: a label 1.4 of its height wide within the median 1: 0.714, down to 0.6.
    {"dense blocks", {0, 0, 100, 0}, {{0, 0, "10"}, {1, 0, "11"}, {2, 0, "12"}, {3, 0, "13"}}, 0.6f},
    // One character reaches farther up (its height) than right (0.7 of it):
    // 4% of 10 is 0.4.
    {"short labels", {0, 0, 10, 0}, {{0, 0, "1"}, {10, 0, "2"}}, 0.4f},
    // Passes over one point don't count as spacing: the reach alone, 2.857.
    {"passes at one point", {0, 0, 100, 0}, {{0, 0, "10"}, {0, 0, "20"}, {100, 0, "30"}}, 2.5f},
    {"no labels", {0, 0, 100, 0}, {}, 0},
    {"nothing but labels", {}, {{0, 0, "10"}, {5, 5, "11"}}, 0},
    {"all at one point", {3, 3, 3, 3}, {{3, 3, "10"}}, 0},
};

// The index is measured in pieces on threads: cut at every entry, the
// texts that meet at a cut are still a pair in a row.
TEST(LabelHeight, FitsTheDrawing) {
  for (const FitCase& c : kCases) {
    ResetDrawing();
    if (!c.line.empty()) AddLine(c.line[0], c.line[1], c.line[2], c.line[3]);
    for (const Label& label : c.labels) AddText(label.x, label.y, label.text);
    EXPECT_FLOAT_EQ(FittingLabelHeight(1), c.height) << c.name;
    EXPECT_FLOAT_EQ(FittingLabelHeight(1, 1), c.height) << c.name << ", cut at every entry";
  }
  ResetDrawing();
}

// A drawing of every kind, the boxes' corners at zeros of both signs:
// measured in pieces of every size, the box and the height are those of
// one pass, to the sign of a zero.
TEST(LabelHeight, PiecesMeasureAsOnePass) {
  ResetDrawing();
  AddLine(0.0f, -0.0f, 5, 5);
  for (int i = 0; i < 300; ++i) {
    float x = float(i % 17) - 8, y = float(i % 23) * 0.5f;
    switch (i % 5) {
      case 0: AddLine(x, y, -x, y + 1); break;
      case 1: AddArc(x, y, 2 + float(i % 3), float(i * 7 % 360), i % 2 ? 120.0f : -200.0f); break;
      case 2: AddText(x * 3, y, std::to_string(i * 10)); break;
      case 3: AddCircle(x, -y, 0.5f); break;
      default: AddPoint(i % 2 ? -0.0f : 0.0f, -8 - float(i % 3)); break;
    }
  }
  AddPoint(-0.0f, 0.0f);
  constexpr size_t kOnePass = SIZE_MAX;
  const DrawingExtents whole = ExtentsOfDrawing(kOnePass), geometry = ExtentsOfGeometry(kOnePass);
  const float height = FittingLabelHeight(1, kOnePass);
  auto same = [](const DrawingExtents& a, const DrawingExtents& b) {
    double sa[] = {a.x0, a.y0, a.x1, a.y1}, sb[] = {b.x0, b.y0, b.x1, b.y1};
    for (int i = 0; i < 4; ++i) {
      if (sa[i] != sb[i] || std::signbit(sa[i]) != std::signbit(sb[i])) return false;
    }
    return true;
  };
  for (size_t least : {1, 2, 7, 50, 151}) {
    EXPECT_TRUE(same(ExtentsOfDrawing(least), whole)) << least;
    EXPECT_TRUE(same(ExtentsOfGeometry(least), geometry)) << least;
    EXPECT_EQ(FittingLabelHeight(1, least), height) << least;
  }
  ResetDrawing();
}

// Texts before `firstId` are not the import's: they are left out.
TEST(LabelHeight, CountsFromTheFirstId) {
  ResetDrawing();
  AddText(0, 0, "a label of the drawing's own, long and far away");
  uint32_t first = AddLine(0, 0, 100, 100);
  AddText(100, 100, "10");
  EXPECT_FLOAT_EQ(FittingLabelHeight(first), 2.5f);
  ResetDrawing();
}

}  // namespace

// An arc frames the drawing by 65 points along it; those it can't widen
// the box by are passed over. Whatever is passed over, the box is that of
// every point: arcs of either turn, of a negative radius, of a sweep near
// a whole turn or beyond, at large angles, around a box already drawn.
TEST(LabelHeight, ArcsFrameByTheirPoints) {
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed](double scale) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return (double(seed % 2000001) / 1000000 - 1) * scale;
  };
  for (int round = 0; round < 40; ++round) {
    ResetDrawing();
    DrawingExtents points;
    AddLine(-3, -3, 3, 3);
    points.Add(-3, -3), points.Add(3, 3);
    for (int i = 0; i < 60; ++i) {
      float cx = float(next(5)), cy = float(next(5)), r = float(next(4));
      float start = float(i % 7 == 0 ? next(1e7) : next(720));
      float sweep = float(i % 5 == 0 ? next(400) : next(359.9));
      AddArc(cx, cy, r, start, sweep);
      for (int k = 0; k <= 64; ++k) {
        double angle = (start + double(sweep) * k / 64) * kPi / 180;
        points.Add(cx + r * std::cos(angle), cy + r * std::sin(angle));
      }
    }
    DrawingExtents box = ExtentsOfDrawing();
    EXPECT_EQ(box.x0, points.x0) << round;
    EXPECT_EQ(box.y0, points.y0) << round;
    EXPECT_EQ(box.x1, points.x1) << round;
    EXPECT_EQ(box.y1, points.y1) << round;
  }
  ResetDrawing();
}
