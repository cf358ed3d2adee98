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
#include "support/torus.h"

namespace {

namespace fs = std::filesystem;

// The torus written to a temporary file of its own.
std::string torus_file(int u, int v) {
  const fs::path p = fs::temp_directory_path() /
                     ("qor_torus_" + std::to_string(2 * u * v) + "_" + std::to_string(::getpid()) + ".tri");
  bench_support::write_torus_tri(p, u, v);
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
