// Video export speed at 1000 x 700: frames encoded per second (target: faster
// than the player's 11 frames a second) for H.264 in MP4 and VP9 in WebM, silent
// and with a sound track (the sample music looping under every frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "image/picture.h"
#include "video/video_writer.h"

namespace {

image::Picture frame(int k) {
  image::Picture p = image::make_picture(1000, 700, image::kSystemResolution);
  const size_t stride = image::row_stride(1000);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x) {
      uint8_t* px = &p.pixels[size_t(y) * stride + size_t(x) * 3];
      px[0] = uint8_t(x + k);
      px[1] = uint8_t(y);
      px[2] = uint8_t((x * y) >> 8);
    }
  return p;
}

// The sample music from the first frame, looping; nothing when it is not there.
std::optional<video::SoundTrack> music(bool wanted) {
  if (!wanted) return std::nullopt;
  return video::SoundTrack{{{"music.wav", 0, 100000, true}}, std::string(QOR_SOURCE_DIR) + "/samples"};
}

void encode(benchmark::State& state, const char* ext, bool sound = false) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qor_video_bench_" + std::to_string(::getpid()) + "." + ext)).string();
  std::vector<image::Picture> frames;
  for (int k = 0; k < 8; ++k) frames.push_back(frame(4 * k));
  const int n = 22;  // two seconds of movie at 90 ms a frame
  for (auto _ : state) {
    video::VideoWriter w(path, 90, music(sound));
    for (int k = 0; k < n; ++k)
      if (!w.add(frames[size_t(k) % frames.size()]).ok()) state.SkipWithError("encoding failed");
    if (!w.finish().ok()) state.SkipWithError("finishing failed");
    if (sound && !w.has_sound()) state.SkipWithError(("no sound track: " + w.sound_problem().to_text()).c_str());
  }
  state.counters["frames_per_second"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

void BM_ExportMp4(benchmark::State& s) { encode(s, "mp4"); }
void BM_ExportWebm(benchmark::State& s) { encode(s, "webm"); }
void BM_ExportMp4WithSound(benchmark::State& s) { encode(s, "mp4", true); }
void BM_ExportWebmWithSound(benchmark::State& s) { encode(s, "webm", true); }
BENCHMARK(BM_ExportMp4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportWebm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportMp4WithSound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportWebmWithSound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
