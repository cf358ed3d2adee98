// Import speed: a generated grid of 64,800 triangles (the largest square grid
// under the 65535-triangle limit), the same kind of file with 80,000 triangles
// (read whole, then refused with message 123), a 21,632-triangle soup that goes
// through the whole-model vertex merge, and the shared ai0.wrl. Every import
// that succeeds includes writing base.tri.
//
// The Tool entries time the whole process as a user runs it: `qortool import` of
// an ElevationGrid of 181 x 181 heights (64,800 triangles; the first open with
// connectivity and normal repair included) and of 201 x 201 heights (80,000
// triangles, refused). They report the child's CPU time (user + system, from
// wait4) as the iteration time. Targets: 60 ms and 30 ms. The Tovrmlx3d entries
// time Debian's converter on the same files for comparison (skipped when it is
// not installed).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

// An ElevationGrid of n x n heights: 2 (n - 1)^2 triangles.
std::string elevation_grid_wrl(int n) {
  std::string s = "#VRML V2.0 utf8\nShape { geometry ElevationGrid {\n xDimension " + std::to_string(n) +
                  " zDimension " + std::to_string(n) + " xSpacing 0.05 zSpacing 0.05\n height [\n";
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) s += std::to_string(((x * 7 + z * 13) % 17) * 0.01) + " ";
    s += "\n";
  }
  return s + "] } }\n";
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

// The generated files, written once per run of the benchmark program.
const std::string& grid64k() {
  static const std::string wrl = written("qor_grid64k_", grid_wrl(180));
  return wrl;
}
const std::string& elevation_grid64k() {
  static const std::string wrl = written("qor_egrid64k_", elevation_grid_wrl(181));
  return wrl;
}
const std::string& elevation_grid80k() {
  static const std::string wrl = written("qor_egrid80k_", elevation_grid_wrl(201));
  return wrl;
}
const std::string& ai0() {
  static const std::string wrl = std::string(QOR_TESTDATA_DIR) + "/vrml/ai0.wrl";
  return wrl;
}

void BM_ImportGrid64k(benchmark::State& state) {
  run_import(state, grid64k(), 2 * 180 * 180);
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
  run_import(state, ai0(), 3122);
}
BENCHMARK(BM_ImportAi0)->Unit(benchmark::kMillisecond);

// Runs argv[0] with argv (standard output and error thrown away) once per
// iteration and reports its CPU time (user + system, from wait4). before() runs
// ahead of each run; want_exit is the exit code the program must give.
template <typename Before>
void run_timed(benchmark::State& state, std::vector<std::string> args, int want_exit, Before before) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    before();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) {
      state.SkipWithError("the program did not run");
      break;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != want_exit) {
      state.SkipWithError(("unexpected exit from " + args[0]).c_str());
      break;
    }
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    state.SetIterationTime(cpu);
  }
}

// Runs qortool import on wrl (output in a folder of its own) and times its CPU use.
// expect_ok: whether the tool must succeed (else it must refuse with exit code 1).
void run_tool(benchmark::State& state, const std::string& wrl, bool expect_ok) {
  const fs::path dir = fs::temp_directory_path() / ("qor_tool_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string exe = std::string(QOR_BIN_DIR) + "/qortool";
  const std::string stem = fs::path(wrl).stem().string();
  run_timed(state, {exe, "import", wrl, "--out", dir.string()}, expect_ok ? 0 : 1, [&] {
    for (const char* ext : {".tri", ".gea", ".geb"}) fs::remove(dir / (stem + ext));
  });
  fs::remove_all(dir);
}

// Debian's tovrmlx3d (package view3dscene) reading and writing the same file, for
// comparison: it parses the whole scene and writes it out again as classic VRML,
// without tessellating or the first open.
constexpr const char* kTovrmlx3d = "/usr/bin/tovrmlx3d";

void run_tovrmlx3d(benchmark::State& state, const std::string& wrl) {
  if (::access(kTovrmlx3d, X_OK) != 0) {
    state.SkipWithError("tovrmlx3d is not installed (package view3dscene, scripts/deps.sh)");
    return;
  }
  run_timed(state, {kTovrmlx3d, wrl}, 0, [] {});
}

void BM_ToolImportElevationGrid64k(benchmark::State& state) {
  run_tool(state, elevation_grid64k(), true);
}
BENCHMARK(BM_ToolImportElevationGrid64k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolRefuseElevationGrid80k(benchmark::State& state) {
  run_tool(state, elevation_grid80k(), false);
}
BENCHMARK(BM_ToolRefuseElevationGrid80k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportElevationGrid64k(benchmark::State& state) {
  run_import(state, elevation_grid64k(), 2 * 180 * 180);
}
BENCHMARK(BM_ImportElevationGrid64k)->Unit(benchmark::kMillisecond);

void BM_ToolImport(benchmark::State& state, const std::string& (*wrl)()) { run_tool(state, wrl(), true); }
BENCHMARK_CAPTURE(BM_ToolImport, Grid64k, &grid64k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolImport, Ai0, &ai0)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Tovrmlx3d(benchmark::State& state, const std::string& (*wrl)()) { run_tovrmlx3d(state, wrl()); }
BENCHMARK_CAPTURE(BM_Tovrmlx3d, Grid64k, &grid64k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tovrmlx3d, ElevationGrid64k, &elevation_grid64k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tovrmlx3d, ElevationGrid80k, &elevation_grid80k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tovrmlx3d, Ai0, &ai0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
