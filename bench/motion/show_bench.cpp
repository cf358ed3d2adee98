// Per-frame work of Show Motion outside GL drawing for a 65,000-triangle model in
// a 1000 x 700 model window: the arc-length lookup and placement, turning every
// triangle (corners and normals) and putting the saved bytes back. Target: at
// most 25 % of the 90 ms frame period, 22.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/model_state.h"
#include "motion/curve.h"
#include "motion/placement.h"

namespace {

constexpr int kTriangles = 65000;
constexpr int kFrames = 24;

std::vector<float> model_array() {
  std::vector<float> m = {0, 0, float(kTriangles), 1};
  m.reserve(size_t(4 + 24 * kTriangles));
  for (int t = 0; t < kTriangles; ++t) {
    for (int k = 0; k < 24; ++k) m.push_back(float(std::sin(t * 0.37 + k)));
  }
  return m;
}

motion::PlacementView view() {
  motion::PlacementView v;
  v.frame.pixel_unit = 0.02f;
  v.frame.width = 1004;
  v.frame.height = 704;
  v.base_scale = 180;
  return v;
}

std::vector<float> path() {
  std::vector<float> pts;
  for (int i = 0; i < 12; ++i) pts.insert(pts.end(), {float(i * 1.5), float(std::sin(i * 0.8) * 3), float(-i)});
  std::vector<float> curve(motion::kCurveFloats, -1);
  motion::fit_spline(pts, 12, curve);
  return curve;
}

// One whole frame's work, cycling through the frames of a 24-frame motion.
void BM_ShowMotionFrame(benchmark::State& state) {
  std::vector<float> model = model_array();
  const std::vector<float> saved = model;
  const std::vector<float> curve = path();
  std::vector<float> keys = {8, 1, 0, 0, 0, 1, 1, 0.5f, 2};
  const motion::PlacementView v = view();
  const motion::Vec r = motion::reference_vector(curve, v);
  motion::ArcTable table;
  motion::build_arc_table(curve, v.frame, table);
  int i = 0;
  for (auto _ : state) {
    const double x = double(i % kFrames) / (kFrames - 1);
    const motion::Placement p = motion::place(curve, keys, r, v, x, &table, true);
    motion::rotate_triangles(model, kTriangles, p.m);
    benchmark::DoNotOptimize(model.data());
    std::copy(saved.begin(), saved.end(), model.begin());
    benchmark::ClobberMemory();
    ++i;
  }
  state.counters["budget_ms"] = 22.5;
}
BENCHMARK(BM_ShowMotionFrame)->Unit(benchmark::kMillisecond);

// The start of a playback: the reference vector and the arc-length table.
void BM_ShowMotionStart(benchmark::State& state) {
  const std::vector<float> curve = path();
  const motion::PlacementView v = view();
  for (auto _ : state) {
    motion::ArcTable table;
    motion::build_arc_table(curve, v.frame, table);
    benchmark::DoNotOptimize(motion::reference_vector(curve, v));
    benchmark::DoNotOptimize(table.s[50]);
  }
}
BENCHMARK(BM_ShowMotionStart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
