// Per-frame work of movie playback outside GL drawing: ten items of 10,000
// triangles each in the 1000 x 700 model window, every item's model copied
// into the global model, its view, polygons, pixel unit and colour made
// current, its texture slots switched in (textured run), placed on its path
// with arc-length pacing and turned in place; the sound check and message
// pumping per frame. The drawing itself is left out (draw_instead counts the
// frames instead). Target: at most 25 % of the 90 ms frame period, 22.5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "image/image_file.h"
#include "image/picture.h"
#include "motion/curve.h"
#include "movie/player.h"
#include "support/model_window.h"
#include "texture/textures.h"

namespace {

constexpr int kItems = 10;
constexpr int kTriangles = 10000;
constexpr int kFrames = 24;
constexpr double kFramePeriodMs = 90.0;
constexpr int kPictureSide = 256;  // pixels, the second texture slot's picture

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

// Triangle numbers first..last (1-based, whole triangles).
std::vector<int32_t> triangle_range(int first, int last) {
  std::vector<int32_t> t;
  for (int k = first; k <= last; ++k) t.push_back(k);
  return t;
}

// Ten items with two sounds; when textured, each item's first half of the
// triangles is in slot 0 (its own picture) and the second half in slot 1, a
// picture of the movie table (one of two, alternating between items).
movie::Movie ten_items(const std::string& folder, const std::vector<std::string>& pictures) {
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
    if (!pictures.empty())
      it.textures = {{"default.bmp", triangle_range(1, kTriangles / 2), {0}},
                     {pictures[size_t(i) % pictures.size()], triangle_range(kTriangles / 2 + 1, kTriangles), {0}}};
    m.items.push_back(std::move(it));
  }
  std::ofstream(folder + "/music.wav") << "x";
  std::ofstream(folder + "/birds.wav") << "x";
  m.sounds = {{folder + "/music.wav", 0, 11, true}, {folder + "/birds.wav", 12, 30, false}};
  return m;
}

// Two picture files in folder for the textured run.
std::vector<std::string> write_pictures(const std::string& folder) {
  std::vector<std::string> names;
  for (const char* name : {"brick.bmp", "sky.bmp"}) {
    image::Picture pic = image::make_picture(kPictureSide, kPictureSide, 2952);
    for (size_t p = 0; p < pic.pixels.size(); ++p) pic.pixels[p] = uint8_t(p * 7 + size_t(name[0]));
    names.push_back(folder + "/" + name);
    if (image::write_bmp_file(names.back(), pic) != 0) std::fprintf(stderr, "bench_movie: cannot write %s\n", name);
  }
  return names;
}

// Argument 0: plain items; 1: textured items (texture slots switched per item).
void BM_MovieFrameOutsideDrawing(benchmark::State& state) {
  const bool textured = state.range(0) != 0;
  static const bool window = (bench_support::open_model_window("bench_movie"), true);
  (void)window;
  core::reset_state();
  // The drawing area matches the view, so the playback sees no window size change.
  core::writable_state().shell.drawing_width = bench_support::kDrawingWidth;
  core::writable_state().shell.drawing_height = bench_support::kDrawingHeight;
  const std::string folder = std::filesystem::temp_directory_path().string() + "/qor_play_bench_" +
                             std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::vector<std::string> pictures;
  if (textured) {
    pictures = write_pictures(folder);
    if (texture::prepare_movie_pictures({"default.bmp", pictures[0], "default.bmp", pictures[1]}) < 3) {
      state.SkipWithError("the movie pictures were not prepared");
      std::filesystem::remove_all(folder);
      return;
    }
  }
  movie::Movie m = ten_items(folder, pictures);
  movie::player_hooks().play_sound = [](const std::string&, bool) { return true; };
  movie::player_hooks().stop_sound = [] {};
  movie::PlayOptions o;
  o.no_pacing = true;
  o.textured = textured;
  // Frames shown, counted at the last item (a playback ends early when the window size changes).
  // Items drawn with both texture slots in place tell the textured run switched them.
  double shown = 0, textured_draws = 0;
  o.draw_instead = [&shown, &textured_draws](int mode) {
    shown += mode >= 2 ? 1 : 0;
    textured_draws += core::state().texture.count == 2 ? 1 : 0;
  };
  std::vector<double> params;
  double seconds = 0;
  for (auto _ : state) {
    int first = -1;
    const auto start = std::chrono::steady_clock::now();
    movie::play_movie(m, first, kFrames, params, o);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(params.data());
  }
  if (shown < double(kFrames) * double(state.iterations()))
    state.SkipWithError("the playback stopped before its last frame");
  if (textured && textured_draws < double(kItems * kFrames) * double(state.iterations()))
    state.SkipWithError("an item was drawn without its texture slots");
  const double frame_ms = shown > 0 ? seconds * 1000.0 / shown : 0;
  state.counters["frames_shown"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  state.counters["ms_per_frame"] = frame_ms;
  state.counters["pct_of_90ms"] = 100.0 * frame_ms / kFramePeriodMs;
  if (textured) texture::release_movie_pictures();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MovieFrameOutsideDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
