// Import speed: a generated grid of 64,800 triangles (the largest square grid
// under the 65535-triangle limit), the same kind of file with 80,000 triangles
// (read whole, then refused with message 123), a 21,632-triangle soup that goes
// through the whole-model vertex merge, and the shared ai0.wrl. Every import
// that succeeds includes writing base.tri.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "import/importer.h"

namespace {

namespace fs = std::filesystem;

// A (n + 1) x (n + 1) point grid of n x n quads: 2 n^2 triangles.
std::string grid_wrl(int n) {
  std::string s = "#VRML V2.0 utf8\nTransform { scale 10 10 10 children [ Shape { geometry IndexedFaceSet {\n"
                  "coord Coordinate { point [\n";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      s += std::to_string(x * 0.01) + " " + std::to_string(y * 0.01) + " " +
           std::to_string(((x * 7 + y * 13) % 17) * 0.001) + ",\n";
  s += "] }\ncoordIndex [\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x;
      s += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) + " " +
           std::to_string(a + n + 1) + " -1\n";
    }
  return s + "] } } ] }\n";
}

// The same grid written as separate triangles, three points each.
std::string soup_wrl(int n) {
  std::string pts, idx;
  int v = 0;
  auto p = [&](int x, int y) { pts += std::to_string(x * 0.01) + " " + std::to_string(y * 0.01) + " 0,\n"; };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      p(x, y); p(x + 1, y); p(x + 1, y + 1);
      p(x, y); p(x + 1, y + 1); p(x, y + 1);
      for (int t = 0; t < 2; ++t, v += 3)
        idx += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " -1\n";
    }
  return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n" + pts +
         "] } coordIndex [\n" + idx + "] } }\n";
}

// expected_triangles < 0: the import must be refused.
void run_import(benchmark::State& state, const std::string& wrl, int expected_triangles) {
  const fs::path dir = fs::temp_directory_path() / ("qor_import_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string tri = (dir / "bench.tri").string();
  base::set_message_handler([](int, const std::string&) { return base::kAnswerOk; });
  for (auto _ : state) {
    import::ImportState st;
    import::ImportSummary sum;
    const int rc = import::import_vrml(wrl, import::kModeStandard, st, &sum, tri);
    if (expected_triangles < 0 ? rc != -1 : (rc != 0 || sum.triangles != expected_triangles))
      state.SkipWithError("unexpected import result");
  }
  base::set_message_handler({});
  fs::remove_all(dir);
}

std::string written(const std::string& name, const std::string& text) {
  const fs::path p = fs::temp_directory_path() / (name + std::to_string(::getpid()) + ".wrl");
  base::safe_write(p, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return p.string();
}

void BM_ImportGrid64k(benchmark::State& state) {
  static const std::string wrl = written("qor_grid64k_", grid_wrl(180));
  run_import(state, wrl, 2 * 180 * 180);
}
BENCHMARK(BM_ImportGrid64k)->Unit(benchmark::kMillisecond);

void BM_RefuseGrid80k(benchmark::State& state) {
  static const std::string wrl = written("qor_grid80k_", grid_wrl(200));
  run_import(state, wrl, -1);
}
BENCHMARK(BM_RefuseGrid80k)->Unit(benchmark::kMillisecond);

void BM_ImportSoup21k(benchmark::State& state) {
  static const std::string wrl = written("qor_soup21k_", soup_wrl(104));
  run_import(state, wrl, 2 * 104 * 104);
}
BENCHMARK(BM_ImportSoup21k)->Unit(benchmark::kMillisecond);

void BM_ImportAi0(benchmark::State& state) {
  run_import(state, std::string(QOR_TESTDATA_DIR) + "/vrml/ai0.wrl", 2948);
}
BENCHMARK(BM_ImportAi0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
