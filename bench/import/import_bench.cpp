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
// wait4) as the iteration time. Targets: 60 ms and 30 ms.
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
  run_import(state, std::string(QOR_TESTDATA_DIR) + "/vrml/ai0.wrl", 3122);
}
BENCHMARK(BM_ImportAi0)->Unit(benchmark::kMillisecond);

// Runs qortool import on wrl (output in a folder of its own) and times its CPU use.
// expect_ok: whether the tool must succeed.
void run_tool(benchmark::State& state, const std::string& wrl, bool expect_ok) {
  const fs::path dir = fs::temp_directory_path() / ("qor_tool_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string exe = std::string(QOR_BIN_DIR) + "/qortool";
  for (auto _ : state) {
    fs::remove(dir / (fs::path(wrl).stem().string() + ".tri"));
    fs::remove(dir / (fs::path(wrl).stem().string() + ".gea"));
    fs::remove(dir / (fs::path(wrl).stem().string() + ".geb"));
    std::vector<std::string> args{exe, "import", wrl, "--out", dir.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) {
      state.SkipWithError("qortool did not run");
      break;
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool refused = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    if (expect_ok ? !ok : !refused) {
      state.SkipWithError("unexpected qortool result");
      break;
    }
    const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    state.SetIterationTime(cpu);
  }
  fs::remove_all(dir);
}

void BM_ToolImportElevationGrid64k(benchmark::State& state) {
  static const std::string wrl = written("qor_egrid64k_", elevation_grid_wrl(181));
  run_tool(state, wrl, true);
}
BENCHMARK(BM_ToolImportElevationGrid64k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolRefuseElevationGrid80k(benchmark::State& state) {
  static const std::string wrl = written("qor_egrid80k_", elevation_grid_wrl(201));
  run_tool(state, wrl, false);
}
BENCHMARK(BM_ToolRefuseElevationGrid80k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportElevationGrid64k(benchmark::State& state) {
  static const std::string wrl = written("qor_egrid64k_", elevation_grid_wrl(181));
  run_import(state, wrl, 2 * 180 * 180);
}
BENCHMARK(BM_ImportElevationGrid64k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
