// The height that fits an import's line numbers to its drawing: a table of
// small drawings, each with the height the rule gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(LabelHeight, FitsTheDrawing) {
  for (const FitCase& c : kCases) {
    ResetDrawing();
    if (!c.line.empty()) AddLine(c.line[0], c.line[1], c.line[2], c.line[3]);
    for (const Label& label : c.labels) AddText(label.x, label.y, label.text);
    EXPECT_FLOAT_EQ(FittingLabelHeight(1), c.height) << c.name;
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
