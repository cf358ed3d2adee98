// Frame capture at 1000 x 700: every shown frame written as a numbered BMP
// (target: at least half the speed of a plain write of the same bytes), next to
// that plain write. Both write into a folder beside the current one, on the same
// disk as a user's frames, each frame a new file as capture makes them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/state.h"
#include "image/picture.h"
#include "render/frame_capture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000, kHeight = 700;
constexpr int kFrames = 999;  // the numbers one capture has

fs::path folder() {
  const fs::path d = fs::current_path() / ("qor_capture_bench_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

image::Picture picture() {
  image::Picture p = image::make_picture(kWidth, kHeight, image::kSystemResolution);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i * 7 / 3);
  return p;
}

void BM_CaptureFrames(benchmark::State& state) {
  const fs::path dir = folder();
  const image::Picture frame = picture();
  core::reset_state();
  int n = 0;
  for (auto _ : state) {
    if (n % kFrames == 0) render::start_frame_capture(render::frame_name_for((dir / "walk.bmp").string()));
    if (!render::save_frame_picture(frame).ok()) state.SkipWithError("capture failed");
    ++n;
  }
  (void)render::stop_frame_capture();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.pixels.size() + 54));
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

// The same bytes with fopen / fwrite / fclose, nothing else.
void BM_PlainWrite(benchmark::State& state) {
  const fs::path dir = folder();
  const image::Picture frame = picture();
  std::vector<uint8_t> bytes(frame.pixels.size() + 54, 0x42);
  int n = 0;
  for (auto _ : state) {
    const fs::path name = dir / ("walk" + std::to_string(n++ % kFrames) + ".bmp");
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("write failed");
    if (f) std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CaptureFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
