#include "model/connectivity.h"

#include <gtest/gtest.h>

#include <string>

#include "base/notify.h"
#include "model/tri_file.h"
#include "model/vec3.h"
#include "model_fixtures.h"

namespace model {
namespace {

int boundary_edges(const Connectivity& c) {
  int n = 0;
  for (int e = 0; e < c.edge_count(); ++e) n += c.edges[4 * e + 3] == 0;
  return n;
}

TEST(Connectivity, ClosedCubeHasEighteenSharedEdges) {
  const Connectivity c = build_connectivity(model_test::cube_indices());
  EXPECT_EQ(c.edge_count(), 18);
  EXPECT_EQ(boundary_edges(c), 0);
  ASSERT_EQ(c.triangle_edges.size(), 36u);
  for (int32_t e : c.triangle_edges) EXPECT_TRUE(e >= 1 && e <= 18);
  for (int e = 0; e < 18; ++e) EXPECT_LT(c.edges[4 * e], c.edges[4 * e + 1]);
}

TEST(Connectivity, OpenBoxHasFourBoundaryEdges) {
  const Connectivity c = build_connectivity(model_test::open_box_indices());
  EXPECT_EQ(c.edge_count(), 17);  // the lid's diagonal is gone
  EXPECT_EQ(boundary_edges(c), 4);
}

TEST(Connectivity, ExactLayoutForSharedThirdAndDegenerateTriangles) {
  // Triangles 1-3 all use edge (0, 1); triangle 4 repeats a vertex.
  const std::vector<uint16_t> idx = {0, 1, 2, 1, 0, 3, 0, 1, 4, 5, 5, 6};
  const Connectivity c = build_connectivity(idx);
  const std::vector<int32_t> expected_tri = {1, 2, 3, 1, 4, 5, 6, 7, 8, 0, 0, 0};
  const std::vector<int32_t> expected_edges = {
      0, 1, 1, 2,  // shared by the first two triangles
      1, 2, 1, 0,  //
      0, 2, 1, 0,  //
      0, 3, 2, 0,  // (0, 3) from triangle 2's edge (0, 3)
      1, 3, 2, 0,  //
      1, 0, 3, 0,  // the third triangle on (0, 1): reversed, alone
      1, 4, 3, 0,  //
      0, 4, 3, 0};
  EXPECT_EQ(c.triangle_edges, expected_tri);
  EXPECT_EQ(c.edges, expected_edges);
}

TEST(Connectivity, ReportsTwentyProgressSteps) {
  std::vector<std::string> texts;
  base::set_progress_handler([&](const std::string& t) { texts.push_back(t); });
  std::vector<uint16_t> idx;
  for (uint16_t t = 0; t < 200; ++t) idx.insert(idx.end(), {t, uint16_t(t + 1), uint16_t(t + 2)});
  build_connectivity(idx);
  base::set_progress_handler({});
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts.front(), "processing 01/20");
  EXPECT_EQ(texts.back(), "processing 20/20");
}

// A corner whose stored normal points away from its face gets the average of the
// neighbouring faces within 60 degrees of its own; good corners stay as they are.
TEST(Connectivity, RepairReplacesNormalsThatPointAway) {
  // A flat strip of two triangles in z = 0 and a wall at x = 1 folded up 90 degrees.
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1};
  const std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
  TriFile f;
  ASSERT_TRUE(parse_tri(encode_tri_v1(xyz, idx), f));
  std::vector<float> m = build_model(f, 2);  // flat normals
  float* bad = &m[kHeaderFloats + kTriangleFloats * 0 + kNormalOffset + 3 * 1];  // t1 corner at vertex 1
  store(bad, {0, 0, -1});
  float* good = &m[kHeaderFloats + kTriangleFloats * 2 + kNormalOffset];  // wall corner at vertex 1
  const Vec3 wall_before = load(good);
  repair_normals(m, build_connectivity(idx));
  // Vertex 1 gathers t1 and t2 (flat, +z) and the wall's two corners (-x side faces):
  // only the flat ones lie within 60 degrees of t1's face.
  const Vec3 fixed = load(bad);
  EXPECT_FLOAT_EQ(fixed.z, 1.0f);
  EXPECT_FLOAT_EQ(fixed.x, 0.0f);
  EXPECT_EQ(load(good).x, wall_before.x);
  EXPECT_EQ(load(good).z, wall_before.z);
}

TEST(Connectivity, UvCacheIsResetPerVertex) {
  ModelState s;
  s.vertices.assign(12, 0.0f);
  s.vertex_stride = 3;
  prepare_uv_cache(s);
  ASSERT_EQ(s.uv_cache.size(), 8u);
  EXPECT_EQ(s.uv_cache[0], kUnset);
  EXPECT_EQ(s.uv_cache[6], kUnset);
}

}  // namespace
}  // namespace model
