#include "motion/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using motion::CurvePoint;
using motion::Vec;

struct PathCase {
  const char* name;
  std::vector<float> points;  // 3 per point
};

double dist(const Vec& a, const float* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The fitted spline goes through every input point at its chord-length parameter.
TEST(Spline, PassesThroughEveryPointAtChordLengthParameters) {
  const PathCase cases[] = {
      {"two points", {0, 0, 0, 10, 5, 0}},
      {"open curve", {0, 0, 0, 3, 1, 0, 7, 6, 1, 12, 4, -2, 15, 9, 0}},
      {"closed", {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0}},
      {"doubles back", {0, 0, 0, 10, 0, 0, 2, 1, 0, 11, 2, 0}},
      {"identical consecutive", {0, 0, 0, 4, 4, 0, 4, 4, 0, 9, 1, 0}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.points.size() / 3);
    std::vector<float> curve(motion::kCurveFloats, -1);
    ASSERT_EQ(motion::fit_spline(c.points, n, curve), motion::kCurveSpline);
    EXPECT_EQ(curve[0], 4);
    EXPECT_EQ(curve[1], float(4 * n + 7));
    EXPECT_EQ(curve[2], 0);
    EXPECT_EQ(curve[3], float(n));
    EXPECT_EQ(motion::curve_words(curve), 4 * n + 10);
    // Parameters: 0 .. 1, proportional to the chord lengths.
    double total = 0;
    std::vector<double> cum(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
      const float* a = &c.points[size_t(3 * (i - 1))];
      cum[size_t(i)] = total += dist({a[3], a[4], a[5]}, a);
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(curve[size_t(4 + i)], cum[size_t(i)] / total, 1e-6) << i;
      CurvePoint p;
      ASSERT_TRUE(motion::evaluate(curve, curve[size_t(4 + i)], p));
      EXPECT_LT(dist(p.p, &c.points[size_t(3 * i)]), 1e-3) << "point " << i;
      EXPECT_TRUE(std::isfinite(p.d[0]) && std::isfinite(p.d[1]));
    }
  }
}

TEST(Spline, ClosedPathHasAContinuousTangentAtTheJoint) {
  const std::vector<float> pts = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
  std::vector<float> curve(motion::kCurveFloats);
  ASSERT_EQ(motion::fit_spline(pts, 5, curve), 4);
  CurvePoint a, b;
  motion::evaluate(curve, 0, a);
  motion::evaluate(curve, 1, b);
  Vec da = a.d, db = b.d;
  ASSERT_TRUE(motion::normalise(da) && motion::normalise(db));
  EXPECT_GT(motion::dot(da, db), 0.99);
}

// Two clicks on one spot: even parameters instead of 0/0, every value a number.
TEST(Spline, ZeroTotalLengthGivesNoNaN) {
  const std::vector<float> pts = {5, 5, 0, 5, 5, 0, 5, 5, 0};
  std::vector<float> curve(motion::kCurveFloats);
  ASSERT_EQ(motion::fit_spline(pts, 3, curve), 4);
  for (int i = 0; i < motion::curve_words(curve); ++i) EXPECT_TRUE(std::isfinite(curve[size_t(i)])) << i;
  CurvePoint p;
  ASSERT_TRUE(motion::evaluate(curve, 0.3, p));
  EXPECT_NEAR(p.p[0], 5, 1e-5);
}

// 83 points fit a 344-float buffer with the two offset words; the 84th is refused.
TEST(Spline, HoldsEightyThreePointsAndRefusesMore) {
  std::vector<float> pts;
  for (int i = 0; i < 84; ++i) pts.insert(pts.end(), {float(i), float((i * 7) % 5), 0});
  std::vector<float> curve(motion::kCurveFloats, -1);
  EXPECT_EQ(motion::kCurveFloats, 344);
  EXPECT_EQ(motion::fit_spline(pts, 83, curve), 4);
  EXPECT_EQ(motion::curve_words(curve), 4 * 83 + 10);
  EXPECT_EQ(motion::fit_spline(pts, 84, curve), -1);
  EXPECT_EQ(curve[0], motion::kNoCurve);
  std::vector<float> small(300);
  EXPECT_EQ(motion::fit_spline(pts, 73, small), -1);  // 4 x 73 + 10 = 302 floats do not fit 300
}

motion::ViewFrame turned_view() {
  motion::ViewFrame v;
  const float c = std::cos(0.4f), s = std::sin(0.4f);
  v.rotation = {c, 0, s, 0, 1, 0, -s, 0, c, 0, 0, 0};  // about y
  v.pan = {1, -2, 0.5f};
  v.pixel_unit = 0.05f;
  v.width = 800;
  v.height = 600;
  return v;
}

// The fit in screen space carried into world space passes through the world points,
// and a plane-projected path keeps its mark and offset words (4n+12 words).
TEST(FitPath, FollowsTheWorldPointsAndKeepsTheProjectionWords) {
  const motion::ViewFrame v = turned_view();
  const std::vector<float> screen = {-10, 3, 0, -2, 8, 4, 6, -1, -3, 12, 5, 0};
  std::vector<float> world(12);
  motion::screen_points_to_world(v, screen, 12, world);
  std::vector<float> curve(motion::kCurveFloats, -1);
  ASSERT_EQ(motion::fit_path(v, screen, 12, curve), 4);
  for (int i = 0; i < 4; ++i) {
    CurvePoint p;
    motion::evaluate(curve, curve[size_t(4 + i)], p);
    EXPECT_LT(dist(p.p, &world[size_t(3 * i)]), 1e-3) << i;
    // World back to the screen: the view coordinates plus the pan give x, y; depth along the view.
    const Vec q = motion::to_view(v, {world[size_t(3 * i)] + v.pan[0], world[size_t(3 * i) + 1] + v.pan[1],
                                      world[size_t(3 * i) + 2] + v.pan[2]});
    EXPECT_NEAR(q[0], screen[size_t(3 * i)], 1e-4);
    EXPECT_NEAR(q[1], screen[size_t(3 * i) + 1], 1e-4);
    EXPECT_NEAR(-q[2], screen[size_t(3 * i) + 2], 1e-4);
  }
  curve[2] = motion::kProjectedMark;
  curve[4 * 4 + 10] = 2;
  curve[4 * 4 + 11] = 0.75f;
  const std::vector<float> more = {-10, 3, 0, -2, 8, 4, 6, -1, -3, 12, 5, 0, 14, 9, 0};
  ASSERT_EQ(motion::fit_path(v, more, 15, curve), 4);
  EXPECT_EQ(curve[2], motion::kProjectedMark);
  EXPECT_EQ(motion::curve_words(curve), 4 * 5 + 12);
  EXPECT_EQ(curve[4 * 5 + 10], 2);
  EXPECT_EQ(curve[4 * 5 + 11], 0.75f);
}

// Projection onto a polygon's plane: every point's world point lands on the
// plane, seen where it was (x, y unchanged); a plane seen edge-on changes nothing.
TEST(ProjectOntoPlane, PointsLandOnThePlaneWhereTheyAreSeen) {
  const motion::ViewFrame v = turned_view();
  std::vector<float> screen = {-10, 3, 0, -2, 8, 4, 6, -1, -3, 12, 5, 0};
  const std::vector<float> before = screen;
  const Vec c{0.5, -1, 2}, n{0.2, 1, -0.4};
  bool out = true;
  ASSERT_TRUE(motion::project_onto_plane(v, screen, 12, c, n, out));
  EXPECT_FALSE(out);
  Vec unit = n;
  motion::normalise(unit);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(screen[3 * i], before[3 * i]);
    EXPECT_EQ(screen[3 * i + 1], before[3 * i + 1]);
    const Vec w = motion::screen_to_world(v, &screen[3 * i]);
    EXPECT_NEAR(motion::dot(motion::sub(w, c), unit), 0, 1e-4) << i;
  }
  // A plane far behind: depths beyond 100 are reported and kept.
  ASSERT_TRUE(motion::project_onto_plane(v, screen, 12, {0, 0, -500}, motion::view_direction(v), out));
  EXPECT_TRUE(out);
  EXPECT_GT(std::fabs(screen[2]), 100);
  // Edge-on: the normal is perpendicular to the view direction.
  std::vector<float> kept = before;
  const Vec d = motion::view_direction(v);
  EXPECT_FALSE(motion::project_onto_plane(v, kept, 12, c, motion::cross(d, {0, 1, 0}), out));
  EXPECT_EQ(kept, before);
}

// The orientation of a circle's axis: orthonormal rows, a right-handed frame,
// the third row along the axis; an axis shorter than 0.00001 is refused.
TEST(Circle, OrientationFromAnAxis) {
  const Vec axes[] = {{0, 0, 1}, {0, 0, -2}, {1, 0, 0}, {0.3, -0.4, 2}, {1e-7, 0, 1}, {-1, 1, 0.2}};
  for (const Vec& n : axes) {
    std::array<float, 9> r{};
    ASSERT_TRUE(motion::circle_orientation(n, r)) << n[0] << " " << n[1] << " " << n[2];
    const Vec r0{r[0], r[1], r[2]}, r1{r[3], r[4], r[5]}, r2{r[6], r[7], r[8]};
    EXPECT_NEAR(motion::length(r0), 1, 1e-6);
    EXPECT_NEAR(motion::length(r1), 1, 1e-6);
    EXPECT_NEAR(motion::dot(r0, r1), 0, 1e-6);
    EXPECT_NEAR(motion::dot(r1, r2), 0, 1e-6);
    EXPECT_NEAR(motion::dot(r0, motion::cross(r1, r2)), 1, 1e-5);
    EXPECT_NEAR(motion::dot(r2, n) / motion::length(n), 1, 1e-6);
  }
  std::array<float, 9> r{};
  EXPECT_FALSE(motion::circle_orientation({0, 0, 0.000009}, r));
}

// A circle about the view axis starting at 90 degrees starts at the top; its
// 50-point path closes on itself; a radius of 0 becomes the smallest radius.
TEST(Circle, PathOfFiftyPointsStartsAtTheStartAngle) {
  std::array<float, 9> rows{};
  ASSERT_TRUE(motion::circle_orientation({0, 0, 1}, rows));
  std::vector<float> c(motion::kCircleWords);
  const double a0 = 3.14159265358979 / 2;
  motion::make_circle(c, 10, a0, a0 + 2 * 3.14159265358979, rows, {5, -2, 0}, 1);
  EXPECT_EQ(c[0], 2);
  EXPECT_EQ(c[1], 21);
  EXPECT_EQ(c[8], 1);
  std::vector<float> screen(motion::kPointArrayFloats);
  ASSERT_EQ(motion::circle_path_points(c, screen), 150);
  EXPECT_NEAR(screen[0], 5, 1e-4);
  EXPECT_NEAR(screen[1], 8, 1e-4);
  EXPECT_NEAR(screen[147], screen[0], 1e-4);
  EXPECT_NEAR(screen[148], screen[1], 1e-4);
  std::vector<float> curve(motion::kCurveFloats, -1);
  EXPECT_EQ(motion::fit_spline(screen, 50, curve), 4);
  EXPECT_EQ(motion::spline_points(curve), 50);
  motion::make_circle(c, 0, 0, 1, rows, {0, 0, 0}, 0);
  EXPECT_EQ(c[9], motion::kMinRadius);
}

TEST(PlaneFit, FindsTheNormalAndRefusesLines) {
  Vec c, n;
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  ASSERT_TRUE(motion::plane_fit(tri, 3, c, n));
  EXPECT_NEAR(std::fabs(n[2]), 1, 1e-9);
  // Six points on the tilted plane z = 0.5 x + 0.25 y.
  std::vector<float> tilted;
  for (float x : {0.f, 2.f, 5.f})
    for (float y : {1.f, 4.f}) tilted.insert(tilted.end(), {x, y, 0.5f * x + 0.25f * y});
  ASSERT_TRUE(motion::plane_fit(tilted, 6, c, n));
  Vec want{0.5, 0.25, -1};
  motion::normalise(want);
  EXPECT_NEAR(std::fabs(motion::dot(n, want)), 1, 1e-6);
  const std::vector<float> line = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  EXPECT_FALSE(motion::plane_fit(line, 4, c, n));
  const std::vector<float> same = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(motion::plane_fit(same, 3, c, n));
}

// A circle with normal (0, 0, 1) starting at 90 degrees starts at the top.
TEST(Circle, StartsAtItsStartAngle) {
  std::vector<float> c(24, 0);
  c[0] = 2, c[1] = 21, c[9] = 3;
  c[10] = float(M_PI / 2), c[11] = float(M_PI / 2 + 2 * M_PI);
  c[12] = c[16] = c[20] = 1;
  c[21] = 10, c[22] = 20;
  CurvePoint p;
  ASSERT_TRUE(motion::evaluate(c, 0, p));
  EXPECT_NEAR(p.p[0], 10, 1e-5);
  EXPECT_NEAR(p.p[1], 23, 1e-5);
  EXPECT_EQ(motion::curve_words(c), 24);
}

// A damaged array (point count beyond the buffer, or not a whole number) is no curve.
TEST(Spline, DamagedArraysAreNotEvaluated) {
  std::vector<float> c(20, 0);
  c[0] = 4, c[3] = 9;  // needs 46 words
  CurvePoint p;
  EXPECT_FALSE(motion::evaluate(c, 0.5, p));
  EXPECT_EQ(motion::curve_words(c), 0);
  c[3] = 2.5f;
  EXPECT_FALSE(motion::evaluate(c, 0.5, p));
}

}  // namespace
