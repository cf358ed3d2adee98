// Frame cost of a textured 65,000-triangle model with 10 texture slots in a
// 1000 x 700 model window, against the untextured frame of the same model, and
// with 2,000 of its triangles clipped to a polygon texture's planes. Targets: a
// textured frame at most 1.5 times the untextured one, the clipped one at most 2 times.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"
#include "support/model_window.h"
#include "texture/textures.h"

namespace {

constexpr int kStacks = 130;  // 2 x 130 x 250 = 65,000 triangles
constexpr int kSlices = 250;
constexpr int kSlots = 10;
constexpr int kClipped = 2000;

// Opens the sphere (with sphere texture coordinates) in a model window, draws its
// untextured first frame and gives it 10 slots: slot 0 the model colour, slots 1-9
// bands of the sphere.
render::ViewState& scene() {
  static bool ready = false;
  core::State& s = core::writable_state();
  render::ViewState& v = s.view;
  if (ready) return v;
  bench_support::open_model_window("bench_texture");
  s.models.model.model = bench_support::sphere_model(kStacks, kSlices, true);
  s.models.model.size = 2;
  s.models.model_loaded = true;
  v.window_width = bench_support::kDrawingWidth;
  v.window_height = bench_support::kDrawingHeight;
  v.model = &s.models.model;
  v.light = {0, 0, 1000};
  render::scene_redraw(v, render::kRedrawColour);
  render::hooks().draw_texture_slots = &texture::draw_slots;
  render::hooks().texture_count = &texture::texture_count;

  texture::TextureState& t = s.texture;
  const int nt = 2 * kStacks * kSlices;
  t.set.slot_list.resize(kSlots);
  t.gl.assign(kSlots, texture::SlotGl{});
  for (int i = 1; i <= nt; ++i) t.set.slot_list[size_t((i - 1) * kSlots / nt)].triangles.push_back(i);
  for (int s_ = 0; s_ < kSlots; ++s_) {
    t.set.slot_list[size_t(s_)].name = "default.bmp";
    texture::build_texture_image(s_, "default.bmp");
  }
  t.count = kSlots;
  render::set_up_textured_state(v);
  ready = true;
  return v;
}

void BM_UntexturedFrame(benchmark::State& st) {
  render::ViewState& v = scene();
  const int kept = core::state().texture.count;
  texture::set_texture_count(0);
  v.draw_mode = 1;  // clear and draw, no swap
  for (auto _ : st) {
    render::load_model_view_matrix(v);
    render::draw_untextured_frame(v);
    glFinish();
  }
  v.draw_mode = render::kDrawModeNormal;
  texture::set_texture_count(kept);
}
BENCHMARK(BM_UntexturedFrame)->Unit(benchmark::kMillisecond);

void BM_TexturedFrame(benchmark::State& st) {
  render::ViewState& v = scene();
  v.draw_mode = 1;
  for (auto _ : st) {
    render::draw_textured_frame(v, -kSlots);
    glFinish();
  }
  v.draw_mode = render::kDrawModeNormal;
}
BENCHMARK(BM_TexturedFrame)->Unit(benchmark::kMillisecond);

void BM_TexturedFrameWithClippedTriangles(benchmark::State& st) {
  render::ViewState& v = scene();
  texture::TextureState& t = core::writable_state().texture;
  texture::Slot& slot = t.set.slot_list[1];
  const std::vector<int32_t> kept = slot.triangles;
  // Two planes across the sphere (x > -0.5 and x < 0.5); 2,000 of the slot's triangles are listed clipped.
  slot.clip = {13, 2, -0.5f, 0, 0, 1, 0, 0, 0.5f, 0, 0, -1, 0, 0};
  for (size_t i = 0; i < size_t(kClipped) && i < slot.triangles.size(); ++i) slot.triangles[i] = -slot.triangles[i];
  texture::geometry_changed();
  v.draw_mode = 1;
  for (auto _ : st) {
    render::draw_textured_frame(v, -kSlots);
    glFinish();
  }
  v.draw_mode = render::kDrawModeNormal;
  slot.triangles = kept;
  slot.clip = {0.0f};
  texture::geometry_changed();
}
BENCHMARK(BM_TexturedFrameWithClippedTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
