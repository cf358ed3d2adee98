// Video export: the frames of a capture encoded into one video file through the
// FFmpeg libraries, H.264 in MP4 or VP9 in WebM (by the file's extension), one
// frame per frame period. Frames are the captured 24-bit pictures (blue-green-
// red, rows bottom-up); the video's size is the first frame's, cut to even
// numbers as the 4:2:0 colour layout needs. The file is written to a temporary
// beside the target and renamed over it only when the video is complete.
//
// A movie's sound track (video/sound_track.h) rides along as an audio stream at
// 48 kHz: AAC in MP4, Opus (else Vorbis) in WebM. Frame k of the video is movie
// frame j = k and carries the track's samples of that frame period. A sound that
// cannot be read leaves the video without sound; the reason is kept and shown.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "image/picture.h"
#include "movie/movie_file.h"
#include "render/frame_capture.h"
#include "video/sound_track.h"

namespace video {

// Frame period when none is given: the player's, milliseconds.
inline constexpr int kDefaultFramePeriodMs = 90;

class VideoWriter : public render::FrameSink {
 public:
  // A writer for path (.mp4 or .webm) at one frame every period_ms milliseconds,
  // with the sound track when one is given.
  VideoWriter(std::string path, int period_ms = kDefaultFramePeriodMs,
              std::optional<SoundTrack> sound = std::nullopt);
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Encodes one frame; the first one opens the file. Frames of another size are scaled.
  base::Status add(const image::Picture& frame) override;
  // Flushes the encoder, completes the file and renames it into place.
  base::Status finish() override;

  int frames() const;
  // Whether the video carries an audio stream (known once the first frame is in).
  bool has_sound() const;
  // Why a sound track that was asked for is missing (ok when there is none to miss).
  const base::Status& sound_problem() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Installs the video writer as capture's sink for .mp4 and .webm names, at the
// frame period given.
void install_video_capture(int period_ms = kDefaultFramePeriodMs);

// Gives the videos that captures start from now on a movie's sound track and
// frame period (whoever plays a movie into a capture calls this before its first
// frame); without sounds the videos are silent but still take the period.
void set_capture_sound_track(SoundTrack track, int period_ms);
// Back to silent videos at the installed frame period.
void clear_capture_sound_track();

}  // namespace video
