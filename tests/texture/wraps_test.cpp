#include "texture/wraps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "model/model_state.h"
#include "motion/curve.h"
#include "texture/clip.h"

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


// An indexed model: vertices, then triangles as 1-based vertex numbers (the
// version-2 layout); the triangle records are filled from the vertices.
model::ModelState indexed_model(const std::vector<Corner>& vertices, const std::vector<std::array<int, 3>>& tris) {
  model::ModelState m;
  m.model = {float(vertices.size()), 0, float(tris.size()), 2};
  for (const auto& t : tris) {
    for (int v : t) m.model.insert(m.model.end(), vertices[size_t(v - 1)].begin(), vertices[size_t(v - 1)].end());
    m.model.insert(m.model.end(), 15, 0.0f);
    for (int v : t) m.indices.push_back(uint16_t(v));
  }
  for (const Corner& v : vertices) m.vertices.insert(m.vertices.end(), v.begin(), v.end());
  m.vertex_stride = 3;
  m.index_base = 1;
  return m;
}

std::vector<int32_t> all_of(size_t nt) {
  std::vector<int32_t> all;
  for (size_t t = 1; t <= nt; ++t) all.push_back(int32_t(t));
  return all;
}

float at_uv(const std::vector<float>& uv, int t, int k, int c) { return uv[size_t(6 * (t - 1) + 2 * k + c)]; }

// A cylinder of radius 2 and length 6 about a tilted axis from a, tessellated in
// kSides columns and kRings rings; column i sits at angle 2 pi (i + 0.25) / kSides
// from the wrap frame's first axis.
constexpr int kSides = 12, kRings = 4;

TEST(CylindricalWrap, TessellatedCylinderGetsAngleAndHeightWithTheSeamRepaired) {
  const Corner a{1, -2, 3}, b{1 + 6 * 0.6f, -2, 3 + 6 * 0.8f};  // axis (0.6, 0, 0.8), length 6
  const std::vector<float> rec = cylinder_record(a, b, 1.0f);
  ASSERT_EQ(rec.size(), size_t(kCylinderWords));
  // The wrap frame's first two axes, read back from the surface at u = 0 and u = 0.25.
  const std::array<float, 12> s0 = evaluate_cylinder(rec, 0, 0), s1 = evaluate_cylinder(rec, 0.25f, 0);
  Corner e1, e2;
  for (size_t i = 0; i < 3; ++i) e1[i] = s0[i] - a[i], e2[i] = s1[i] - a[i];  // radius 1
  std::vector<Corner> verts;
  for (int j = 0; j <= kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      const double th = 2 * std::numbers::pi * (i + 0.25) / kSides, h = 6.0 * j / kRings;
      Corner p;
      for (size_t c = 0; c < 3; ++c)
        p[c] = float(a[c] + 2 * (std::cos(th) * e1[c] + std::sin(th) * e2[c]) + h * (b[c] - a[c]) / 6);
      verts.push_back(p);
    }
  std::vector<std::array<int, 3>> tris;
  auto vid = [](int i, int j) { return j * kSides + (i % kSides) + 1; };
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      tris.push_back({vid(i, j), vid(i + 1, j), vid(i + 1, j + 1)});
      tris.push_back({vid(i, j), vid(i + 1, j + 1), vid(i, j + 1)});
    }
  const model::ModelState m = indexed_model(verts, tris);
  std::vector<float> uv;
  cylinder_wrap_coordinates(m, rec, all_of(tris.size()), uv);
  for (size_t t = 1; t <= tris.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = tris[t - 1][size_t(k)] - 1, i = v % kSides, j = v / kSides;
      // Column 0 of the seam triangles (the last column's) is lifted from u = 0.25/12 by a whole turn.
      const bool seam = i == 0 && tris[t - 1][0] % kSides == 0;
      const float u = float((i + 0.25) / kSides) + (seam ? 1.0f : 0.0f);
      EXPECT_NEAR(at_uv(uv, int(t), k, 0), seam ? 1.0f : u, 2e-5) << "triangle " << t << " corner " << k;
      EXPECT_NEAR(at_uv(uv, int(t), k, 1), float(j) / kRings, 2e-5) << "triangle " << t << " corner " << k;
    }
}

TEST(CylindricalWrap, NearestParametersLeaveOnlyAPerpendicularResidual) {
  const std::vector<float> rec = cylinder_record({0.5f, 1, -1}, {2, 3, 4}, 1.5f);
  ASSERT_FALSE(rec.empty());
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> coord(-4, 5);
  int checked = 0;
  for (int n = 0; n < 500; ++n) {
    const float p[3] = {coord(gen), coord(gen), coord(gen)};
    const std::array<float, 2> q = cylinder_parameters(rec, p);
    ASSERT_TRUE(q[0] >= 0 && q[0] <= 1 && q[1] >= 0 && q[1] <= 1);
    if (q[1] <= 0.001f || q[1] >= 0.999f) continue;  // beyond an end: v clamped
    const std::array<float, 12> s = evaluate_cylinder(rec, q[0], q[1]);
    double r[3], du = 0, dv = 0, rr = 0, uu = 0, vv = 0;
    for (int c = 0; c < 3; ++c) {
      r[c] = double(p[c]) - s[size_t(c)];
      du += r[c] * s[size_t(3 + c)], dv += r[c] * s[size_t(6 + c)], rr += r[c] * r[c];
      uu += double(s[size_t(3 + c)]) * s[size_t(3 + c)], vv += double(s[size_t(6 + c)]) * s[size_t(6 + c)];
    }
    // The residual has no part along either derivative: a local minimum of the distance.
    EXPECT_LT(std::fabs(du), 1e-3 * std::sqrt(rr * uu) + 1e-4) << n;
    EXPECT_LT(std::fabs(dv), 1e-3 * std::sqrt(rr * vv) + 1e-4) << n;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

TEST(CylindricalWrap, CoincidentPointsGiveNoSurfaceAndBadIndicesStayInside) {
  EXPECT_TRUE(cylinder_record({1, 2, 3}, {1, 2, 3}, 1).empty());
  EXPECT_TRUE(cylinder_record({0, 0, 0}, {NAN, 0, 0}, 1).empty());
  // Index values beyond NV and an index array shorter than the triangles: every
  // corner is computed on its own, nothing is read out of range, nothing is NaN.
  model::ModelState m = indexed_model({{1, 0, 0}, {0, 1, 1}, {-1, 0, 2}}, {{1, 2, 3}, {3, 2, 1}});
  m.indices[1] = 900;
  m.indices.resize(4);
  EXPECT_EQ(corner_vertex(m, 1, 1), -1);
  EXPECT_EQ(corner_vertex(m, 2, 1), -1);
  EXPECT_EQ(corner_vertex(m, 1, 0), 0);
  std::vector<float> uv;
  cylinder_wrap_coordinates(m, cylinder_record({0, 0, 0}, {0, 0, 2}, 1), std::vector<int32_t>{1, -2, 7, -9}, uv);
  ASSERT_EQ(uv.size(), 12u);
  for (float x : uv) EXPECT_TRUE(std::isfinite(x));
  EXPECT_NEAR(uv[1], 0.0f, 1e-6);  // corner at height 0
  EXPECT_NEAR(uv[5], 1.0f, 1e-6);  // corner at height 2
  EXPECT_NEAR(uv[0], 0.0f, 1e-6);  // on the frame's first axis
}

TEST(WrapRange, PlanesChooseWholeAndClippedTriangles) {
  // The axis runs along x from 0 to 10; triangles before, across the first plane,
  // between, across the second plane and beyond.
  auto tri = [](float x0, float x1) { return std::array<Corner, 3>{Corner{x0, 0, 0}, Corner{x1, 1, 0}, Corner{x0, 0, 1}}; };
  const std::vector<float> m = model_of({tri(-3, -1), tri(-1, 1), tri(2, 4), tri(9, 11), tri(12, 13)});
  struct Case {
    int choice;
    std::vector<int32_t> triangles;
    std::vector<float> clip;
  } cases[] = {
      {2, {-2, 3, 4, 5}, {7, 1, 0, 0, 0, 1, 0, 0}},
      {3, {1, 2, 3, -4}, {7, 1, 10, 0, 0, -1, 0, 0}},
      {4, {-2, 3, -4}, {13, 2, 0, 0, 0, 1, 0, 0, 10, 0, 0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    const RangeSelection r = range_selection(m, c.choice, {0, 0, 0}, {10, 0, 0}, {1, 0, 0});
    EXPECT_EQ(r.triangles, c.triangles) << "choice " << c.choice;
    EXPECT_EQ(r.clip, c.clip) << "choice " << c.choice;
  }
}

TEST(FlatMapping, PlanarQuadFillsTheUnitSquareAndTurnsWithItsFrame) {
  // A tilted 2 x 3 rectangle (normal along z) as two triangles sharing a diagonal.
  const model::ModelState m = indexed_model({{1, 1, 5}, {3, 1, 5}, {3, 4, 5}, {1, 4, 5}}, {{1, 2, 3}, {1, 3, 4}});
  const std::vector<int32_t> sel{1, 2};
  const FlatFrame f = flat_frame(m.model, sel, {1, 1, 5});
  ASSERT_NE(f[0], kNoFrame);
  std::vector<float> uv;
  flat_mapping(m, sel, f, uv);
  EXPECT_EQ(uv, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
  // Turned so that up points along -x: the picture turns by a quarter turn.
  flat_mapping(m, sel, turned_frame(f, {-1, 0, 0}), uv);
  EXPECT_EQ(uv, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1}));
  // Seen from above (normal along y), up becomes -z.
  const model::ModelState top = indexed_model({{0, 2, 0}, {0, 2, 1}, {1, 2, 1}}, {{1, 2, 3}});
  const FlatFrame ft = flat_frame(top.model, std::vector<int32_t>{1}, {0, 2, 0});
  EXPECT_FLOAT_EQ(ft[2 * 3 + 1], -1.0f);  // the up axis' z
}

TEST(FlatMapping, NoExtentMapsToZeroAndNoNormalGivesNoFrame) {
  // A triangle with all corners on one line gives no normal: no frame, nothing mapped.
  const model::ModelState line = indexed_model({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{1, 2, 3}});
  EXPECT_EQ(flat_frame(line.model, std::vector<int32_t>{1}, {0, 0, 0})[0], kNoFrame);
  // A sliver that is flat in the frame's up direction: v is 0, never NaN.
  const model::ModelState flat = indexed_model({{0, 0, 0}, {1, 0, 0}, {2, 0, 1e-30f}}, {{1, 2, 3}});
  FlatFrame f{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::vector<float> uv;
  flat_mapping(flat, std::vector<int32_t>{1}, f, uv);
  EXPECT_EQ(uv, (std::vector<float>{0, 0, 0.5f, 0, 1, 0}));
}

}  // namespace
}  // namespace texture

namespace texture {
namespace {

// The spine of a bent tube: the spline through three points off one line, and
// the tube of radius 1 along it.
std::vector<float> bent_tube() {
  const float centres[9] = {0, 0, 0, 4, 2.5f, 0.5f, 8, 0, 1};
  std::vector<float> spine(size_t(motion::kCurveFloats), 0.0f);
  EXPECT_EQ(motion::fit_spline(centres, 3, spine), motion::kCurveSpline);
  return tube_record(spine, 1.0f);
}

TEST(GeneralWrap, NearestTubeParametersFindTheFootOfTheNormal) {
  const std::vector<float> rec = bent_tube();
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec[0], 12.0f);
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> param(0.1f, 0.9f), off(-0.5f, 0.5f);
  for (int n = 0; n < 200; ++n) {
    const float u0 = param(gen), v0 = param(gen), d = off(gen);
    std::array<float, 12> s;
    ASSERT_TRUE(evaluate_surface(kSurfaceTube, rec, u0, v0, s));
    const double nl = std::sqrt(double(s[9]) * s[9] + double(s[10]) * s[10] + double(s[11]) * s[11]);
    ASSERT_GT(nl, 0);
    const float p[3] = {float(s[0] + d * s[9] / nl), float(s[1] + d * s[10] / nl), float(s[2] + d * s[11] / nl)};
    // The wrap's start: the along parameter from the spine's samples, the around one of the nearest grid column.
    std::array<float, 2> uv{0, std::round(v0 * 19) / 19};
    std::array<float, 12> at;
    EXPECT_EQ(nearest_parameters(kSurfaceTube, rec, p, uv, at), 0) << n;
    EXPECT_NEAR(uv[0], u0, 2e-3) << n;
    EXPECT_NEAR(uv[1], v0, 2e-3) << n;
    // A local minimum of the distance: no neighbouring parameter pair comes closer.
    auto dist = [&](float u, float v) {
      std::array<float, 12> q;
      evaluate_surface(kSurfaceTube, rec, u, v, q);
      return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
    };
    const double here = dist(uv[0], uv[1]);
    EXPECT_NEAR(here, std::fabs(d), 2e-3) << n;
    for (const auto& [du, dv] : {std::pair{0.01f, 0.0f}, {-0.01f, 0.0f}, {0.0f, 0.01f}, {0.0f, -0.01f}})
      EXPECT_GE(dist(uv[0] + du, uv[1] + dv), here - 1e-5) << n;
  }
}

TEST(GeneralWrap, TessellatedBentTubeGetsAroundAndAlongWithTheSeamRepaired) {
  const std::vector<float> rec = bent_tube();
  ASSERT_FALSE(rec.empty());
  // Vertices on the tube: column i around at v = (i + 0.25) / kSides, ring j along at u = j / kRings.
  std::vector<Corner> verts;
  for (int j = 0; j <= kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      std::array<float, 12> s;
      ASSERT_TRUE(evaluate_surface(kSurfaceTube, rec, float(j) / kRings, float((i + 0.25) / kSides), s));
      verts.push_back({s[0], s[1], s[2]});
    }
  std::vector<std::array<int, 3>> tris;
  auto vid = [](int i, int j) { return j * kSides + (i % kSides) + 1; };
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      tris.push_back({vid(i, j), vid(i + 1, j), vid(i + 1, j + 1)});
      tris.push_back({vid(i, j), vid(i + 1, j + 1), vid(i, j + 1)});
    }
  const model::ModelState m = indexed_model(verts, tris);
  std::vector<float> uv;
  tube_wrap_coordinates(m, rec, all_of(tris.size()), uv);
  ASSERT_EQ(uv.size(), tris.size() * 6);
  for (size_t t = 1; t <= tris.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = tris[t - 1][size_t(k)] - 1, i = v % kSides, j = v / kSides;
      const bool seam = i == 0 && tris[t - 1][0] % kSides == 0;
      EXPECT_NEAR(at_uv(uv, int(t), k, 0), seam ? 1.0f : float((i + 0.25) / kSides), 2e-3)
          << "triangle " << t << " corner " << k;
      EXPECT_NEAR(at_uv(uv, int(t), k, 1), float(j) / kRings, 2e-3) << "triangle " << t << " corner " << k;
    }
}

TEST(GeneralWrap, StraightSpineAndDegenerateInputsGiveFiniteValues) {
  // Three centres in line: the tube has no bend and is never turned.
  const float line[9] = {0, 0, 0, 0, 0, 1, 0, 0, 2};
  std::vector<float> spine(size_t(motion::kCurveFloats), 0.0f);
  ASSERT_EQ(motion::fit_spline(line, 3, spine), motion::kCurveSpline);
  const std::vector<float> rec = tube_record(spine, 0.5f);
  ASSERT_FALSE(rec.empty());
  for (const float p : {0.0f, 0.3f, 1.0f}) {
    const float q[3] = {0.5f, 0, 2 * p};
    std::array<float, 2> uv{0, 0};
    std::array<float, 12> at;
    nearest_parameters(kSurfaceTube, rec, q, uv, at);
    EXPECT_NEAR(std::hypot(at[0] - q[0], at[1] - q[1], at[2] - q[2]), 0, 2e-3);
  }
  // A point on the spine itself, a zero radius and an empty spine: no NaN, no surface.
  const float on_axis[3] = {0, 0, 1};
  std::array<float, 2> uv{0.5f, 0.5f};
  std::array<float, 12> at{};
  nearest_parameters(kSurfaceTube, rec, on_axis, uv, at);
  for (float x : at) EXPECT_TRUE(std::isfinite(x));
  EXPECT_TRUE(std::isfinite(uv[0]) && std::isfinite(uv[1]));
  EXPECT_TRUE(tube_record(spine, 0).empty());
  EXPECT_TRUE(tube_record(std::vector<float>{-1}, 1).empty());
  EXPECT_FALSE(evaluate_surface(99, rec, 0, 0, at));
}

}  // namespace
}  // namespace texture

namespace texture {
namespace {

// A flat 6 x 6 grid of unit cells in z = 0, two triangles per cell, vertices shared.
constexpr int kCells = 6;
model::ModelState flat_grid() {
  std::vector<Corner> verts;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) verts.push_back({float(i), float(j), 0});
  auto vid = [](int i, int j) { return j * (kCells + 1) + i + 1; };
  std::vector<std::array<int, 3>> tris;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      tris.push_back({vid(i, j), vid(i + 1, j), vid(i + 1, j + 1)});
      tris.push_back({vid(i, j), vid(i + 1, j + 1), vid(i, j + 1)});
    }
  return indexed_model(verts, tris);
}

TEST(PointInLoop, CrossingsAndTheNearBand) {
  const std::vector<float> square{0, 0, 2, 0, 2, 2, 0, 2, 0, 0};
  const struct {
    float x, y;
    bool inside;
  } cases[] = {
      {1, 1, true},          {3, 1, false},      {-0.5f, 1, false}, {1, 2.5f, false},
      {2.0002f, 1, true},    // within about 0.0007 of an edge
      {2.002f, 1, false},    {1, 0, true},       {0, 0, true},       // on the loop
      {1, 0.00005f, true},   // at a corner's height: y difference taken as zero
  };
  for (const auto& c : cases) EXPECT_EQ(point_in_loop(square, c.x, c.y), c.inside) << c.x << ", " << c.y;
  EXPECT_FALSE(point_in_loop(std::vector<float>{0, 0, 1, 1}, 0.5f, 0.5f));  // no area
}

TEST(LoopArea, GrowsOverAFlatGridListingEachTriangleOnceAndClipsExactlyTheCrossedOnes) {
  model::ModelState m = flat_grid();
  const model::Connectivity conn = model::build_connectivity(m.indices);
  // A square loop from (1.5, 1.5) to (4.5, 4.5), clicked anticlockwise and closed.
  const std::vector<float> loop{1.5f, 1.5f, 0, 4.5f, 1.5f, 0, 4.5f, 4.5f, 0, 1.5f, 4.5f, 0, 1.5f, 1.5f, 0};
  const std::array<float, 3> centre{2.7f, 2.7f, 0}, viewer{0, 0, 1};
  const FlatFrame frame = loop_frame(loop, centre, viewer);
  ASSERT_NE(frame[0], kNoFrame);
  const int nt = kCells * kCells * 2;
  // The centre triangle: cell (2, 2), its first triangle.
  LoopArea area = grow_loop_area(m, conn, (2 * kCells + 2) * 2 + 1, loop, frame);
  std::vector<float> uv;
  trim_loop_area(m, area, uv);
  std::vector<int> listed(size_t(nt) + 1, 0);
  for (int32_t e : area.triangles) {
    const int t = e < 0 ? -e : e;
    ASSERT_TRUE(t >= 1 && t <= nt);
    EXPECT_EQ(listed[size_t(t)], 0) << "triangle " << t << " listed twice";
    listed[size_t(t)] = e;
  }
  const float* tris = m.model.data() + model::kHeaderFloats;
  for (int t = 1; t <= nt; ++t) {
    const float* tri = tris + size_t(t - 1) * model::kTriangleFloats;
    int inside = 0;
    for (int k = 0; k < 3; ++k)
      inside += tri[3 * k] > 1.5f && tri[3 * k] < 4.5f && tri[3 * k + 1] > 1.5f && tri[3 * k + 1] < 4.5f ? 1 : 0;
    // Every grid triangle that overlaps the square has a corner strictly inside it.
    const int expected = inside == 3 ? t : inside > 0 ? -t : 0;
    EXPECT_EQ(listed[size_t(t)], expected) << "triangle " << t;
  }
  // Whole triangles and the kind-3 clip of the cut ones cover the square exactly (area 9).
  const std::vector<float> clip = loop_clip_data(loop, centre, viewer);
  double covered = 0;
  for (int32_t e : area.triangles) {
    std::vector<float> pieces;
    const float* tri = tris + size_t((e < 0 ? -e : e) - 1) * model::kTriangleFloats;
    if (e > 0) pieces.assign(tri, tri + model::kTriangleFloats);
    else clip_triangle(clip, tri, pieces);
    for (size_t p = 0; p + model::kTriangleFloats <= pieces.size(); p += model::kTriangleFloats) {
      const float* q = pieces.data() + p;
      covered += std::fabs((q[3] - q[0]) * (q[7] - q[1]) - (q[6] - q[0]) * (q[4] - q[1])) / 2;
    }
  }
  EXPECT_NEAR(covered, 9.0, 1e-4);
  // The trimmed mapping: every listed corner within the unit square, the classified
  // vertices' rectangle (the grown ring from 1 to 5) spanning it.
  for (int32_t e : area.triangles) {
    const int t = e < 0 ? -e : e;
    for (int k = 0; k < 6; ++k) {
      const float c = uv[size_t(6 * (t - 1) + k)];
      EXPECT_TRUE(c >= 0 && c <= 1) << t;
    }
  }
}

TEST(LoopArea, CentroidInsideAcceptsATriangleWithAllCornersOutside) {
  // One big triangle around a small loop: no corner inside, the centroid is.
  model::ModelState m = indexed_model({{-10, -10, 0}, {20, -10, 0}, {-10, 20, 0}}, {{1, 2, 3}});
  const std::vector<float> loop{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0};
  const FlatFrame frame = loop_frame(loop, {0, 0, 0}, {0, 0, 1});
  LoopArea area = grow_loop_area(m, model::Connectivity{}, 1, loop, frame);
  ASSERT_EQ(area.triangles, (std::vector<int32_t>{1}));
  std::vector<float> uv;
  trim_loop_area(m, area, uv);
  EXPECT_EQ(area.triangles, (std::vector<int32_t>{-1}));
  // No frame (a viewing direction along the first point's offset) grows nothing.
  EXPECT_EQ(loop_frame(loop, {0, 0, 0}, {-1, -1, 0})[0], kNoFrame);
}

}  // namespace
}  // namespace texture
