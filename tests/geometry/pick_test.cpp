/*
 * Checks the picking arithmetic directly, with small models and rays whose answers can be worked
 * out by hand. The tests go from rays against triangles, through the conversion between pixels and
 * model points, to plane sections and saved views. They share no state, and the last argument of
 * pick_triangles chooses between the front-most hit (2) and a list of hits (1 and 4).
 */
#include "geometry/pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/triangle_model.h"
#include "model/model_box.h"

namespace {

using geometry::Vec3;

using geometry_test::make_model;

// Looking down -z from the front: the identity view.
geometry::ViewParams front_view() {
  geometry::ViewParams v;
  v.width = 800;
  v.height = 600;
  v.pixel_unit = 0.01f;
  return v;
}

TEST(Pick, EqualDepthReturnsTheSmallerTriangleNumber) {
  // Two identical triangles: the same depth everywhere.
  auto m = make_model({{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}, {{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}});
  // The ray starts at z = 5 and points toward the viewer, away from the model. It has to count as
  // a line without ends, or nothing would be hit.
  auto hits = geometry::pick_triangles(m, {{0, 0, 5}, {0, 0, 1}}, 2);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].triangle, 1);
  auto all = geometry::pick_triangles(m, {{0, 0, 5}, {0, 0, 1}}, 1);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].triangle, 1);
}

TEST(Pick, SharedEdgeHitsBothAndTheFrontMostWins) {
  // Two triangles sharing the edge x = 0, the second one nearer the viewer.
  auto m = make_model({{{{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}}}, {{{0, -1, 0.5f}, {1, -1, 0.5f}, {0, 1, 0.5f}}}});
  // The ray meets the shared edge itself, so both triangles count as hit and depth decides between
  // them.
  geometry::Ray ray{{0, 0, 5}, {0, 0, 1}};
  EXPECT_EQ(geometry::pick_triangles(m, ray, 4).size(), 2u);
  auto front = geometry::pick_triangles(m, ray, 2);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].triangle, 2);
  EXPECT_NEAR(front[0].point.z, 0.5f, 1e-5f);
}

TEST(Pick, RayParallelToATriangleMissesIt) {
  // The stored normals face +z in these test models, so only the corners show that this triangle
  // lies in y = 0.
  auto m = make_model({{{{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}}});  // in the plane y = 0
  // Rays parallel to the triangle's plane, just beside it, over its middle.
  EXPECT_TRUE(geometry::pick_triangles(m, {{0, 0.01f, 0}, {0, 0, 1}}, 4).empty());
  EXPECT_TRUE(geometry::pick_triangles(m, {{0, -0.01f, 0}, {1, 0, 0}}, 4).empty());
}

TEST(Pick, InsideAndOutsideOfATriangle) {
  // The slanted edge is 3x + 4y = 12. (2, 1.5) lies on it, and (2.0005, 1.5) is 0.0003 outside,
  // which is tolerated. (5, -1) gives 11 and passes that edge, but fails at y = 0.
  const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 3, 0};
  struct Case { Vec3 p; bool inside; };
  const Case cases[] = {{{1, 1, 0}, true},      {{2, 1.5f, 0}, true},        {{2.0005f, 1.5f, 0}, true},
                        {{3, 3, 0}, false},     {{-0.5f, 1, 0}, false},      {{4.0f, 0.0f, 0}, true},
                        {{-0.0005f, 1, 0}, true}, {{5, -1, 0}, false}};
  for (const Case& k : cases) EXPECT_EQ(geometry::point_in_triangle(a, b, c, k.p), k.inside) << k.p.x << "," << k.p.y;
}

TEST(Pick, FrontMostIsFoundBehindMoreThanTheListLimit) {
  // 400 far triangles first, the near one last: a list cut at 300 would lose it.
  std::vector<std::array<Vec3, 3>> tris;
  for (int i = 0; i < 400; ++i) tris.push_back({{{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}}});
  tris.push_back({{{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}}});
  auto m = make_model(tris);
  geometry::Ray ray{{0, 0, 5}, {0, 0, 1}};
  EXPECT_EQ(geometry::pick_triangles(m, ray, 4).size(), geometry::kMaxHits);
  // The front-most search has to compare all 401 hits before any limit applies.
  auto front = geometry::pick_triangles(m, ray, 2);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].triangle, 401);
}

TEST(Pick, ScreenModelScreenRoundTripsWithinAPixel) {
  auto dirs = geometry::random_unit_vectors(40, 5);
  for (float zoom : {0.002f, 0.01f, 0.37f}) {
    for (const Vec3& d : dirs) {
      geometry::ViewParams v = front_view();
      geometry::Mat3 r;
      ASSERT_TRUE(geometry::basis_from_normal(d, true, r));
      // The basis fills the first nine entries; entries 9 and 10 are set separately below.
      std::copy(r.m.begin(), r.m.end(), v.rotation.begin());
      v.rotation[9] = 0.3f;
      v.rotation[10] = -0.2f;
      v.pan = {0.5f, 0.25f, -1};
      v.pixel_unit = zoom;
      for (auto [px, py] : {std::pair{400, 300}, std::pair{17, 590}, std::pair{799, 3}}) {
        auto back = geometry::model_to_screen(v, geometry::screen_to_model(v, px, py));
        // Pixels are whole numbers, so one pixel is allowed for rounding.
        EXPECT_LE(std::abs(back.x - px), 1);
        EXPECT_LE(std::abs(back.y - py), 1);
      }
    }
  }
}

TEST(Pick, ShadedModeShiftsClicksByTheOffset) {
  geometry::ViewParams v = front_view();
  Vec3 plain = geometry::screen_to_model(v, 401, 302);
  v.shaded = true;
  // Shaded mode adds 1 to x and 2 to y, so (400, 300) matches the plain click at (401, 302).
  Vec3 shaded = geometry::screen_to_model(v, 400, 300);
  EXPECT_FLOAT_EQ(plain.x, shaded.x);
  EXPECT_FLOAT_EQ(plain.y, shaded.y);
}

TEST(Section, PositiveSideAndCutTrianglesWithTheirEdges) {
  auto m = make_model({{{{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}},      // wholly at x > 1
                       {{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}},      // cut by x = 1 on edges 1 and 2
                       {{{-3, 0, 0}, {-2, 0, 0}, {-3, 1, 0}}}});  // wholly behind
  // Point and normal are both (1, 0, 0), the plane x = 1. It cuts triangle 2 at (1, 0) and (1,
  // 0.5), hence the centre's y of 0.25.
  auto s = geometry::model_section(m, {1, 0, 0}, {1, 0, 0});
  EXPECT_EQ(s.positive, std::vector<int>{1});
  ASSERT_EQ(s.cut.size(), 1u);
  EXPECT_EQ(s.cut[0].triangle, 2);
  EXPECT_EQ(s.cut[0].edge_a, 1);
  EXPECT_EQ(s.cut[0].edge_b, 2);
  auto centre = geometry::section_centre(m, {1, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(centre.ok);
  EXPECT_NEAR(centre.centre.x, 1.0f, 1e-5f);
  EXPECT_NEAR(centre.centre.y, 0.25f, 1e-5f);
}

TEST(SavedView, SaveAndRestoreModes) {
  geometry::ViewParams v = front_view();
  v.rotation[9] = 7;
  v.pan = {1, 2, 3};
  auto saved = geometry::save_view(v, 450.0f);
  geometry::ViewParams w = front_view();
  float scale = 1;
  // Mode 3 brings back the rotation entries but leaves pan and scale; mode 2 on the same view then
  // restores those. The reverse order would hide what mode 3 leaves alone.
  geometry::restore_view(saved, 3, w, scale);
  EXPECT_EQ(w.rotation[9], 7);
  EXPECT_EQ(w.pan.x, 0);
  EXPECT_EQ(scale, 1);
  geometry::restore_view(saved, 2, w, scale);
  EXPECT_EQ(w.pan.z, 3);
  EXPECT_EQ(scale, 450.0f);
}

}  // namespace
