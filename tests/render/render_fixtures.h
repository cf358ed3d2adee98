// Models and a model window shared by the render tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/gl/model_window.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/render_hooks.h"
#include "render/view_state.h"
#include "support/headless.h"
#include "support/restore.h"

namespace render_test {

using Triangle = std::array<float, 9>;  // three corners x, y, z

// A global model of the given triangles, each corner with the face normal.
inline model::ModelState make_model(const std::vector<Triangle>& tris, float size = 2.0f) {
  model::ModelState m;
  m.model = {0, 0, float(tris.size()), 1};
  for (const Triangle& t : tris) {
    const float ax = t[3] - t[0], ay = t[4] - t[1], az = t[5] - t[2];
    const float bx = t[6] - t[0], by = t[7] - t[1], bz = t[8] - t[2];
    float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c = len > 0 ? c / len : 0;
    m.model.insert(m.model.end(), t.begin(), t.end());
    for (int k = 0; k < 3; ++k) m.model.insert(m.model.end(), n, n + 3);
    m.model.insert(m.model.end(), 6, 0.0f);
  }
  m.size = size;
  return m;
}

// The cube from -1 to 1 on every axis, twelve outward-facing triangles.
inline std::vector<Triangle> cube() {
  // Corner i at (i & 1, (i >> 1) & 1, (i >> 2) & 1) mapped to -1 / +1.
  auto c = [](int i) {
    return std::array<float, 3>{(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f};
  };
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  std::vector<Triangle> out;
  for (const auto& f : faces) {
    Triangle t;
    for (int k = 0; k < 3; ++k) {
      const auto p = c(f[k]);
      for (int a = 0; a < 3; ++a) t[size_t(3 * k + a)] = p[size_t(a)];
    }
    out.push_back(t);
  }
  return out;
}

// n small triangles spread over -1..1 in x and y, all facing +z.
inline std::vector<Triangle> strip(int n) {
  std::vector<Triangle> out;
  for (int i = 0; i < n; ++i) {
    const float x = -1.0f + 2.0f * float(i) / float(n);
    const float w = 2.0f / float(n);
    out.push_back({x, -1, 0, x + w, -1, 0, x, 1, 0});
  }
  return out;
}

// A fresh state, the application offscreen and a model window inside a white
// view surface of a width x height drawing area plus a menu strip of strip pixels.
inline void set_up_model_window(int width, int height, int strip) {
  qortest::ensure_application(false);
  core::reset_state();
  platform::view_surface().resize(width + strip, height);
  platform::view_surface().fill_rect(0, 0, width + strip, height, {255, 255, 255});
  ASSERT_TRUE(platform::create_model_window(2, 2, width - 4, height - 4)) << platform::gl_error_text();
  render::ViewState& v = core::writable_state().view;
  v.window_width = width;
  v.window_height = height;
  v.last_width = width;
  v.last_height = height;
}

// A fresh view state and a model window (see set_up_model_window); the render
// hooks a test fills in are put back afterwards (they may hold the test's locals).
class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 204;  // drawing area W x H; the model window is 200 x 150
  static constexpr int kHeight = 154;
  static constexpr int kStrip = 130;

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(set_up_model_window(kWidth, kHeight, kStrip)); }
  void TearDown() override {
    core::writable_state().view.model = nullptr;
    platform::destroy_model_window();
  }

  static render::ViewState& v() { return core::writable_state().view; }

  qortest::Restore<render::RenderHooks> keep_hooks_{render::hooks()};

  // Opens `m` as the model, lit from the viewer's side, identity view.
  void open(model::ModelState& m) {
    v().model = &m;
    v().light = {0, 0, 1000};
    v().model_scale = -1;
    v().frame_counter = 1;
  }
};

// Compares the view surface with <folder>/<name>.png (a few levels per channel,
// a small share of pixels); QOR_UPDATE_BASELINES=1 writes the baseline instead.
inline void expect_matches_baseline(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".png";
  const char* update = std::getenv("QOR_UPDATE_BASELINES");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(platform::view_surface().save_png(path)) << path;
    return;
  }
  const qortest::ImageDiff d = qortest::compare_with_png(platform::view_surface(), path, 4);
  ASSERT_TRUE(d.same_size) << "missing or differently sized baseline " << path;
  EXPECT_LE(d.share_differing, 0.003) << name << ": largest channel difference " << d.max_channel_diff;
}

}  // namespace render_test
