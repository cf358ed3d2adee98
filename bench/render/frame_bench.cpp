// Frame cost of the untextured scene for a 130,000-triangle model in a 1000 x 700
// model window: GL drawing (one master list call, finished), the swap into the
// view surface, the grid overlay, and the whole scene redraw with all three.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/app.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/passes.h"
#include "render/scene_setup.h"

namespace {

constexpr int kWidth = 1004;  // drawing area; the model window is 1000 x 700
constexpr int kHeight = 704;
constexpr int kStacks = 260;  // 2 x 260 x 250 = 130,000 triangles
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

// Opens the sphere in a fresh model window and draws its first frame (lists built).
render::ViewState& scene() {
  static bool ready = false;
  render::ViewState& v = core::writable_state().view;
  if (ready) return v;
  static int argc = 1;
  static char name[] = "bench_render";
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
  v.light = {0, 0, 1000};
  render::scene_redraw(v, render::kRedrawColour);
  ready = true;
  return v;
}

void BM_GlDrawing(benchmark::State& st) {
  render::ViewState& v = scene();
  v.draw_mode = 1;  // clear and draw, no swap
  for (auto _ : st) {
    render::load_model_view_matrix(v);
    render::draw_untextured_frame(v);
    glFinish();
  }
  v.draw_mode = render::kDrawModeNormal;
}
BENCHMARK(BM_GlDrawing)->Unit(benchmark::kMillisecond);

void BM_Swap(benchmark::State& st) {
  scene();
  for (auto _ : st) platform::swap_model_window();
}
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);

void BM_GridOverlay(benchmark::State& st) {
  render::ViewState& v = scene();
  v.model_scale = 450;
  for (auto _ : st) render::draw_grid(v, render::kGridSpacing);
}
BENCHMARK(BM_GridOverlay)->Unit(benchmark::kMillisecond);

void BM_SceneRedrawWithGrid(benchmark::State& st) {
  render::ViewState& v = scene();
  v.grid_on = 1;
  for (auto _ : st) render::scene_redraw(v, render::kRedrawPlain);
  v.grid_on = 0;
}
BENCHMARK(BM_SceneRedrawWithGrid)->Unit(benchmark::kMillisecond);

void BM_ColourChangeRebuild(benchmark::State& st) {
  render::ViewState& v = scene();
  for (auto _ : st) render::scene_redraw(v, render::kRedrawColour);
}
BENCHMARK(BM_ColourChangeRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
