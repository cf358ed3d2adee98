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

struct ConnectCase {
  const char* what;
  std::vector<float> other;  // other path's first and last point
  int pair;
  std::vector<float> want;  // this path afterwards
};

// The nearest pair of ends decides which end of this path moves onto which end of the other.
TEST(PathOps, ConnectPathsMovesTheNearestEndOntoTheOtherPath) {
  const std::vector<float> path = {0, 0, 0, 5, 0, 0, 10, 0, 1};
  const ConnectCase cases[] = {
      {"other first near this first", {-1, 0, 0, -20, 0, 0}, 0, {-1, 0, 0, 5, 0, 0, 10, 0, 1}},
      {"other last near this first", {-30, 0, 0, 0, 1, 0}, 1, {0, 1, 0, 5, 0, 0, 10, 0, 1}},
      {"other first near this last", {11, 0, 1, 30, 0, 0}, 2, {0, 0, 0, 5, 0, 0, 11, 0, 1}},
      {"other last near this last", {40, 0, 0, 10, 0, 3}, 3, {0, 0, 0, 5, 0, 0, 10, 0, 3}},
      {"a tie takes the first pair", {5, 0, 0, 5, 0, 1}, 0, {5, 0, 0, 5, 0, 0, 10, 0, 1}},
  };
  for (const ConnectCase& c : cases) {
    std::vector<float> s = path;
    EXPECT_EQ(motion::connect_ends(s, 9, &c.other[0], &c.other[3]), c.pair) << c.what;
    EXPECT_EQ(s, c.want) << c.what;
  }
  // A two-point path of one spot follows its moved end, 0.001 deeper.
  std::vector<float> spot = {2, 2, 0, 2, 2.0001f, 0};
  const float far_first[3] = {3, 2, 0.5f}, far_last[3] = {50, 50, 0};
  EXPECT_EQ(motion::connect_ends(spot, 6, far_first, far_last), 0);
  EXPECT_EQ(spot, (std::vector<float>{3, 2, 0.5f, 3, 2, 0.5f + 0.001f}));
  std::vector<float> one = {1, 1, 1};
  EXPECT_EQ(motion::connect_ends(one, 3, far_first, far_last), -1);
}

// The picture counts as stretched beyond 5 % in either direction; unknown sizes never do.
TEST(PathOps, APictureStretchedBeyondFivePerCentIsNoticed) {
  struct Case {
    int w, h, pw, ph;
    bool stretched;
  } cases[] = {{800, 600, 640, 480, false}, {800, 600, 640, 500, false}, {800, 600, 640, 510, true},
               {800, 600, 640, 460, false}, {800, 600, 640, 450, true},   {800, 0, 640, 480, false},
               {800, 600, 0, 480, false}};
  for (const Case& c : cases)
    EXPECT_EQ(motion::picture_stretched(c.w, c.h, c.pw, c.ph), c.stretched) << c.pw << "x" << c.ph;
}

}  // namespace
