#include "motion/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/model_state.h"

namespace {

using motion::Vec;

motion::PlacementView plain_view(float base_scale = 2.0f) {
  motion::PlacementView v;
  v.frame.pixel_unit = 0.05f;
  v.frame.width = 800;
  v.frame.height = 600;
  v.base_scale = base_scale;
  return v;
}

std::vector<float> fitted(const std::vector<float>& pts) {
  std::vector<float> curve(motion::kCurveFloats, -1);
  EXPECT_EQ(motion::fit_spline(pts, int(pts.size() / 3), curve), 4);
  return curve;
}

Vec mat_vec(const motion::Mat& m, const Vec& a) {
  return {m[0] * a[0] + m[1] * a[1] + m[2] * a[2], m[3] * a[0] + m[4] * a[1] + m[5] * a[2],
          m[6] * a[0] + m[7] * a[1] + m[8] * a[2]};
}

struct KeyCase {
  std::vector<float> keys;
  double t, angle, scale;
};

TEST(Keys, InterpolateBetweenNeighboursAndHoldAtTheEnds) {
  const std::vector<float> two = {8, 1, 0, 0, 0, 1, 1, 1, 2};
  const std::vector<float> three = {11, 1, 0, 0.2f, 0, 1, 0.6f, 2, 3, 0.6f, 4, 5};  // equal parameters
  const KeyCase cases[] = {
      {two, 0.0, 0, 1},     {two, 0.5, 0.5, 1.5},  {two, 1.0, 1, 2},
      {three, 0.1, 0, 1},   {three, 0.4, 1, 2},     {three, 0.6, 2, 3}, {three, 0.9, 4, 5},
      {{-1}, 0.5, 0, 1},    {{2, 1, 0}, 0.5, 0, 1},  // no keys, or every key deleted
      {{14, 1, 0, 0, 0, 1}, 0.5, 0, 1},              // says 4 keys, holds 1
  };
  for (const KeyCase& c : cases) {
    const motion::KeyValue k = motion::interpolate_keys(c.keys, c.t);
    EXPECT_NEAR(k.angle, c.angle, 1e-6) << c.t;
    EXPECT_NEAR(k.scale, c.scale, 1e-6) << c.t;
  }
}

TEST(ArcLength, EndsMapToEndsAndAFlatCurveUsesXItself) {
  const auto v = plain_view();
  const std::vector<float> curve = fitted({0, 0, 0, 3, 0, 0, 3.5f, 0.2f, 0, 10, 4, 0});
  motion::ArcTable table;
  motion::build_arc_table(curve, v.frame, table);
  EXPECT_FALSE(table.flat);
  EXPECT_NEAR(motion::arc_lookup(table, curve, 0), 0, 1e-9);
  EXPECT_NEAR(motion::arc_lookup(table, curve, 1), 1, 1e-9);
  const std::vector<float> dot = fitted({1, 1, 0, 1, 1, 0});
  motion::build_arc_table(dot, v.frame, table);
  EXPECT_TRUE(table.flat);
  EXPECT_DOUBLE_EQ(motion::arc_lookup(table, dot, 0.37), 0.37);
}

// Points clicked unevenly along an arc (steps of 0.2 and 0.6 radians), flat and
// going into the picture: the screen step of each frame divided by the depth
// factor stays nearly constant, where even parameter steps vary threefold.
TEST(ArcLength, GivesAnEvenOnScreenPace) {
  const auto v = plain_view();
  const double angles[] = {0.0, 0.2, 0.4, 1.0, 1.6, 1.8, 2.6};
  const double depths[][7] = {{0, 0, 0, 0, 0, 0, 0}, {0, -5, -10, -20, -30, -20, 0}};
  for (const auto& depth : depths) {
    std::vector<float> pts;
    for (size_t i = 0; i < 7; ++i)
      pts.insert(pts.end(), {float(20 * std::cos(angles[i])), float(20 * std::sin(angles[i])), float(depth[i])});
    const std::vector<float> curve = fitted(pts);
    motion::ArcTable table;
    motion::build_arc_table(curve, v.frame, table);
    auto spread = [&](bool paced) {
      double lo = 1e9, hi = 0;
      motion::CurvePoint prev;
      motion::evaluate(curve, 0, prev);
      const int frames = 60;
      for (int i = 1; i < frames; ++i) {
        const double x = double(i) / (frames - 1);
        motion::CurvePoint c;
        motion::evaluate(curve, paced ? motion::arc_lookup(table, curve, x) : x, c);
        const Vec mid = motion::scale(motion::add(c.p, prev.p), 0.5);
        const double step = motion::length(motion::sub(c.p, prev.p)) / motion::depth_factor(v.frame, mid);
        lo = std::min(lo, step), hi = std::max(hi, step);
        prev = c;
      }
      return hi / lo;
    };
    EXPECT_LT(spread(true), 1.15);
    EXPECT_GT(spread(false), 2.5);
  }
}

TEST(DepthFactor, StaysPositiveFarBehindThePlane) {
  const auto v = plain_view();
  EXPECT_DOUBLE_EQ(motion::depth_factor(v.frame, {0, 0, 0}), 1.0);
  EXPECT_GE(motion::depth_factor(v.frame, {0, 0, -101}), motion::kMinDepthFactor);
  EXPECT_GE(motion::depth_factor(v.frame, {0, 0, -500}), motion::kMinDepthFactor);
  EXPECT_LT(motion::depth_factor(v.frame, {0, 0, -500}), motion::depth_factor(v.frame, {0, 0, -50}));
}

// On a curved path the model keeps its attitude to the tangent (M carries the
// start frame onto the frame at t) and its origin is drawn on the path.
TEST(Placement, KeepsTheAttitudeToTheTangentAndTheOriginOnThePath) {
  auto v = plain_view(2.0f);
  v.frame.pan = {3, -1, 0};
  const std::vector<float> curve = fitted({0, 0, 0, 10, 5, 0, 20, 0, 0, 30, -8, 0});
  const Vec r = motion::reference_vector(curve, v);
  std::vector<float> no_keys = {-1};
  for (double x : {0.0, 0.3, 0.7, 1.0}) {
    SCOPED_TRACE(x);
    const motion::Placement p = motion::place(curve, no_keys, r, v, x, nullptr, false);
    const motion::PathFrame f0 = motion::path_frame(curve, 0, r, v), ft = motion::path_frame(curve, p.t, r, v);
    const Vec turned = mat_vec(p.m, f0.t);
    EXPECT_NEAR(motion::dot(turned, ft.t), 1, 1e-6);
    EXPECT_NEAR(motion::dot(mat_vec(p.m, f0.u), ft.u), 1, 1e-6);
    // The origin (the path start) is drawn where the path point is drawn: base scale x view(pan + P(t)).
    EXPECT_NEAR(p.replay[0], 2.0 * (v.frame.pan[0] + ft.p[0]), 1e-3);
    EXPECT_NEAR(p.replay[1], 2.0 * (v.frame.pan[1] + ft.p[1]), 1e-3);
  }
  // With depth scaling the origin still follows the path while the size changes by f.
  const std::vector<float> deep = fitted({0, 0, 0, 10, 5, -30, 20, 0, -60});
  const motion::Placement p = motion::place(deep, no_keys, motion::reference_vector(deep, v), v, 1, nullptr, true);
  EXPECT_LT(p.factor, 1);
  EXPECT_NEAR(p.model_scale, 2.0 * p.factor, 1e-5);
  EXPECT_NEAR(p.replay[0], 2.0 * (v.frame.pan[0] + 20), 1e-2);
}

TEST(Placement, OnAStraightPathWithoutKeysTheModelOnlyTranslates) {
  const auto v = plain_view();
  const std::vector<float> curve = fitted({0, 0, 0, 10, 4, 0, 20, 8, 0});
  std::vector<float> no_keys = {-1};
  const motion::Placement p =
      motion::place(curve, no_keys, motion::reference_vector(curve, v), v, 0.6, nullptr, false);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.m[size_t(i)], i % 4 == 0 ? 1 : 0, 1e-6) << i;
}

TEST(Placement, KeyScaleGrowsTheModelOnTopOfTheDepthFactor) {
  const auto v = plain_view(1.0f);
  const std::vector<float> curve = fitted({0, 0, 0, 10, 0, 0});
  std::vector<float> keys = {8, 7, 0, 0, 0, 1, 1, 0, 2};  // axis 7 is reset to 1
  const motion::Placement p = motion::place(curve, keys, motion::reference_vector(curve, v), v, 0.5, nullptr, true);
  EXPECT_NEAR(p.factor, 1.5, 1e-6);
  EXPECT_EQ(keys[1], 1);
}

TEST(Triangles, CornersAndNormalsTurnAndDeletedOnesKeepTheirMarker) {
  std::vector<float> model(4 + 2 * 24, 0);
  model[2] = 2;
  float* t1 = &model[4];
  t1[0] = 1, t1[9] = 1;
  float* t2 = &model[28];
  t2[0] = model::kUnset, t2[1] = 5;
  const motion::Mat quarter = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about z
  motion::rotate_triangles(model, 2, quarter);
  EXPECT_FLOAT_EQ(t1[0], 0);
  EXPECT_FLOAT_EQ(t1[1], 1);
  EXPECT_FLOAT_EQ(t1[10], 1);
  EXPECT_EQ(t2[0], model::kUnset);
  EXPECT_EQ(t2[1], 5);
  motion::rotate_triangles(model, 5, quarter);  // more than the array holds: no overrun
}

TEST(Alignment, TurnsTheTravelDirectionOntoThePathStart) {
  motion::Mat p;
  const Vec t0{0.6, 0.8, 0}, dm{0, 0, 1}, y{0, 1, 0};
  ASSERT_TRUE(motion::alignment_rotation(t0, dm, y, p));
  const Vec got = mat_vec(p, dm);
  EXPECT_NEAR(motion::dot(got, t0), 1, 1e-9);
  EXPECT_FALSE(motion::alignment_rotation({0, 0, 0}, dm, y, p));
  // Along the up axis itself: a perturbed secondary still gives a rotation.
  ASSERT_TRUE(motion::alignment_rotation({0, 1, 0}, dm, y, p));
  EXPECT_NEAR(mat_vec(p, dm)[1], 1, 1e-9);
}

// A path projected onto a depth polygon's plane (word 2 = 9999, then the polygon
// index and the offset after the array): the frame's translation is moved onto
// that plane and the offset times the model scale off it; x stays where the path is.
TEST(Placement, PlaneProjectedPathKeepsTheModelOnThePolygonPlane) {
  motion::PlacementView v = plain_view(2.0f);
  v.frame.pan = {0.5f, 1, 0};
  // Polygon 0 is a decoy; polygon 1 lies in the plane y = -5 (a floor), its
  // vertices wound so their normal points down (it is turned up).
  const std::vector<float> polygons = {9, 0, 0, 0, 1, 0, 0, 0, 1, 0,  //
                                       12, 0, -5, 0, 4, -5, 0, 0, -5, 4, 0, -5, 0, -1};
  v.polygons = polygons;
  // A path along x a little above the floor, with a bend in z.
  std::vector<float> curve = fitted({-4, -3, 0, 0, -3, 2, 4, -3, 0});
  const int n = motion::spline_points(curve);
  std::vector<float> no_keys{-1};
  const Vec r = motion::reference_vector(curve, v);
  const motion::Placement free = motion::place(curve, no_keys, r, v, 0.3, nullptr, false);
  struct Case {
    float polygon, offset;
    bool corrected;
  } cases[] = {{1, 0, true}, {1, 0.8f, true}, {7, 0.8f, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    curve[2] = motion::kProjectedMark;
    curve[size_t(4 * n + 10)] = c.polygon;
    curve[size_t(4 * n + 11)] = c.offset;
    const motion::Placement p = motion::place(curve, no_keys, r, v, 0.3, nullptr, false);
    EXPECT_FLOAT_EQ(p.replay[0], free.replay[0]) << c.polygon;
    const double floor = (-5 + v.frame.pan[1]) * v.base_scale + c.offset * p.model_scale;
    EXPECT_NEAR(p.replay[1], c.corrected ? floor : free.replay[1], 1e-4) << c.polygon << " " << c.offset;
  }
  // Polygons of fewer than three vertices, or a damaged count, give no plane.
  motion::Vec g{1, 2, 3};
  const std::vector<float> two_vertices = {6, 0, 0, 0, 1, 1, 1, -1};
  v.polygons = two_vertices;
  EXPECT_FALSE(motion::plane_correction(v, 0, 0, 1, g));
  const std::vector<float> damaged = {1e9f, 0, 0, 0};
  v.polygons = damaged;
  EXPECT_FALSE(motion::plane_correction(v, 0, 0, 1, g));
  EXPECT_EQ(g, (motion::Vec{1, 2, 3}));
}

}  // namespace
