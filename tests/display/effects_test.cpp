// The shadow and mirror passes and the display-quality image: their geometry,
// what they draw, and that the model array comes out of them unchanged.
#include "render/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "model/model_record.h"
#include "platform/gl/model_window.h"
#include "render/passes.h"
#include "render/render_fixtures.h"
#include "render/scene_setup.h"

namespace {

using model::Vec3;
using render_test::RenderTest;

void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ShadowPoint, ProjectsFromTheLightAndRefusesWhatCannotBeProjected) {
  const Vec3 floor{0, 0, 0}, up{0, 0, 1};
  struct Case {
    const char* what;
    Vec3 light, corner;
    bool ok;
    Vec3 expected;
  } cases[] = {
      {"straight below the light", {0, 0, 10}, {0, 0, 5}, true, {0, 0, 0}},
      {"slanting", {0, 0, 10}, {1, 2, 5}, true, {2, 4, 0}},
      {"corner below the plane", {0, 0, 10}, {1, 0, -10}, true, {0.5f, 0, 0}},
      {"line parallel to the plane", {0, 0, 10}, {5, 0, 10}, false, {}},
      {"corner beyond the light", {0, 0, 10}, {0, 0, 20}, false, {}},
      {"corner at the light", {0, 0, 10}, {0, 0, 10}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec3 out{-1, -1, -1};
    EXPECT_EQ(render::shadow_point(c.light, c.corner, floor, up, out), c.ok);
    if (c.ok) expect_near(out, c.expected);
  }
}

TEST(ReflectPoint, IsTwiceTheFootLessThePoint) {
  struct Case {
    Vec3 p, pp, n;
  } cases[] = {
      {{1, 2, 3}, {0, 0, 0}, {0, 0, 1}},
      {{1, 2, 3}, {0, 0, 1}, {0, 0, 1}},
      {{-4, 0.5f, 7}, {1, 1, 1}, {0.6f, 0.8f, 0}},
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 foot = c.p - c.n * model::dot(c.p - c.pp, c.n);
    expect_near(render::reflect_point(c.p, c.pp, c.n), foot * 2.0f - c.p);
    // The foot is in the plane and halfway between the point and its image.
    EXPECT_NEAR(model::dot(foot - c.pp, c.n), 0.0f, 1e-5f);
  }
}

TEST(TiltOffViewPlane, OnlyAnEdgeOnNormalIsTilted) {
  const std::array<float, 12> identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // view direction (0, 0, 1)
  const Vec3 edge_on = render::tilt_off_view_plane({1, 0, 0}, identity);
  expect_near(edge_on, model::normalise({1, 0, 0.05f}));
  expect_near(render::tilt_off_view_plane({0, 0.6f, 0.8f}, identity), {0, 0.6f, 0.8f});
}

TEST(ShadowMesh, LeavesOutTrianglesThatCannotBeProjected) {
  // One triangle under the light, one reaching above it (beyond the light).
  model::ModelState m = render_test::make_model({{0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 0, 1, 20}});
  render::EffectPlane plane;
  plane.point = {0, 0, 0};
  plane.normal = {0, 0, 1};
  const render::EffectMesh mesh = render::shadow_mesh(m, {0, 0, 10}, plane);
  ASSERT_EQ(mesh.triangles(), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(mesh.positions[size_t(3 * k + 2)], 0.0f);
    EXPECT_FLOAT_EQ(mesh.normals[size_t(3 * k + 2)], -1.0f);
  }
  // The offset moves the plane along its normal.
  plane.offset = 0.5f;
  EXPECT_FLOAT_EQ(render::shadow_mesh(m, {0, 0, 10}, plane).positions[2], 0.5f);
}

TEST(QualityOffsets, EightOnACircleAtFortyFiveDegreesThenTheCentre) {
  const auto o = render::quality_offsets(0.5f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(std::hypot(o[size_t(i)][0], o[size_t(i)][1]), 0.5f, 1e-6f);
    EXPECT_NEAR(std::atan2(o[size_t(i)][1], o[size_t(i)][0]), std::remainder(i * M_PI / 4, 2 * M_PI), 1e-5);
  }
  EXPECT_EQ(o[8][0], 0.0f);
  EXPECT_EQ(o[8][1], 0.0f);
}

// A cube seen from the default view direction (1, 1, 1), lit from above.
class EffectsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    model_ = render_test::make_model(render_test::cube(), 6.0f);
    open(model_);
    v().rotation = model::default_view();
    v().background_colour = {1, 1, 1};
    v().model_scale = 160;
    // A light whose model position R light is (200, 100, 800): above the cube, off to one side.
    const auto& r = v().rotation;
    const float l[3] = {200, 100, 800};
    v().light = {r[0] * l[0] + r[3] * l[1] + r[6] * l[2], r[1] * l[0] + r[4] * l[1] + r[7] * l[2],
                 r[2] * l[0] + r[5] * l[1] + r[8] * l[2]};
    render::scene_redraw(v(), render::kRedrawColour);
  }
  model::ModelState model_;
};

TEST_F(EffectsTest, LightInModelIsTheRotatedLight) {
  expect_near(render::light_in_model(v()), {200, 100, 800}, 1e-2f);
}

TEST_F(EffectsTest, ShadowIsDrawnOnItsPlaneAndTheModelIsUntouched) {
  const std::vector<float> before = model_.model;
  render::EffectPlane floor;
  floor.point = {0, 0, -1};
  floor.normal = {0, 0, 1};
  floor.offset = -0.5f;
  render::draw_shadow(v(), floor, true);
  ASSERT_EQ(model_.model.size(), before.size());
  EXPECT_EQ(std::memcmp(model_.model.data(), before.data(), before.size() * sizeof(float)), 0);
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
  render_test::expect_matches_baseline(QOR_DISPLAY_BASELINES, "shadow_cube");
}

TEST_F(EffectsTest, MirrorImageIsDrawnBeyondItsPlaneAndTheModelIsUntouched) {
  const std::vector<float> before = model_.model;
  render::EffectPlane wall;
  wall.point = {-1.5f, 0, 0};
  wall.normal = {1, 0, 0};
  wall.strength = render::kMirrorStrength;
  render::draw_mirror(v(), wall, true);
  EXPECT_EQ(std::memcmp(model_.model.data(), before.data(), before.size() * sizeof(float)), 0);
  render_test::expect_matches_baseline(QOR_DISPLAY_BASELINES, "mirror_cube");
}

TEST_F(EffectsTest, ShadowStrengthIsItsAlphaOverTheFrame) {
  // A plane facing the viewer behind the cube: where the shadow falls on the
  // white background, a dark grey (0.1, lit) is blended in at alpha 0.4, so
  // white keeps at least 60 % of its value and loses at least a quarter of it.
  render::EffectPlane back;
  const auto& r = v().rotation;
  back.normal = {r[2], r[5], r[8]};
  back.point = back.normal * -4.0f;
  back.strength = 0.4f;
  std::vector<uint8_t> before, after;
  int w = 0, h = 0;
  platform::gl_read_bgr_bottom_up(before, w, h);
  render::draw_shadow(v(), back, false);
  platform::gl_read_bgr_bottom_up(after, w, h);
  ASSERT_EQ(before.size(), after.size());
  int shaded = 0;
  for (size_t i = 0; i + 2 < before.size(); i += 3) {
    const bool white = before[i] == 255 && before[i + 1] == 255 && before[i + 2] == 255;
    if (!white || after[i] == 255) continue;
    ++shaded;
    EXPECT_GE(after[i], 150) << i;
    EXPECT_LE(after[i], 192) << i;
  }
  EXPECT_GT(shaded, 100);
}

// The quality image is the mean of the nine jittered frames.
TEST_F(EffectsTest, QualityImageIsTheMeanOfTheNineOffsetFrames) {
  const auto p0 = v().pan;
  const float unit = float(0.01229 / (double(v().model_scale) * 0.0036231885) / (double(kWidth) * 0.0016891892));
  core::writable_state().ui.pixel_unit = unit;  // as the window check leaves it
  const auto offsets = render::quality_offsets(0.5f * unit);
  std::vector<double> sum;
  std::vector<uint8_t> px, centre;
  int w = 0, h = 0;
  const auto& r = v().rotation;
  for (const auto& o : offsets) {
    for (size_t row = 0; row < 3; ++row) v().pan[row] = p0[row] + r[3 * row] * o[0] + r[3 * row + 1] * o[1];
    v().draw_mode = 1;
    render::draw_effects_frame(v());
    platform::gl_read_bgr_bottom_up(px, w, h);
    sum.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i) sum[i] += px[i];
  }
  centre = px;
  v().pan = p0;
  v().draw_mode = render::kDrawModeNormal;
  render::display_quality_image(v(), {}, {}, {});
  EXPECT_EQ(v().pan, p0);
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
  platform::gl_read_bgr_bottom_up(px, w, h);
  ASSERT_EQ(px.size(), sum.size());
  int worst = 0, smoothed = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    const int d = std::abs(int(px[i]) - int(std::lround(sum[i] / 9)));
    worst = std::max(worst, d);
    if (px[i] != centre[i]) ++smoothed;
  }
  EXPECT_LE(worst, 2);
  // The edges really were smoothed: the result is not just the centre frame.
  EXPECT_GT(smoothed, 20);
}

TEST_F(EffectsTest, AccumulateFramesStopsWhenAPassRefuses) {
  int calls = 0;
  const int drawn = render::accumulate_frames(
      v(), 10, [](int i) { return i == 0 ? 1.0f : 0.0f; },
      [&](int i) {
        ++calls;
        if (i == 3) return false;
        render::draw_effects_frame(v());
        return true;
      });
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
}

}  // namespace
