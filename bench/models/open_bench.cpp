// Opening a 131,000-triangle model through the open flow: the first time (model
// file read, version-1 normals, connectivity and normal repair, the new store
// written through its working copy and committed) and every later time (the
// triangles read back from the store).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "base/le_io.h"
#include "base/notify.h"
#include "core/state.h"
#include "model/tri_file.h"
#include "models/open_flow.h"
#include "support/torus.h"
#include "ui/file_dialog.h"

namespace {

namespace fs = std::filesystem;

// The torus written into dir.
std::string torus_file(const fs::path& dir, int u, int v) {
  const fs::path p = dir / "torus.tri";
  bench_support::write_torus_tri(p, u, v);
  return p.string();
}

fs::path bench_folder() {
  const fs::path dir = fs::temp_directory_path() / ("qor-models-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// One open pass and the close that commits it; false when the open failed.
bool open_and_close(const std::string& tri) {
  std::string path = tri;
  core::writable_state().models.first_open = 1;
  if (models::open_model_pass(path, ui::kFileModel, false) < 0) return false;
  models::close_model(path);
  return true;
}

void BM_OpenFirstTime(benchmark::State& state) {
  base::set_message_handler([](int, const std::string&) { return base::kAnswerOk; });
  const fs::path dir = bench_folder();
  const std::string tri = torus_file(dir, 262, 250);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir / "torus.gea");
    fs::remove(dir / "torus.geb");
    state.ResumeTiming();
    if (!open_and_close(tri)) {
      state.SkipWithError("open failed");
      break;
    }
  }
  state.counters["triangles"] = 131000;
  state.counters["store_bytes"] = double(fs::file_size(dir / "torus.geb"));
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenFirstTime)->Unit(benchmark::kMillisecond);

void BM_OpenFromStore(benchmark::State& state) {
  base::set_message_handler([](int, const std::string&) { return base::kAnswerOk; });
  const fs::path dir = bench_folder();
  const std::string tri = torus_file(dir, 262, 250);
  if (!open_and_close(tri)) state.SkipWithError("first open failed");
  for (auto _ : state) {
    if (!open_and_close(tri)) {
      state.SkipWithError("open failed");
      break;
    }
  }
  state.counters["triangles"] = 131000;
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenFromStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
