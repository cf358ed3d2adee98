/*
 * Turns a movie's list of sounds into 16-bit samples and deals them out one movie frame at a time.
 * make() works in two passes, first reading each distinct file and then resampling them all,
 * because the mono or stereo choice depends on every sound in the list. frame() keeps the playing
 * sound and its position between calls, so frames must be asked for once each and in rising order.
 */
#include "video/sound_track.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>

#include "base/paths.h"
#include "movie/schedule.h"
#include "video/wav.h"

namespace video {
namespace {

bool opens(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The sound resampled to kTrackRate with `channels` channels (mono spread to
// both sides, stereo mixed down when needed), at most kMaxSoundSeconds long.
base::Result<std::vector<int16_t>> resample(const Wav& w, int channels, const std::string& path) {
  const size_t in_frames = std::min(w.frames(), size_t(w.rate) * kMaxSoundSeconds);
  AVChannelLayout in_layout, out_layout;
  av_channel_layout_default(&in_layout, w.channels);
  av_channel_layout_default(&out_layout, channels);
  SwrContext* swr = nullptr;
  int r = swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, kTrackRate, &in_layout, AV_SAMPLE_FMT_S16,
                              w.rate, 0, nullptr);
  if (r < 0 || !swr || swr_init(swr) < 0) {
    swr_free(&swr);
    return base::Status::failure(path, "the sound cannot be resampled");
  }
  std::vector<int16_t> out;
  // Rounded up, with 256 to spare for the resampler: 1000 frames at 44100 become 1088.4, so 1089 +
  // 256 = 1345 are set aside. The excess is cut off after the loop.
  const size_t capacity = size_t(av_rescale_rnd(int64_t(in_frames), kTrackRate, w.rate, AV_ROUND_UP)) + 256;
  out.resize(capacity * size_t(channels));
  // In pieces, so that the count each call takes fits an int.
  constexpr size_t kPiece = 1 << 20;
  size_t done_in = 0, done_out = 0;
  while (true) {
    const size_t n = std::min(kPiece, in_frames - done_in);
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(w.samples.data() + done_in * size_t(w.channels))};
    uint8_t* o[1] = {reinterpret_cast<uint8_t*>(out.data() + done_out * size_t(channels))};
    const int room = int(std::min(capacity - done_out, size_t(INT32_MAX / 4)));
    // Once the input is used up n is 0, and the null input makes the resampler hand over the
    // samples its filter still holds back; without that call the sound would lose its tail.
    const int got = swr_convert(swr, o, room, n ? in : nullptr, int(n));
    if (got < 0) {
      swr_free(&swr);
      return base::Status::failure(path, "the sound cannot be resampled");
    }
    done_out += size_t(got);
    done_in += n;
    if (n == 0) break;  // the flush has been taken
  }
  swr_free(&swr);
  out.resize(done_out * size_t(channels));
  return out;
}

}  // namespace

std::string locate_sound(const std::string& name, const std::string& folder) {
  if (opens(name)) return name;
  std::string unix_name = name;
  std::replace(unix_name.begin(), unix_name.end(), '\\', '/');
  if (opens(unix_name)) return unix_name;
  const std::string part = base::file_name_of(unix_name);
  if (!part.empty() && !folder.empty()) {
    const std::string there = (std::filesystem::path(folder) / part).string();
    if (opens(there)) return there;
  }
  return {};
}

base::Result<SoundTimeline> SoundTimeline::make(const SoundTrack& track) {
  SoundTimeline t;
  t.sounds_ = track.sounds;
  std::map<std::string, int> index_of;  // located path -> decoded sound
  std::vector<Wav> wavs;
  for (const movie::Sound& s : track.sounds) {
    const std::string path = locate_sound(s.file, track.folder);
    if (path.empty()) return base::Status::failure(s.file, "the sound file cannot be found");
    // emplace leaves an existing entry alone, so files a, b, a give the indices 0, 1, 0 and a is
    // read once.
    auto [it, fresh] = index_of.emplace(path, int(wavs.size()));
    if (fresh) {
      base::Result<Wav> w = read_wav(path);
      if (!w) return w.status();
      if (w->channels == 2) t.channels_ = 2;
      wavs.push_back(std::move(*w));
    }
    t.pcm_of_.push_back(it->second);
  }
  std::vector<std::string> paths(wavs.size());
  for (const auto& [path, k] : index_of) paths[size_t(k)] = path;
  for (size_t k = 0; k < wavs.size(); ++k) {
    base::Result<std::vector<int16_t>> pcm = resample(wavs[k], t.channels_, paths[k]);
    if (!pcm) return pcm.status();
    wavs[k] = Wav{};  // the original samples are no longer needed
    t.pcm_.push_back(std::move(*pcm));
  }
  return t;
}

void SoundTimeline::frame(int j, size_t count, std::vector<int16_t>& out) {
  const int s = movie::sound_at(sounds_, j);
  // A change to 0 (no sound) counts too, so a sound that comes back after a gap starts over.
  if (s != playing_) {
    playing_ = s;
    position_ = 0;
  }
  const size_t ch = size_t(channels_);
  size_t left = count;
  if (s > 0) {
    const std::vector<int16_t>& pcm = pcm_[size_t(pcm_of_[size_t(s - 1)])];
    const size_t length = pcm.size() / ch;
    const bool loop = sounds_[size_t(s - 1)].loop;
    while (left > 0 && length > 0) {
      if (position_ >= length) {
        // position_ stays at the end, which keeps the sound silent in later frames as well.
        if (!loop) break;
        position_ = 0;
      }
      // A loop of 1000 frames at position 900, asked for 4320, gives 100, then four times 1000,
      // then 220, and stops at position 220.
      const size_t n = std::min(left, length - position_);
      out.insert(out.end(), pcm.begin() + ptrdiff_t(position_ * ch), pcm.begin() + ptrdiff_t((position_ + n) * ch));
      position_ += n;
      left -= n;
    }
  }
  // The silence fills each call up to exactly count frames, which keeps the sound in step with the
  // pictures.
  out.insert(out.end(), left * ch, int16_t(0));
}

}  // namespace video
