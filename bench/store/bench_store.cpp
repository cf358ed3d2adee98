// Record store speed against plain sequential file I/O of the same bytes: the
// model record's entry 1 of a 131,070-triangle model (4 + 24 x 131,070 words,
// about 12 MB) replaced and read back. The store should stay within twice the plain
// time both ways.
//
// BM_Targets is the yardstick: each iteration saves the entry as the program does
// (open the model's store, replace entry 1, close) and reads it back (open, read),
// then writes the same bytes as a plain program writes a file (open it for writing,
// fwrite, fclose) and reads that file back (open, fread, close). The four take turns,
// so both sides of each ratio meet the same machine state, and each read follows its
// own write. The counters are mean milliseconds per operation and the ratios store /
// plain, by wall clock (what the user waits for) and by the process's CPU time.
//
// The other benchmarks take the parts apart:
//   BM_Replace             the replace alone, the store kept open;
//   BM_ReplaceAfterOpen    the save alone (open, replace, close);
//   BM_PlainWrite          overwrites one file in place, the same pages every time: the
//                          most favoured plain write there is;
//   BM_PlainWriteTwoPlaces writes to two places of one file in turn, as the store
//                          must: a replaced record's new chain goes to the blocks the
//                          previous replace freed, never over the live chain;
//   BM_PlainWriteNewFile   the plain save alone (open for writing, write, close);
//   BM_BlockWriterFloor    only what the block format itself asks of any writer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <span>
#include <unistd.h>
#include <vector>

#include "store/record_store.h"

namespace {

constexpr size_t kTriangles = 131070;
constexpr size_t kWords = 4 + 24 * kTriangles;
constexpr std::array<int32_t, 1> kEntry1 = {1};

std::filesystem::path bench_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("qor_bench_store_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::vector<uint32_t> model_words() {
  std::vector<uint32_t> w(kWords);
  for (size_t i = 0; i < kWords; ++i) w[i] = uint32_t(i * 2654435761u);
  return w;
}

// A model store: record 2 with entry 1 (the triangles) and a few settings entries.
std::string make_store() {
  std::string gea = (bench_dir() / "model.gea").string();
  store::RecordStore::create_empty(gea);
  store::RecordStore s;
  s.open(gea);
  s.add_record({1, 0, 0, 0, 0, 0}, kEntry1, model_words());
  for (int32_t key = 2; key <= 10; ++key) {
    const std::array<int32_t, 1> k = {key};
    s.append_sub_record(2, k, std::vector<uint32_t>(12, 0x3F800000));
  }
  s.close();
  return gea;
}

// A save as the program makes it: open the model's store, replace entry 1, close.
bool save_entry(const std::string& gea, const std::vector<uint32_t>& words) {
  store::RecordStore s;
  return s.open(gea) == 0 && s.replace_sub_record(2, kEntry1, words) == 0 && s.close() == 0;
}

// Opens the file with the given fopen mode ("r+b" overwrites it in place and makes it
// the first time, "wb" makes it anew), writes the words and closes it.
bool write_plain(const std::string& path, const char* mode, const std::vector<uint32_t>& words) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(words.data(), 4, words.size(), f) == words.size();
  return std::fclose(f) == 0 && written;
}

// Reads the file's first out.size() words into out.
bool read_plain(const std::string& path, std::span<uint32_t> out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool read = std::fread(out.data(), 4, out.size(), f) == out.size();
  return std::fclose(f) == 0 && read;
}

void BM_Replace(benchmark::State& state) {
  const std::string gea = make_store();
  const std::vector<uint32_t> words = model_words();
  store::RecordStore s;
  s.open(gea);
  for (auto _ : state) {
    if (s.replace_sub_record(2, kEntry1, words) != 0) state.SkipWithError("replace failed");
  }
  s.close();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond);

void BM_ReplaceAfterOpen(benchmark::State& state) {
  const std::string gea = make_store();
  const std::vector<uint32_t> words = model_words();
  for (auto _ : state) {
    if (!save_entry(gea, words)) state.SkipWithError("replace failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_ReplaceAfterOpen)->Unit(benchmark::kMillisecond);

void plain_write_file(benchmark::State& state, const char* name, const char* mode) {
  const std::vector<uint32_t> words = model_words();
  const std::string path = (bench_dir() / name).string();
  for (auto _ : state) {
    if (!write_plain(path, mode, words)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}

void BM_PlainWrite(benchmark::State& state) { plain_write_file(state, "plain.bin", "r+b"); }
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_PlainWriteTwoPlaces(benchmark::State& state) {
  const std::vector<uint32_t> words = model_words();
  const std::string path = (bench_dir() / "plain2.bin").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const long second = long(kWords * 4 + 4096);
  bool at_second = false;
  for (auto _ : state) {
    std::fseek(f, at_second ? second : 0, SEEK_SET);
    std::fwrite(words.data(), 4, words.size(), f);
    std::fflush(f);
    at_second = !at_second;
  }
  std::fclose(f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_PlainWriteTwoPlaces)->Unit(benchmark::kMillisecond);

void BM_PlainWriteNewFile(benchmark::State& state) { plain_write_file(state, "plain_new.bin", "wb"); }
BENCHMARK(BM_PlainWriteNewFile)->Unit(benchmark::kMillisecond);

// The least any writer of the block format has to do for a replace: build the same
// words into 256-byte blocks (252 bytes, then the link to the next block) a 1 MiB run
// at a time and write the runs to two places in turn. No store, no checks; a yardstick
// for BM_Replace.
void BM_BlockWriterFloor(benchmark::State& state) {
  const std::vector<uint32_t> words = model_words();
  const std::string path = (bench_dir() / "blocks.bin").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const int fd = ::fileno(f);
  constexpr size_t kRun = 4096;  // blocks
  std::vector<uint8_t> run(kRun * 256);
  const size_t bytes = kWords * 4;
  const size_t blocks = (bytes + 251) / 252;
  bool at_second = false;
  for (auto _ : state) {
    const auto* from = reinterpret_cast<const uint8_t*>(words.data());
    int64_t pos = 8 + (at_second ? int64_t(blocks) * 256 : 0);
    for (size_t b = 0; b < blocks;) {
      const size_t n = std::min(kRun, blocks - b);
      for (size_t i = 0; i < n; ++i, ++b) {
        uint8_t* out = run.data() + i * 256;
        const size_t left = bytes - b * 252;
        if (left >= 252) {
          std::memcpy(out, from, 252);
        } else {
          std::memcpy(out, from, left);
          std::memset(out + left, 0, 252 - left);
        }
        const int32_t link = b + 1 < blocks ? int32_t(pos + int64_t(i + 1) * 256) : 0;
        std::memcpy(out + 252, &link, 4);
        from += 252;
      }
      if (::pwrite(fd, run.data(), n * 256, off_t(pos)) != ssize_t(n * 256)) state.SkipWithError("write failed");
      pos += int64_t(n) * 256;
    }
    at_second = !at_second;
  }
  std::fclose(f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_BlockWriterFloor)->Unit(benchmark::kMillisecond);

// Wall-clock and process CPU milliseconds, summed over the calls add_time() timed.
struct Spent {
  double wall = 0;
  double cpu = 0;
};

double cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F>
void add_time(Spent& total, F&& f) {
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = cpu_ms();
  f();
  total.cpu += cpu_ms() - cpu0;
  total.wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
}

void BM_Targets(benchmark::State& state) {
  const std::string gea = make_store();
  const std::vector<uint32_t> words = model_words();
  const std::string path = (bench_dir() / "target_plain.bin").string();
  Spent save, plain_write, read, plain_read;
  std::vector<uint32_t> buffer(kWords);
  const std::span<uint32_t> out(buffer);
  for (auto _ : state) {
    add_time(save, [&] {
      if (!save_entry(gea, words)) state.SkipWithError("save failed");
    });
    // Both reads fill the same array, made once, so neither pays for fresh memory
    // that the allocator happens to hand the other warm.
    add_time(read, [&] {
      store::RecordStore s;
      if (s.open(gea, store::OpenMode::kReadOnly) != 0 || s.read_sub_records(2, kEntry1, out) != int(kWords))
        state.SkipWithError("read failed");
    });
    add_time(plain_write, [&] {
      if (!write_plain(path, "wb", words)) state.SkipWithError("plain write failed");
    });
    add_time(plain_read, [&] {
      if (!read_plain(path, out)) state.SkipWithError("plain read failed");
    });
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["save_ms"] = save.wall / n;
  state.counters["plain_write_ms"] = plain_write.wall / n;
  state.counters["save_ratio"] = save.wall / plain_write.wall;
  state.counters["save_ratio_cpu"] = save.cpu / plain_write.cpu;
  state.counters["read_ms"] = read.wall / n;
  state.counters["plain_read_ms"] = plain_read.wall / n;
  state.counters["read_ratio"] = read.wall / plain_read.wall;
  state.counters["read_ratio_cpu"] = read.cpu / plain_read.cpu;
}
BENCHMARK(BM_Targets)->Unit(benchmark::kMillisecond);

// Both reads fill a fresh array, as opening a model does.
void BM_Read(benchmark::State& state) {
  const std::string gea = make_store();
  for (auto _ : state) {
    std::vector<uint32_t> out;
    store::RecordStore s;
    s.open(gea, store::OpenMode::kReadOnly);
    if (s.read_sub_records(2, kEntry1, out) != int(kWords)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  const std::vector<uint32_t> words = model_words();
  const std::string path = (bench_dir() / "plain.bin").string();
  if (!write_plain(path, "wb", words)) state.SkipWithError("write failed");
  for (auto _ : state) {
    std::vector<uint32_t> out(kWords);
    if (!read_plain(path, out)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWords * 4));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(bench_dir());
  return 0;
}
