// Cost of the screen effects against a plain frame, for a 65,000-triangle model
// in a 1000 x 700 model window: a shadow or mirror frame should take at most
// 2.5 plain frames, the display-quality image at most 12, with the software
// accumulation (nine reads, one return) under a fifth of the quality image.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/state.h"
#include "model/model_record.h"
#include "model/model_state.h"
#include "platform/app.h"
#include "platform/gl/accum.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/scene_setup.h"

namespace {

constexpr int kWidth = 1004;  // drawing area; the model window is 1000 x 700
constexpr int kHeight = 704;
constexpr int kStacks = 130;  // 2 x 130 x 250 = 65,000 triangles
constexpr int kSlices = 250;

// A unit sphere as separate triangles with per-corner unit normals, in the global model layout.
model::ModelState sphere() {
  model::ModelState m;
  m.model = {0, 0, float(2 * kStacks * kSlices), 1};
  const double pi = 3.14159265358979;
  auto corner = [&](int stack, int slice) {
    const double t = pi * stack / kStacks, p = 2 * pi * slice / kSlices;
    return std::array<float, 3>{float(std::sin(t) * std::cos(p)), float(std::cos(t)),
                                float(std::sin(t) * std::sin(p))};
  };
  auto add = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    for (const auto& p : {a, b, c}) m.model.insert(m.model.end(), p.begin(), p.end());
    for (const auto& p : {a, b, c}) m.model.insert(m.model.end(), p.begin(), p.end());
    m.model.insert(m.model.end(), 6, 0.0f);
  };
  for (int i = 0; i < kStacks; ++i) {
    for (int j = 0; j < kSlices; ++j) {
      add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
      add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
    }
  }
  m.size = 2;
  return m;
}

model::ModelState& the_model() {
  static model::ModelState m = sphere();
  return m;
}

// Opens the sphere in a fresh model window, seen from (1, 1, 1), and draws its first frame.
render::ViewState& scene() {
  static bool ready = false;
  render::ViewState& v = core::writable_state().view;
  if (ready) return v;
  static int argc = 1;
  static char name[] = "bench_display";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::create_headless_application(argc, argv);
  platform::view_surface().resize(kWidth + 130, kHeight);
  if (!platform::create_model_window(2, 2, kWidth - 4, kHeight - 4)) {
    std::fprintf(stderr, "no model window\n");
    std::exit(1);
  }
  v.window_width = kWidth;
  v.window_height = kHeight;
  v.model = &the_model();
  v.rotation = model::default_view();
  v.light = {300, 200, 1000};
  v.background_colour = {1, 1, 1};
  render::scene_redraw(v, render::kRedrawColour);
  ready = true;
  return v;
}

render::EffectPlane floor_plane() {
  render::EffectPlane p;
  p.point = {0, 0, -1.2f};
  p.normal = {0, 0, 1};
  return p;
}

render::EffectPlane side_plane() {
  render::EffectPlane p;
  p.point = {1.2f, 0, 0};
  p.normal = {1, 0, 0};
  p.strength = render::kMirrorStrength;
  return p;
}

// The frame every effect is measured against: the scene drawn and shown.
void BM_PlainFrame(benchmark::State& st) {
  render::ViewState& v = scene();
  for (auto _ : st) {
    render::scene_redraw(v, render::kRedrawPlain);
    glFinish();
  }
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_ShadowFrame(benchmark::State& st) {
  render::ViewState& v = scene();
  const render::EffectPlane p = floor_plane();
  for (auto _ : st) {
    render::draw_shadow(v, p, true);
    glFinish();
  }
}
BENCHMARK(BM_ShadowFrame)->Unit(benchmark::kMillisecond);

void BM_MirrorFrame(benchmark::State& st) {
  render::ViewState& v = scene();
  const render::EffectPlane p = side_plane();
  for (auto _ : st) {
    render::draw_mirror(v, p, true);
    glFinish();
  }
}
BENCHMARK(BM_MirrorFrame)->Unit(benchmark::kMillisecond);

void BM_QualityImage(benchmark::State& st) {
  render::ViewState& v = scene();
  for (auto _ : st) {
    render::display_quality_image(v, {}, {}, {});
    glFinish();
  }
}
BENCHMARK(BM_QualityImage)->Unit(benchmark::kMillisecond);

// The accumulation share of the quality image: nine loads or adds and the return.
void BM_QualityAccumulationOnly(benchmark::State& st) {
  scene();
  for (auto _ : st) {
    for (int i = 0; i < render::kQualityPasses; ++i) platform::accum(i == 0 ? platform::kLoad : platform::kAccum, 1.0f / 9);
    platform::accum(platform::kReturn, 1.0f);
    glFinish();
  }
}
BENCHMARK(BM_QualityAccumulationOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
