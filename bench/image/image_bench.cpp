// Picture speed: reading a large JPEG background and fitting it to the window, and
// writing frame images compared with a plain write of the same bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/image_file.h"
#include "image/picture.h"

namespace {

// Times decoding and fitting a generated JPEG, and compares writing 100 BMP frames through the
// image library with raw POSIX writes of the same encoded picture. Inputs are built before the
// timed loops start. Every file goes into one per-process folder, which main deletes after the
// last benchmark. Both write benchmarks use the same frame names, so later passes find the files
// already there.
constexpr int kJpegWidth = 4000;
constexpr int kJpegHeight = 3000;
constexpr int kFrameWidth = 1000;
constexpr int kFrameHeight = 700;
constexpr int kFrames = 100;

// The folder is created on the first call only; the process id in its name keeps simultaneous runs
// apart.
std::filesystem::path bench_folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qor_image_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A 4000 x 3000 photo-like JPEG (smooth gradients with fine texture) encoded at quality 85.
std::string large_jpeg() {
  // The library may call a benchmark function several times while settling its iteration count, so
  // the static keeps the costly encoding to one run.
  static const std::string path = [] {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows, so buffer and size are final
    // only after jpeg_finish_compress; the caller then frees it.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kJpegWidth;
    c.image_height = kJpegHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space already set, and resets the quality tables, so jpeg_set_quality has to
    // follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(kJpegWidth) * 3);
    while (c.next_scanline < c.image_height) {
      const unsigned y = c.next_scanline;
      for (unsigned x = 0; x < unsigned(kJpegWidth); ++x) {
        row[3 * x] = (unsigned char)(x * 255 / kJpegWidth);
        row[3 * x + 1] = (unsigned char)(y * 255 / kJpegHeight);
        // Wraps to a byte: x = 40, y = 3 gives 43 * 7 = 301, stored as 45.
        row[3 * x + 2] = (unsigned char)(((x ^ y) * 7) & 255);
      }
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string p = (bench_folder() / "large.jpg").string();
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(buffer, 1, size, f);
    std::fclose(f);
    std::free(buffer);
    return p;
  }();
  return path;
}

image::Picture frame_picture() {
  image::Picture pic = image::make_picture(kFrameWidth, kFrameHeight, image::kSystemResolution);
  for (size_t i = 0; i < pic.pixels.size(); ++i) pic.pixels[i] = uint8_t(i * 31);
  return pic;
}

std::string frame_name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "shot%03d.bmp", n);
  return (bench_folder() / name).string();
}

void BM_ReadJpegAndFitToWindow(benchmark::State& state) {
  const std::string path = large_jpeg();
  for (auto _ : state) {
    std::optional<image::Picture> pic = image::read_image_file(path);
    if (!pic) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image::fit_to_window(*pic, kFrameWidth, kFrameHeight));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadJpegAndFitToWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteFrameImages(benchmark::State& state) {
  const image::Picture pic = frame_picture();
  // Adds the BMP's 14-byte file header and 40-byte info header; used only for the reported rate.
  const size_t file_bytes = 54 + pic.pixels.size();
  for (auto _ : state) {
    for (int n = 1; n <= kFrames; ++n) {
      if (image::write_bmp_file(frame_name(n), pic) != 0) state.SkipWithError("write failed");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(file_bytes));
}
BENCHMARK(BM_WriteFrameImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes with one open, write and close per file: the rate to compare against.
void BM_PlainFileWrite(benchmark::State& state) {
  // Encoded once outside the loop, so only file calls are timed.
  const std::vector<uint8_t> bytes = *image::encode_bmp(frame_picture());
  for (auto _ : state) {
    for (int n = 1; n <= kFrames; ++n) {
      int fd = ::open(frame_name(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // A short write counts as a failure too.
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        state.SkipWithError("write failed");
      }
      if (fd >= 0) ::close(fd);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Must come last, because the cached JPEG path points into this folder.
  std::filesystem::remove_all(bench_folder());
  return 0;
}
