// The sound track of a captured movie: the movie's background sounds laid on
// its frame timeline, as a video's audio stream needs them. In movie frame j the
// first sound in list order whose start frame <= j <= end frame plays (the
// player's rule); a sound that takes over starts from its beginning, a looping
// sound repeats, a sound played to its end stays silent, and frames no sound
// covers are silence. Each frame lasts the frame period.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "movie/movie_file.h"

namespace video {

// Samples a second of every sound track (Opus takes only this rate; AAC takes it too).
inline constexpr int kTrackRate = 48000;
// Longest part of one sound that is kept (a movie of 10,000 frames lasts 15 minutes).
inline constexpr int kMaxSoundSeconds = 20 * 60;

// What a capture needs to make a movie's sound track.
struct SoundTrack {
  std::vector<movie::Sound> sounds;
  // Where sounds whose stored name does not open are looked for (the movie file's folder).
  std::string folder;
};

// Where a sound's stored name (Linux or Windows style) opens: as it stands, with
// '\' as '/', or its file part in `folder`; "" when none does.
std::string locate_sound(const std::string& name, const std::string& folder);

// The sounds of a track decoded, resampled to kTrackRate and laid on the frame
// timeline; frames are asked for in order.
class SoundTimeline {
 public:
  // Reads every sound of the track (each file once). One sound that is missing
  // or damaged fails the whole track, with its reason. Channels: 2 when any
  // sound is stereo, else 1.
  static base::Result<SoundTimeline> make(const SoundTrack& track);

  int channels() const { return channels_; }
  // Appends `count` sample frames (interleaved) of movie frame j to out.
  void frame(int j, size_t count, std::vector<int16_t>& out);

 private:
  std::vector<movie::Sound> sounds_;
  std::vector<int> pcm_of_;                   // per sound: its index in pcm_
  std::vector<std::vector<int16_t>> pcm_;     // decoded sounds, interleaved at kTrackRate
  int channels_ = 1;
  int playing_ = 0;    // 1-based sound of the previous frame, 0 none
  size_t position_ = 0;  // next sample frame of the playing sound
};

}  // namespace video
