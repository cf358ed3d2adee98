/*
 * Checks the triangle centres, bounding box and size that compute_centres_and_box derives from a
 * model, and the default view matrix. Meshes pass through the tri encoder, parser and model
 * builder first, so the box is computed from the layout a real file gives.
 */
#include "model/model_box.h"

#include <gtest/gtest.h>

#include "model/model_record.h"
#include "model/tri_file.h"
#include "model_fixtures.h"

namespace model {
namespace {

ModelState state_of(const std::vector<float>& xyz, const std::vector<uint16_t>& idx) {
  TriFile f;
  EXPECT_TRUE(parse_tri(encode_tri_v1(xyz, idx), f));
  ModelState s;
  s.model = build_model(f, 1);
  return s;
}

TEST(ModelBox, CentresAndBoxOfCentroids) {
  ModelState s = state_of({0, 0, 0, 3, 0, 0, 0, 3, 0, 10, 10, 10}, {0, 1, 2, 1, 3, 2});
  compute_centres_and_box(s);
  ASSERT_EQ(s.centres.size(), 8u);
  EXPECT_FLOAT_EQ(s.centres[0], 1.0f);
  EXPECT_FLOAT_EQ(s.centres[1], 1.0f);
  EXPECT_FLOAT_EQ(s.centres[2], 0.0f);
  // The fourth value is the squared distance to the farthest corner: 2 * 2 + 1 * 1 = 5, against 2
  // for corner (0, 0, 0).
  EXPECT_FLOAT_EQ(s.centres[3], 5.0f);  // corner (3, 0, 0) is sqrt(5) from (1, 1, 0)
  // Second centroid (13/3, 13/3, 10/3).
  EXPECT_FLOAT_EQ(s.box[0], 1.0f);
  EXPECT_FLOAT_EQ(s.box[1], 13.0f / 3);
  EXPECT_FLOAT_EQ(s.box[4], 0.0f);
  EXPECT_FLOAT_EQ(s.box[5], 10.0f / 3);
  // Size is the largest extent of the box; here x gives 13/3 - 1 and z gives 10/3 - 0, both 10/3.
  EXPECT_FLOAT_EQ(s.size, 10.0f / 3);
  EXPECT_EQ(s.box[6], s.size);
}

TEST(ModelBox, ModelsWithoutExtentGetTheFiveUnitBox) {
  struct Case {
    const char* name;
    std::vector<float> xyz;
    std::vector<uint16_t> idx;
  };
  // Both centroids of the second case fall on (2, 2, 2), yet its box is centred on the origin.
  const Case cases[] = {
      {"no triangles", {}, {}},
      {"all in one point", {2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 2, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    ModelState s = state_of(c.xyz, c.idx);
    compute_centres_and_box(s);
    EXPECT_EQ(s.size, 5.0f) << c.name;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(s.box[2 * axis], -2.5f) << c.name;
      EXPECT_EQ(s.box[2 * axis + 1], 2.5f) << c.name;
    }
  }
}

TEST(ModelBox, DeletedTrianglesDoNotWidenTheBox) {
  ModelState s = state_of(model_test::cube_vertices(), model_test::cube_indices());
  // A deleted triangle keeps its slot in the model, with all its floats set to kUnset.
  for (int i = 0; i < kTriangleFloats; ++i) s.model[kHeaderFloats + i] = kUnset;
  compute_centres_and_box(s);
  EXPECT_GE(s.box[0], 0.0f);
  EXPECT_LE(s.size, 1.0f);
}

TEST(ModelRecord, DefaultViewLooksAlongOneOneOne) {
  // Every third value of the first nine forms the viewing axis, (1, 1, 1) / sqrt(3) = 0.577350 per
  // component.
  const std::array<float, 12> v = default_view();
  const float expected[12] = {-0.707107f, -0.408248f, 0.577350f, 0.707107f, -0.408248f, 0.577350f,
                              0.0f,       0.816497f,  0.577350f, 0.0f,      0.0f,       0.0f};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], expected[i], 1e-5f) << i;
}

}  // namespace
}  // namespace model
