// The texts the pictures draw as one: a drawing of many texts, whose
// points are shared among threads, joins each point's texts as one pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/drawing/drawing.h"
#include "host/files/picture_labels.h"

namespace {

// 70,000 texts over 7,000 points, ten at each, in the drawing's order; one
// point in seven has a twin of another height, a point of its own.
TEST(JoinedLabels, ManyTextsJoinAsOnePass) {
  ResetDrawing();
  constexpr int kPoints = 7000, kRounds = 10;
  std::vector<uint32_t> firstIds(kPoints);
  for (int round = 0; round < kRounds; ++round) {
    for (int p = 0; p < kPoints; ++p) {
      uint32_t id = AddText(float(p % 100), float(p / 100), std::to_string(round * kPoints + p));
      if (round == 0) firstIds[p] = id;
      if (p % 7 == 0) {
        uint32_t twin = AddText(float(p % 100), float(p / 100), "t");
        reinterpret_cast<TextEntity*>(DrawingRecord(twin))->textSetting3 = 9;
      }
    }
  }
  JoinedLabels labels = JoinedLabels::OfDrawing();
  for (int p = 0; p < kPoints; ++p) {
    std::string joined;
    for (int round = 0; round < 8; ++round) joined += (round ? "/" : "") + std::to_string(round * kPoints + p);
    bool withAnother = false;
    const JoinedLabels::Point* point = labels.Of(firstIds[p], &withAnother);
    ASSERT_NE(point, nullptr) << p;
    EXPECT_EQ(point->joined, joined + "/...") << p;
    EXPECT_EQ(point->ids.size(), size_t(kRounds)) << p;
    labels.Of(point->ids.back(), &withAnother);
    EXPECT_TRUE(withAnother) << p;
  }
  ResetDrawing();
}

}  // namespace
