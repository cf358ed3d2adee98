/*
 * Most checks here are by property rather than by stored result: random inputs go through a
 * function, and the test asserts what must hold of the output, such as orthonormal columns or a
 * transform undone by its inverse. Fixed inputs then cover the degenerate cases that random ones
 * are unlikely to hit, such as parallel lines and a zero vector.
 */
#include "geometry/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using geometry::Mat3;
using geometry::Vec3;

constexpr float kTol = 1e-4f;

void expect_near(Vec3 a, Vec3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Unit length and pairwise right angles also hold for a mirror image; the determinant of +1 rather
// than -1 is what makes it a rotation.
void expect_rotation(const Mat3& r) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(geometry::dot(r.column(i), r.column(i)), 1.0f, kTol);
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(geometry::dot(r.column(i), r.column(j)), 0.0f, kTol);
  }
  EXPECT_NEAR(geometry::determinant(r.column(0), r.column(1), r.column(2)), 1.0f, kTol);
}

TEST(VecMath, BasesAreRightHandedRotationsOverManyDirections) {
  auto dirs = geometry::random_unit_vectors(500, 7);
  auto ups = geometry::random_unit_vectors(500, 8);
  for (size_t i = 0; i < dirs.size(); ++i) {
    Mat3 r;
    // The factor 3 makes the later check on column 2 also prove that the normal is brought to unit
    // length.
    ASSERT_TRUE(geometry::basis_from_normal(dirs[i] * 3.0f, false, r));
    expect_rotation(r);
    expect_near(r.column(2), dirs[i]);
    // A random up vector can fall almost along the direction, which leaves no basis to check, so a
    // false result is skipped.
    if (geometry::basis_from_direction(dirs[i], ups[i], r)) {
      expect_rotation(r);
      expect_near(r.column(2), dirs[i]);
    }
  }
  Mat3 r;
  ASSERT_TRUE(geometry::basis_from_normal({0, 0, -2}, false, r));  // vertical: fixed u and v
  expect_rotation(r);
  EXPECT_FALSE(geometry::basis_from_normal({0, 0, 1e-6f}, false, r));
  // The second vector is twice the first, so the two span no plane and no basis can be built.
  EXPECT_FALSE(geometry::basis_from_direction({1, 0, 0}, {2, 0, 0}, r));
}

TEST(VecMath, TransformModesInvertEachOther) {
  auto dirs = geometry::random_unit_vectors(200, 3);
  for (size_t i = 0; i + 1 < dirs.size(); ++i) {
    Mat3 r;
    ASSERT_TRUE(geometry::basis_from_normal(dirs[i], false, r));
    Vec3 t = dirs[i + 1] * 5.0f, p{1.5f, -2.0f, 0.25f};
    // Mode 4 must undo mode 2, and mode 3 must undo mode 1, for the same matrix and offset.
    expect_near(geometry::transform(r, t, geometry::transform(r, t, p, 2), 4), p);
    expect_near(geometry::transform(r, t, geometry::transform(r, t, p, 1), 3), p);
    // The inverse of a rotation is its transpose, so mode 1 with the transposed matrix must equal
    // mode 3 with the matrix itself.
    expect_near(geometry::transform(geometry::transpose(r), t, p, 1), geometry::transform(r, t, p, 3));
  }
}

TEST(VecMath, ClosestPointsJoinPerpendicularToBothLines) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-10, 10);
  for (int i = 0; i < 300; ++i) {
    Vec3 l1{u(gen), u(gen), u(gen)}, d1{u(gen), u(gen), u(gen)}, l2{u(gen), u(gen), u(gen)}, d2{u(gen), u(gen), u(gen)};
    auto c = geometry::closest_points(l1, d1, l2, d2);
    if (!c.ok) continue;
    Vec3 j = c.p2 - c.p1;
    float scale = std::sqrt(geometry::dot(j, j)) + 1.0f;
    // Dividing by the length of d1 leaves the part of j along that line. The tolerance grows with
    // the gap: a joining vector 9 long is allowed 2e-3 * 10 = 0.02.
    EXPECT_NEAR(geometry::dot(j, d1) / std::sqrt(geometry::dot(d1, d1)), 0.0f, 2e-3f * scale);
    EXPECT_NEAR(geometry::dot(j, d2) / std::sqrt(geometry::dot(d2, d2)), 0.0f, 2e-3f * scale);
  }
  auto parallel = geometry::closest_points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0});
  EXPECT_FALSE(parallel.ok);
  EXPECT_EQ(parallel.s, 0.0f);
}

TEST(VecMath, LinePlaneCases) {
  const Vec3 pp{0, 0, 2}, n{0, 0, 1};
  struct Case { Vec3 l, d; bool fail_parallel, ok; Vec3 want; };
  const Case cases[] = {
      {{1, 1, 0}, {0, 0, 1}, true, true, {1, 1, 2}},     // crossing
      {{1, 1, 0}, {1, 0, 0}, true, false, {-9999, 0, 0}},  // parallel, failing mode
      {{1, 1, 2}, {1, 0, 0}, true, true, {1, 1, 2}},     // the line point lies in the plane
      {{1, 1, 0}, {0, 0, 0}, true, true, {1, 1, 0}},     // no direction: the line point
  };
  for (const Case& c : cases) {
    auto x = geometry::line_plane(pp, n, c.l, c.d, c.fail_parallel);
    EXPECT_EQ(x.ok, c.ok);
    expect_near(x.point, c.want);
  }
  // With fail_parallel false a parallel line gives a point very far along its direction instead of
  // the -9999 marker.
  EXPECT_GT(geometry::line_plane(pp, n, {0, 0, 0}, {1, 0, 0}, false).point.x, 1e19f);
}

TEST(VecMath, SmallHelpers) {
  Vec3 z{0, 0, 0};
  EXPECT_FALSE(geometry::normalise_in_place(z));
  // The last argument picks the measure. For differences 3, 4, 12, mode 0 gives 9 + 16 + 144 = 169
  // and mode 1 its root 13; mode 2 leaves z out, 9 + 16 = 25, and mode 3 is the root of that.
  EXPECT_EQ(geometry::distance({0, 0, 0}, {3, 4, 12}, 0), 169.0f);
  EXPECT_EQ(geometry::distance({0, 0, 0}, {3, 4, 12}, 1), 13.0f);
  EXPECT_EQ(geometry::distance({0, 0, 0}, {3, 4, 12}, 2), 25.0f);
  EXPECT_EQ(geometry::distance({0, 0, 0}, {3, 4, 12}, 3), 5.0f);
  // The distance -3 is squared but keeps its sign, so the side of the plane is not lost.
  EXPECT_EQ(geometry::signed_sq_plane_distance({0, 0, -3}, {0, 0, 0}, {0, 0, 1}), -9.0f);
  auto lp = geometry::point_to_line({0, 0, 0}, {1, 0, 0}, {5, 2, 0});
  expect_near(lp.point, {5, 0, 0});
  EXPECT_EQ(lp.sq_distance, 4.0f);
}

}  // namespace
