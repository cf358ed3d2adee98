// Frame capture: every shown frame of a motion or a movie written out as a
// numbered picture while capture is on. The frame name has three digit
// positions just before the first '.' of its file-name part ("walk000.bmp"
// gives walk001.bmp, walk002.bmp, ...); numbers stop at 999. A name ending in
// .mp4 or .webm sends the frames to a video sink instead, one video file.
//
// State (render::ViewState): frame_images -1 = capture off, 0 = on and nothing
// written yet, n = n frames written; frame_name the name with its digit positions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/status.h"
#include "image/capture.h"
#include "image/picture.h"

namespace render {

// Frames one capture writes at most (three digit positions).
inline constexpr int kMaxFrameImages = 999;

// Receives the frames of a capture into one file (a video); made when capture
// starts with a video name, finished when it stops.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Adds one frame (24-bit, rows bottom-up as captured); the reason on failure.
  virtual base::Status add(const image::Picture& frame) = 0;
  // Completes the file; the reason on failure.
  virtual base::Status finish() = 0;
};

// Makes the sink for a video name (the size comes with the first frame); the
// video module installs it. Empty: video names are refused.
using FrameSinkFactory = std::function<std::unique_ptr<FrameSink>(const std::string& name)>;
void set_frame_sink_factory(FrameSinkFactory factory);

// Told after every frame a capture has written, with the number of frames
// written so far (for a progress line); an empty function tells nobody.
using FrameObserver = std::function<void(int written)>;
void set_frame_observer(FrameObserver observer);

// Whether a chosen name is a video (.mp4 or .webm, any case).
bool is_video_name(const std::string& name);

// The frame name for a chosen file: its file-name part cut at the first '.',
// "000", then ".bmp" (or the chosen ".mp4" / ".webm" for a video). Empty when
// the result would pass the 255-character path limit.
std::string frame_name_for(const std::string& chosen);

// The name of frame n: the three characters before the first '.' of the
// file-name part (or its end) replaced by n in three digits.
std::string frame_image_name(const std::string& frame_name, int n);

// Capture on with a frame name ("" = the name is asked for later), or off.
// Turning off finishes a video. The reason when a video cannot be finished.
void start_frame_capture(const std::string& frame_name = {});
base::Status stop_frame_capture();
// Sets the name of a running capture (the first shown frame asks for it).
void set_frame_name(const std::string& frame_name);
bool frame_capture_on();

// Called after a frame was drawn and shown: with capture on, writes the next
// frame image (or video frame). A frame that cannot be written, or the 1000th,
// stops capture and returns the reason, for the caller to show once; the frames
// written before stay.
base::Status save_frame_picture(const image::Picture& frame);

// The same for the model window of a W x H drawing area, read back before anything else runs.
base::Status save_frame_image(int area_width, int area_height, const image::BackBufferReader& read);

// With capture on and no frame name yet, asks for one with the picture save
// dialog (message 72 for a name past the path limit). False when capture is on
// and no name was given: the caller shows nothing rather than lose frames.
bool ensure_frame_name();

// A capture that stopped on a failure: one message with the reason, and the
// View menu's "Save Frame Images" unchecked.
void report_capture_failure(const base::Status& why);

// The same for the frame just drawn into the program's model window (the
// drawing area's size); call it before any message pumping.
base::Status save_shown_frame();

}  // namespace render
