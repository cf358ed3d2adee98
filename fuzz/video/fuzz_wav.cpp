// libFuzzer target: WAV files through the RIFF reader; what reads holds whole
// sample frames of one or two channels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "video/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<video::Wav> w = video::parse_wav(std::span<const uint8_t>(data, size), "fuzz.wav");
  if (!w) return 0;
  if (w->channels < 1 || w->channels > 2 || w->rate <= 0 || w->samples.empty() ||
      w->samples.size() % size_t(w->channels) != 0 || w->samples.size() > size)
    std::abort();
  return 0;
}
