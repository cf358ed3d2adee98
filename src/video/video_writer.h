// Video export: the frames of a capture encoded into one video file through the
// FFmpeg libraries, H.264 in MP4 or VP9 in WebM (by the file's extension), one
// frame per frame period. Frames are the captured 24-bit pictures (blue-green-
// red, rows bottom-up); the video's size is the first frame's, cut to even
// numbers as the 4:2:0 colour layout needs. The file is written to a temporary
// beside the target and renamed over it only when the video is complete.
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "image/picture.h"
#include "render/frame_capture.h"

namespace video {

// Frame period when none is given: the player's, milliseconds.
inline constexpr int kDefaultFramePeriodMs = 90;

class VideoWriter : public render::FrameSink {
 public:
  // A writer for path (.mp4 or .webm) at one frame every period_ms milliseconds.
  VideoWriter(std::string path, int period_ms = kDefaultFramePeriodMs);
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Encodes one frame; the first one opens the file. Frames of another size are scaled.
  base::Status add(const image::Picture& frame) override;
  // Flushes the encoder, completes the file and renames it into place.
  base::Status finish() override;

  int frames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Installs the video writer as capture's sink for .mp4 and .webm names, at the
// frame period given.
void install_video_capture(int period_ms = kDefaultFramePeriodMs);

}  // namespace video
