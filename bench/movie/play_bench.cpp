// Per-frame work of movie playback outside GL drawing: ten items of 10,000
// triangles each at 1000 x 700, every item's model copied into the global
// model, its view, polygons, pixel unit and colour made current, placed on its
// path with arc-length pacing and turned in place; the sound check and message
// pumping per frame. Target: at most 25 % of the 90 ms frame period, 22.5 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/state.h"
#include "motion/curve.h"
#include "movie/player.h"
#include "platform/app.h"

namespace {

constexpr int kItems = 10;
constexpr int kTriangles = 10000;
constexpr int kFrames = 24;

std::shared_ptr<const std::vector<float>> model_array(int seed) {
  auto m = std::make_shared<std::vector<float>>(std::vector<float>{0, 0, float(kTriangles), 1});
  m->reserve(size_t(4 + 24 * kTriangles));
  for (int t = 0; t < kTriangles; ++t)
    for (int k = 0; k < 24; ++k) m->push_back(float(std::sin(t * 0.37 + k + seed)));
  return m;
}

std::vector<float> path(int seed) {
  std::vector<float> pts;
  for (int i = 0; i < 8; ++i)
    pts.insert(pts.end(), {float(i * 1.5 - 6), float(std::sin(i * 0.8 + seed) * 3), float(-i)});
  std::vector<float> curve(motion::kCurveFloats, -1);
  motion::fit_spline(pts, 8, curve);
  curve.resize(size_t(motion::curve_words(curve)));
  return curve;
}

movie::Movie ten_items(const std::string& folder) {
  movie::Movie m;
  for (int i = 0; i < kItems; ++i) {
    movie::Item it;
    it.model = model_array(i);
    it.curve = path(i);
    it.record = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 40, 0, 0.02f, 1000, 700, 2, 0.5f, 0.5f, 0.5f};
    it.first_polygons = {9, 0, 0, -5, 4, 0, -5, 4, 3, -5, -1};
    it.second_polygons = it.first_polygons;
    it.frame_count = kFrames;
    it.start_frame = 1;
    it.keys = {8, 1, 0, 0, 0, 1, 1, 0.5f, 2};
    m.items.push_back(std::move(it));
  }
  std::ofstream(folder + "/music.wav") << "x";
  std::ofstream(folder + "/birds.wav") << "x";
  m.sounds = {{folder + "/music.wav", 0, 11, true}, {folder + "/birds.wav", 12, 30, false}};
  return m;
}

void BM_MovieFrameOutsideDrawing(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_movie";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::create_headless_application(argc, argv);
  core::reset_state();
  core::writable_state().shell.drawing_width = 1004;
  core::writable_state().shell.drawing_height = 704;
  const std::string folder = std::filesystem::temp_directory_path().string() + "/qor_play_bench_" +
                             std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  movie::Movie m = ten_items(folder);
  movie::player_hooks().play_sound = [](const std::string&, bool) { return true; };
  movie::player_hooks().stop_sound = [] {};
  movie::PlayOptions o;
  o.no_pacing = true;
  // Frames shown, counted at the last item (a playback ends early when the window size changes).
  double shown = 0;
  o.draw_instead = [&shown](int mode) { shown += mode >= 2 ? 1 : 0; };
  std::vector<double> params;
  for (auto _ : state) {
    int first = -1;
    movie::play_movie(m, first, kFrames, params, o);
    benchmark::DoNotOptimize(params.data());
  }
  state.counters["frames_shown"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MovieFrameOutsideDrawing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
