/*
 * Reads a WAV file's bytes into 16-bit samples, mono or stereo. parse_wav() walks the chunks,
 * checks the format chunk and returns at the first data chunk, so the format has to come first;
 * other chunks are skipped. Errors carry the byte offset where the trouble lies.
 */
#include "video/wav.h"

#include <cstring>

#include "base/le_io.h"

namespace video {
namespace {

constexpr uint16_t kFormatPcm = 1;
// With this code the real format stands in the sub-format field further on in the chunk.
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 384000;  // what the resampler takes

// Reads four bytes, so the caller makes sure they are there.
bool id_is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

base::Result<Wav> parse_wav(std::span<const uint8_t> b, const std::string& name) {
  auto bad = [&](const std::string& what, size_t at) {
    return base::Status::failure(name, what, base::Where::at_byte(int64_t(at)));
  };
  if (b.size() < 12 || !id_is(b.data(), "RIFF") || !id_is(b.data() + 8, "WAVE"))
    return bad("not a WAV file (no RIFF WAVE header)", 0);
  // The RIFF size is often wrong in files cut by recorders; the chunks are walked
  // to the end of the bytes actually there instead.
  Wav w;
  int bits = 0;
  size_t block = 0;
  bool have_format = false;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* c = b.data() + pos;
    const uint64_t size = base::load_u32(c + 4);
    const size_t body = pos + 8;
    // The loop condition keeps body within b.size(), so the subtraction cannot wrap around.
    if (size > b.size() - body) return bad("a chunk runs past the end of the file", pos);
    if (id_is(c, "fmt ")) {
      if (size < 16) return bad("the format chunk is too short", pos);
      const uint8_t* f = b.data() + body;
      uint16_t format = base::load_u16(f);
      if (format == kFormatExtensible) {
        // u16 extra size, u16 valid bits, u32 channel mask, then the sub-format GUID.
        if (size < 40 || base::load_u16(f + 16) < 22) return bad("the extensible format chunk is too short", pos);
        format = base::load_u16(f + 24);
      }
      if (format != kFormatPcm) return bad("not plain PCM samples (format " + std::to_string(format) + ")", body);
      w.channels = base::load_u16(f + 2);
      const uint32_t rate = base::load_u32(f + 4);
      block = base::load_u16(f + 12);
      bits = base::load_u16(f + 14);
      if (w.channels != 1 && w.channels != 2) return bad(std::to_string(w.channels) + " channels (1 or 2 are read)", body + 2);
      // Checked while still unsigned, so a huge rate is refused instead of turning negative as an
      // int.
      if (rate == 0 || rate > kMaxRate) return bad("a sample rate of " + std::to_string(rate), body + 4);
      if (bits != 8 && bits != 16) return bad(std::to_string(bits) + "-bit samples (8 or 16 are read)", body + 14);
      // This also rules out a block of 0, by which the data chunk's size is divided below.
      if (block != size_t(w.channels) * size_t(bits / 8)) return bad("the block size does not fit the samples", body + 12);
      w.rate = int(rate);
      have_format = true;
    } else if (id_is(c, "data")) {
      if (!have_format) return bad("the samples come before their format", pos);
      // Rounds down: 10 bytes in blocks of 4 give 2 frames, and the last 2 bytes are dropped.
      const size_t frames = size_t(size) / block;
      if (frames == 0) return bad("the sound holds no samples", pos);
      w.samples.resize(frames * size_t(w.channels));
      const uint8_t* s = b.data() + body;
      if (bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t((int(s[i]) - 128) * 256);
      } else {
        for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(base::load_u16(s + 2 * i));
      }
      return w;
    }
    // Chunks start at even offsets, so one of 5 bytes takes up 6. If the padding byte is absent at
    // the end of the file, pos lands one past it, which is why the offset reported below is
    // capped.
    pos = body + size_t(size) + size_t(size & 1);
  }
  return bad(have_format ? "no samples (no data chunk)" : "no format chunk", pos > b.size() ? b.size() : pos);
}

base::Result<Wav> read_wav(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!base::read_file(path, bytes, kMaxWavBytes)) return base::unreadable_file(path, kMaxWavBytes);
  return parse_wav(bytes, path);
}

}  // namespace video
