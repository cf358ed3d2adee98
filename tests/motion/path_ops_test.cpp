#include "motion/path_ops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PathOps, AClickBetweenTheEndsInsertsAPointWithTheirMeanDepth) {
  std::vector<float> s(motion::kPointArrayFloats, 0);
  const float pts[] = {0, 0, 2, 10, 0, 6};
  std::copy(std::begin(pts), std::end(pts), s.begin());
  int floats = 6;
  EXPECT_EQ(motion::insertion_segment(s, 2, 5, 0.2f), 0);
  EXPECT_EQ(motion::insertion_segment(s, 2, 5, 6), -1);  // seen at about 90 degrees: no segment
  ASSERT_TRUE(motion::insert_point(s, floats, 0, 5, 0.2f));
  EXPECT_EQ(floats, 9);
  EXPECT_EQ(std::vector<float>(s.begin(), s.begin() + 9), (std::vector<float>{0, 0, 2, 5, 0.2f, 4, 10, 0, 6}));
  ASSERT_TRUE(motion::delete_point(s, floats, 1));
  EXPECT_EQ(std::vector<float>(s.begin(), s.begin() + 6), (std::vector<float>{0, 0, 2, 10, 0, 6}));
}

TEST(PathOps, TheEightyFourthPointIsRefused) {
  std::vector<float> s(motion::kPointArrayFloats, 0);
  int floats = 3 * motion::kMaxPoints;
  for (int i = 0; i < motion::kMaxPoints; ++i) s[size_t(3 * i)] = float(i);
  EXPECT_FALSE(motion::insert_point(s, floats, 3, 3.5f, 0));
  EXPECT_EQ(floats, 3 * motion::kMaxPoints);
}

struct SnapCase {
  float x, y;        // where the point was moved
  float want_x, want_y;
};

// Nearly horizontal or vertical segments snap in every direction from the other point (0, 0).
TEST(PathOps, TwoPointPathsSnapInEveryDirection) {
  const SnapCase cases[] = {
      {10, 1, 10, 0},   {-10, 1, -10, 0}, {10, -1, 10, 0}, {-10, -1, -10, 0},
      {1, 10, 0, 10},   {1, -10, 0, -10}, {-1, 10, 0, 10}, {-1, -10, 0, -10},
      {10, 5, 10, 5},   {-7, 7, -7, 7},  // steeper than the snap: kept
  };
  for (const SnapCase& c : cases) {
    float x = c.x, y = c.y;
    motion::snap_two_point(0, 0, x, y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
}

TEST(PathOps, OnlyEndsAtTheBorderAreExtendedOutward) {
  motion::ViewFrame v;
  v.pixel_unit = 0.1f;
  v.width = 400;  // the drawing area spans x -20 .. 20, y -15 .. 15
  v.height = 300;
  std::vector<float> s = {-5, 0, 0, 0, 1, 0, 5, 0, 0};
  EXPECT_FALSE(motion::extend_ends(v, s, 9, 3));
  EXPECT_EQ(s[0], -5);
  s = {-5, 0, 0, 0, 1, 0, 19.5f, 0, 0};  // the last point lies 0.5 (5 pixels) from the right edge
  ASSERT_TRUE(motion::extend_ends(v, s, 9, 3));
  EXPECT_EQ(s[0], -5);
  EXPECT_GT(s[6], 21.5f);
}

}  // namespace
