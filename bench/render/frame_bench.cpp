// Frame cost of the untextured scene for a 130,000-triangle model in a 1000 x 700
// model window: GL drawing (one master list call, finished), the swap into the
// view surface, the grid overlay, and the whole scene redraw with all three.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/scene_setup.h"
#include "support/model_window.h"

namespace {

constexpr int kStacks = 260;  // 2 x 260 x 250 = 130,000 triangles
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

// Opens the sphere in a fresh model window and draws its first frame (lists built).
render::ViewState& scene() {
  static bool ready = false;
  render::ViewState& v = core::writable_state().view;
  if (ready) return v;
  bench_support::open_model_window("bench_render");
  v.window_width = bench_support::kDrawingWidth;
  v.window_height = bench_support::kDrawingHeight;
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
