#include "texture/wraps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/model_state.h"

namespace texture {
namespace {

using Corner = std::array<float, 3>;

std::vector<float> model_of(const std::vector<std::array<Corner, 3>>& tris) {
  std::vector<float> m{0, 0, float(tris.size()), 1};
  for (const auto& t : tris) {
    for (const Corner& c : t) m.insert(m.end(), c.begin(), c.end());
    m.insert(m.end(), 15, 0.0f);
  }
  return m;
}

// s by hand: the direction of (x, y) as a share of a full turn.
float s_of(double x, double y) {
  double a = std::atan2(y, x);
  if (a < 0) a += 2 * std::numbers::pi;
  return float(a / (2 * std::numbers::pi));
}
// t by hand: the angle from +z as a share of half a turn.
float t_of(double x, double y, double z) {
  return float(std::acos(z / std::sqrt(x * x + y * y + z * z)) / std::numbers::pi);
}

TEST(SphericalWrap, ValuesFollowTheFormulasWithSeamPoleAndCentre) {
  const Corner c{1, 2, 3};  // the sphere's centre
  auto at = [&](float x, float y, float z) { return Corner{c[0] + x, c[1] + y, c[2] + z}; };
  const std::vector<float> m = model_of({
      // An ordinary triangle.
      {at(1, 0, 0), at(0, 1, 1), at(-1, 1, 0)},
      // Across the seam: s = 0.95, 0.05, 0.1; the corner nearest 0.5 (0.1) is below
      // 0.51, so 0.95 snaps to 0.
      {at(std::cos(0.95f * 2 * std::numbers::pi_v<float>), std::sin(0.95f * 2 * std::numbers::pi_v<float>), 0),
       at(std::cos(0.05f * 2 * std::numbers::pi_v<float>), std::sin(0.05f * 2 * std::numbers::pi_v<float>), 0),
       at(std::cos(0.1f * 2 * std::numbers::pi_v<float>), std::sin(0.1f * 2 * std::numbers::pi_v<float>), 0)},
      // A pole (straight above the centre) takes the s of the next corner (0.75);
      // that corner then decides the seam and lifts the third corner's s from 0 to 1.
      {at(0, 0, 2), at(0, -1, 0), at(1, 0, 0)},
      // A corner at the centre: a pole with t = 0.5.
      {at(0, 0, 0), at(-1, 0, 0), at(0, -1, 1)},
  });
  const std::vector<float> uv = spherical_wrap(m, c);
  ASSERT_EQ(uv.size(), 24u);
  const float expected[24] = {
      1 - s_of(1, 0), t_of(1, 0, 0), 1 - s_of(0, 1), t_of(0, 1, 1), 1 - s_of(-1, 1), t_of(-1, 1, 0),
      1 - 0.0f, 0.5f, 1 - 0.05f, 0.5f, 1 - 0.1f, 0.5f,
      1 - s_of(0, -1), 0, 1 - s_of(0, -1), 0.5f, 0, 0.5f,
      1 - s_of(-1, 0), 0.5f, 1 - s_of(-1, 0), 0.5f, 1 - s_of(0, -1), t_of(0, -1, 1),
  };
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_NEAR(uv[i], expected[i], 2e-6) << "value " << i;
    EXPECT_TRUE(std::isfinite(uv[i])) << "value " << i;
  }
  EXPECT_FLOAT_EQ(s_of(0, -1), 0.75f);
}

TEST(SphericalWrap, SeamSnapsTowardsTheHighSideWhenItsCornerDecides) {
  // s = 0.9, 0.6, 0.1: h = 0.1, 0.4, 0.1; the 0.6 corner decides and lifts 0.1 to 1.
  const Corner c{0, 0, 0};
  auto dir = [](float s) {
    return Corner{std::cos(s * 2 * std::numbers::pi_v<float>), std::sin(s * 2 * std::numbers::pi_v<float>), 0};
  };
  const std::vector<float> uv = spherical_wrap(model_of({{dir(0.9f), dir(0.6f), dir(0.1f)}}), c);
  EXPECT_NEAR(uv[0], 1 - 0.9f, 1e-6);
  EXPECT_NEAR(uv[2], 1 - 0.6f, 1e-6);
  EXPECT_NEAR(uv[4], 0.0f, 1e-6);
}

model::Connectivity strip_of_three() {
  // Triangles 1-2 share edge 1, 2-3 share edge 2; edge 3 claims neighbours 0 and 99.
  model::Connectivity conn;
  conn.triangle_edges = {1, 3, 0, 1, 2, 0, 2, 4, 0};
  conn.edges = {0, 1, 1, 2, 1, 2, 2, 3, 2, 5, 1, 99, 3, 4, 3, 0};
  return conn;
}

TEST(ConnectedTriangles, WalksSharedEdgesAndSkipsNumbersOutsideTheModel) {
  const model::Connectivity conn = strip_of_three();
  EXPECT_EQ(connected_triangles(conn, 3, 1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(connected_triangles(conn, 3, 3), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(connected_triangles(conn, 3, 4).empty());
  model::Connectivity bad = conn;
  bad.triangle_edges[1] = 77;  // an edge number beyond the edge list
  EXPECT_EQ(connected_triangles(bad, 3, 1), (std::vector<int>{1, 2, 3}));
}

TEST(SectionLoop, StartsNearestThePointAndStepsAcrossCutEdges) {
  const model::Connectivity conn = strip_of_three();
  const std::vector<float> centres{0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1};
  const std::vector<CutTriangle> cuts{{1, 1, 3}, {2, 1, 2}, {3, 1, 2}};
  EXPECT_EQ(section_loop(cuts, conn, centres, {2.1f, 0, 0}), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(section_loop(cuts, conn, centres, {-1, 0, 0}), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace texture
