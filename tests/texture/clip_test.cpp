#include "texture/clip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_state.h"

namespace texture {
namespace {

// A triangle record: corners (0,0,0), (2,0,0), (0,2,0), normals (0,0,1) with
// corner 1's normal (1,0,0), texture coordinates (0,0), (1,0), (0,1).
std::array<float, 24> triangle() {
  return {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
}

std::vector<float> plane_clip(std::array<float, 6> a) { return {7, 1, a[0], a[1], a[2], a[3], a[4], a[5]}; }

// The corner of a piece nearest to p (position, normal, uv as 8 floats).
std::array<float, 8> corner_at(const std::vector<float>& pieces, float x, float y) {
  std::array<float, 8> best{};
  float d = 1e30f;
  for (size_t p = 0; p + 24 <= pieces.size(); p += 24)
    for (size_t k = 0; k < 3; ++k) {
      const float* t = pieces.data() + p;
      const float e = std::hypot(t[3 * k] - x, t[3 * k + 1] - y);
      if (e < d) {
        d = e;
        best = {t[3 * k], t[3 * k + 1], t[3 * k + 2], t[9 + 3 * k], t[10 + 3 * k], t[11 + 3 * k], t[18 + 2 * k],
                t[19 + 2 * k]};
      }
    }
  return best;
}

double area(const std::vector<float>& pieces) {
  double a = 0;
  for (size_t p = 0; p + 24 <= pieces.size(); p += 24) {
    const float* t = pieces.data() + p;
    a += 0.5 * ((t[3] - t[0]) * (t[7] - t[1]) - (t[6] - t[0]) * (t[4] - t[1]));
  }
  return a;
}

TEST(ClipTriangle, OneOrTwoInsideCornersGiveOneOrTwoPiecesWithInterpolatedValues) {
  const auto tri = triangle();
  const struct {
    const char* what;
    std::vector<float> clip;
    int floats;
    double area;
  } cases[] = {
      // x >= 1: only corner 1 inside; crossings at (1,0) and (1,1).
      {"one corner", plane_clip({1, 0, 0, 1, 0, 0}), 24, 0.5},
      // x <= 1: corners 0 and 2 inside.
      {"two corners", plane_clip({1, 0, 0, -1, 0, 0}), 48, 1.5},
      // Whole triangle inside, or wholly outside: no plane cuts it.
      {"not cut", plane_clip({-5, 0, 0, 1, 0, 0}), 0, 0},
      // Two planes: the first one does not cut, the second (y >= 1) does.
      {"second plane", {13, 2, -5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0}, 24, 0.5},
  };
  for (const auto& c : cases) {
    std::vector<float> out;
    EXPECT_EQ(clip_triangle(c.clip, tri.data(), out), c.floats) << c.what;
    EXPECT_EQ(int(out.size()), c.floats) << c.what;
    EXPECT_NEAR(area(out), c.area, 1e-6) << c.what;
  }
  std::vector<float> out;
  clip_triangle(plane_clip({1, 0, 0, 1, 0, 0}), tri.data(), out);
  // The crossing on edge 1-2 at (1, 1): halfway, so its normal and uv are the averages.
  const auto mid = corner_at(out, 1, 1);
  EXPECT_FLOAT_EQ(mid[0], 1);
  EXPECT_FLOAT_EQ(mid[1], 1);
  EXPECT_FLOAT_EQ(mid[3], 0.5f);
  EXPECT_FLOAT_EQ(mid[5], 0.5f);
  EXPECT_FLOAT_EQ(mid[6], 0.5f);
  EXPECT_FLOAT_EQ(mid[7], 0.5f);
  // The crossing on edge 0-1 at (1, 0): uv (0.5, 0).
  const auto low = corner_at(out, 1, 0);
  EXPECT_FLOAT_EQ(low[6], 0.5f);
  EXPECT_FLOAT_EQ(low[7], 0.0f);
}

TEST(ClipTriangle, APolygonLoopKeepsTheInsideAndNeverMoreThanTwentyPieces) {
  const auto tri = triangle();
  // A square 0.5..1 around part of the triangle, given clockwise: the side kept is
  // inside the loop whichever way round it runs.
  std::vector<float> square{23, 3, 0, 0, 0, 0, 0, 1, 5, 0.5f, 0.5f, 0, 0.5f, 1, 0, 1, 1, 0, 1, 0.5f, 0, 0.5f, 0.5f, 0};
  std::vector<float> out;
  const int n = clip_triangle(square, tri.data(), out);
  EXPECT_GT(n, 0);
  EXPECT_NEAR(area(out), 0.25 - 0.0, 1e-5);  // the square lies inside the triangle (x + y <= 2)

  // A star loop of many spikes would cut the triangle into more than 20 pieces.
  std::vector<float> star{0, 3, 0, 0, 0, 0, 0, 1, 0};
  const int points = 60;
  for (int i = 0; i <= points; ++i) {
    const double a = 2 * 3.14159265358979 * i / points;
    const double r = (i % 2 == 0) ? 3.0 : 0.05;
    star.insert(star.end(), {float(0.6 + r * std::cos(a)), float(0.6 + r * std::sin(a)), 0});
  }
  star[8] = float(points + 1);
  star[0] = float(star.size() - 1);
  out.clear();
  const int m = clip_triangle(star, tri.data(), out);
  EXPECT_LE(m, kMaxClipPieces * model::kTriangleFloats);
  EXPECT_EQ(int(out.size()), m);
  EXPECT_EQ(m % model::kTriangleFloats, 0);
}

TEST(ClipTriangle, WithoutUsableClipDataTheTriangleComesBackWhole) {
  const auto tri = triangle();
  for (const std::vector<float>& clip : {std::vector<float>{0}, std::vector<float>{}, std::vector<float>{7, 1, 0}}) {
    std::vector<float> out;
    EXPECT_EQ(clip_triangle(clip, tri.data(), out), 24);
    EXPECT_EQ(out, std::vector<float>(tri.begin(), tri.end()));
  }
}

TEST(TransformClip, PlanesAndLoopsMoveWithTheModel) {
  // A quarter turn about z (x -> y) and a shift by (10, 0, 0).
  const std::array<float, 9> r{0, -1, 0, 1, 0, 0, 0, 0, 1};
  const std::array<float, 3> t{10, 0, 0};
  std::vector<float> planes{13, 2, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 1, 0};
  transform_clip(planes, r, t);
  EXPECT_EQ(planes, (std::vector<float>{13, 2, 10, 1, 0, 0, 1, 0, 8, 0, 0, -1, 0, 0}));
  std::vector<float> loop{14, 3, 1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 1, 0};
  transform_clip(loop, r, t);
  EXPECT_EQ(loop, (std::vector<float>{14, 3, 10, 1, 0, 0, 0, 1, 2, 10, 1, 0, 9, 0, 0}));
  std::vector<float> none{0};
  transform_clip(none, r, t);
  EXPECT_EQ(none, std::vector<float>{0});
}

}  // namespace
}  // namespace texture
