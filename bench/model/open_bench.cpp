// Opening a new model: reading the .tri file, version-1 normals, centres and box,
// connectivity and normal repair, for closed torus meshes of 13,000 and 131,000
// triangles. The time should grow linearly with the triangle count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/le_io.h"
#include "model/connectivity.h"
#include "model/model_box.h"
#include "model/model_file.h"
#include "model/tri_file.h"

namespace {

namespace fs = std::filesystem;

// A u x v torus: u v vertices, 2 u v triangles, every edge shared by two.
std::string torus_file(int u, int v) {
  std::vector<float> xyz;
  for (int i = 0; i < u; ++i)
    for (int j = 0; j < v; ++j) {
      const double a = 2 * M_PI * i / u, b = 2 * M_PI * j / v;
      xyz.insert(xyz.end(), {float((3 + std::cos(b)) * std::cos(a)), float((3 + std::cos(b)) * std::sin(a)),
                             float(std::sin(b))});
    }
  std::vector<uint16_t> idx;
  for (int i = 0; i < u; ++i)
    for (int j = 0; j < v; ++j) {
      const auto at = [&](int di, int dj) { return uint16_t(((i + di) % u) * v + (j + dj) % v); };
      idx.insert(idx.end(), {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)});
    }
  const fs::path p = fs::temp_directory_path() /
                     ("qor_torus_" + std::to_string(2 * u * v) + "_" + std::to_string(::getpid()) + ".tri");
  base::write_file_atomic(p, model::encode_tri_v1(xyz, idx));
  return p.string();
}

void BM_OpenNewModel(benchmark::State& state) {
  const int u = int(state.range(0)), v = int(state.range(1));
  const std::string path = torus_file(u, v);
  for (auto _ : state) {
    model::ModelState s;
    if (model::read_model_file(path, nullptr, false, 1, s) != model::ReadStatus::kOk) {
      state.SkipWithError("read failed");
      break;
    }
    const model::Connectivity conn = model::build_connectivity(s.indices);
    model::repair_normals(s.model, conn);
    model::compute_centres_and_box(s);
    benchmark::DoNotOptimize(s.model.data());
  }
  state.counters["triangles"] = 2.0 * u * v;
  fs::remove(path);
}
BENCHMARK(BM_OpenNewModel)->Args({100, 65})->Args({262, 250})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
