// Cost of the screen effects against a plain frame, for a 65,000-triangle model
// in a 1000 x 700 model window: a shadow or mirror frame should take at most
// 2.5 plain frames, the display-quality image at most 12, with the software
// accumulation (nine reads, one return) under a fifth of the quality image.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "model/model_record.h"
#include "model/model_state.h"
#include "platform/gl/accum.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/scene_setup.h"
#include "support/model_window.h"

namespace {

constexpr int kStacks = 130;  // 2 x 130 x 250 = 65,000 triangles
constexpr int kSlices = 250;

model::ModelState& the_model() {
  static model::ModelState m = [] {
    model::ModelState s;
    s.model = bench_support::sphere_model(kStacks, kSlices, false);
    s.size = 2;
    return s;
  }();
  return m;
}

// Opens the sphere in a fresh model window, seen from (1, 1, 1), and draws its first frame.
render::ViewState& scene() {
  static bool ready = false;
  render::ViewState& v = core::writable_state().view;
  if (ready) return v;
  bench_support::open_model_window("bench_display");
  v.window_width = bench_support::kDrawingWidth;
  v.window_height = bench_support::kDrawingHeight;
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
