// WAV sounds for the video sound track: the RIFF file read into 16-bit samples.
// Only plain PCM is taken (format 1, or the extensible format with a PCM
// sub-format), 8-bit unsigned or 16-bit signed, one or two channels, any rate.
//
// RIFF layout (all little-endian): "RIFF", u32 size, "WAVE", then chunks of
// 4-byte id, u32 size, size bytes and one pad byte when size is odd. "fmt ":
// u16 format, u16 channels, u32 rate, u32 bytes a second, u16 block align,
// u16 bits a sample [, u16 extra size, extra]. "data": the samples, frames of
// block-align bytes, channels interleaved.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace video {

// Largest WAV file read (a sound track longer than any movie needs).
inline constexpr uint64_t kMaxWavBytes = uint64_t(256) << 20;

struct Wav {
  int rate = 0;                  // samples a second, per channel
  int channels = 0;              // 1 or 2
  std::vector<int16_t> samples;  // interleaved, frames x channels
  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Reads a WAV file held in memory; every size is checked against the bytes
// there. The reason names `name` and the byte where the file went wrong.
base::Result<Wav> parse_wav(std::span<const uint8_t> bytes, const std::string& name = {});

// Reads a WAV file from disk (at most kMaxWavBytes).
base::Result<Wav> read_wav(const std::string& path);

}  // namespace video
