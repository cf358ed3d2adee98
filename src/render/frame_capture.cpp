/*
 * Writes the frames of a running capture as numbered bitmaps or passes them to a video sink. A
 * shown frame goes from save_shown_frame, which supplies the framebuffer reader, through
 * save_frame_image, which makes the picture, to save_frame_picture, which picks the output. They
 * share the capture fields of own_state(), where a negative frame_images means off. A frame that
 * fails ends the capture before its reason is returned, so later calls do nothing and report
 * success until start_frame_capture runs again.
 */
#include "render/frame_capture.h"

#include <GL/gl.h>

#include "base/paths.h"
#include "image/image_file.h"
#include "base/notify.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "render/view_state.h"
#include "ui/file_dialog.h"
#include "ui/overlay.h"

namespace render {
namespace {

// Digit positions of a frame name.
constexpr size_t kDigits = 3;

// A function-local static is built on the first call, so installing a factory does not depend on
// the initialisation order of other source files.
FrameSinkFactory& sink_factory() {
  static FrameSinkFactory factory;
  return factory;
}

FrameObserver& frame_observer() {
  static FrameObserver observer;
  return observer;
}

// One more frame written: counted and told.
void count_frame(ViewState& v) {
  // Raised before the observer runs, so the number it gets includes this frame. Calling an empty
  // std::function would throw, hence the test.
  ++v.frame_images;
  if (frame_observer()) frame_observer()(v.frame_images);
}

// Where the file-name part of a path starts.
size_t name_start(const std::string& path) { return path.size() - base::file_name_of(path).size(); }

// The first '.' of the file-name part, or the end.
size_t first_dot(const std::string& path) {
  // The search starts at the file-name part, so a dot in a folder name is not taken for the
  // extension's.
  const size_t dot = path.find('.', name_start(path));
  return dot == std::string::npos ? path.size() : dot;
}

// Capture off; a running video is finished.
base::Status end_capture() {
  ViewState& v = own_state();
  // The sink leaves the state before finish() runs, so capture is off even when finishing fails.
  // With no sink this is harmless to repeat. frame_name stays, and save_frame_image still uses it
  // in its failure report.
  std::shared_ptr<FrameSink> sink = std::move(v.frame_sink);
  v.frame_sink.reset();
  v.frame_images = -1;
  return sink ? sink->finish() : base::Status{};
}

// Reads the model window's framebuffer as red-green-blue rows, bottom-up, padded to 4 bytes.
bool read_model_window(int width, int height, std::span<uint8_t> out) {
  // glReadPixels does not know the size of the buffer, so one too small for all padded rows is
  // refused here.
  if (!platform::model_window_exists() || out.size() < size_t(height) * image::row_stride(width)) return false;
  glFinish();
  // The pack settings are client state shared with other reads; the push and pop confine these
  // values to this one.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glPopClientAttrib();
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

void set_frame_sink_factory(FrameSinkFactory factory) { sink_factory() = std::move(factory); }

void set_frame_observer(FrameObserver observer) { frame_observer() = std::move(observer); }

bool is_video_name(const std::string& name) {
  const std::string ext = base::lower_extension_of(name);
  return ext == "mp4" || ext == "webm";
}

std::string frame_name_for(const std::string& chosen) {
  if (chosen.empty()) return {};
  const std::string ext = is_video_name(chosen) ? base::lower_extension_of(chosen) : "bmp";
  // "walk.png" becomes "walk000.bmp".
  std::string name = chosen.substr(0, first_dot(chosen)) + std::string(kDigits, '0') + "." + ext;
  return name.size() > base::kMaxPath ? std::string() : name;
}

std::string frame_image_name(const std::string& frame_name, int n) {
  std::string name = frame_name;
  const size_t dot = first_dot(name), start = name_start(name);
  // Only the last three decimal digits survive: 42 gives "042", but 1000 would give "000", so
  // callers must stay within 999.
  const std::string digits{char('0' + n / 100 % 10), char('0' + n / 10 % 10), char('0' + n % 10)};
  // For "walk000.bmp" and n = 7 the dot is at 7, so positions 4 to 6 become "007". The three
  // characters are overwritten whatever they are: "walk.bmp" would give "w007.bmp".
  if (dot - start >= kDigits) name.replace(dot - kDigits, kDigits, digits);
  else name.insert(dot, digits);  // a name part too short to hold the digits
  return name;
}

void start_frame_capture(const std::string& frame_name) {
  (void)end_capture();
  ViewState& v = own_state();
  v.frame_images = 0;
  v.frame_name = frame_name;
}

base::Status stop_frame_capture() { return end_capture(); }

void set_frame_name(const std::string& frame_name) { own_state().frame_name = frame_name; }

bool frame_capture_on() { return own_state().frame_images >= 0; }

base::Status save_frame_picture(const image::Picture& frame) {
  ViewState& v = own_state();
  // Capture being off is no error, so callers may pass every frame without asking first.
  if (v.frame_images < 0) return {};
  if (v.frame_name.empty()) {
    (void)end_capture();
    return base::Status::failure({}, "frame capture has no frame name");
  }
  if (is_video_name(v.frame_name)) {
    // The sink is made with the first frame, not when capture starts, and then kept for the
    // following ones.
    if (!v.frame_sink) {
      // The video is named without the digit positions: walk000.mp4 -> walk.mp4.
      const size_t dot = first_dot(v.frame_name);
      const size_t cut = dot - name_start(v.frame_name) >= kDigits ? dot - kDigits : dot;
      const std::string video = v.frame_name.substr(0, cut) + v.frame_name.substr(dot);
      std::unique_ptr<FrameSink> sink = sink_factory() ? sink_factory()(video) : nullptr;
      if (!sink) {
        (void)end_capture();
        return base::Status::failure(video, "videos cannot be written by this build");
      }
      v.frame_sink = std::move(sink);
    }
    base::Status s = v.frame_sink->add(frame);
    if (!s) {
      (void)end_capture();
      return s;
    }
    count_frame(v);
    return {};
  }
  // Reached with 998 written, frame 999 still goes out; the next call stops. Videos returned above
  // and have no such limit.
  if (v.frame_images >= kMaxFrameImages) {
    (void)end_capture();
    return base::Status::failure(v.frame_name, "frame numbers stop at 999: frame capture stopped");
  }
  // The count rises only after a successful write, so the first file is number 001.
  const std::string name = frame_image_name(v.frame_name, v.frame_images + 1);
  std::string error;
  if (image::write_frame_bmp_file(name, frame, &error) < 0) {
    (void)end_capture();
    return error.empty() ? base::Status::failure(name, "cannot be written") : base::Status::failure({}, error);
  }
  count_frame(v);
  return {};
}

base::Status save_frame_image(int area_width, int area_height, const image::BackBufferReader& read) {
  if (own_state().frame_images < 0) return {};
  std::optional<image::Picture> pic = image::capture_picture(area_width, area_height, read);
  if (!pic) {
    (void)end_capture();
    return base::Status::failure(own_state().frame_name, "the frame could not be read back");
  }
  return save_frame_picture(*pic);
}

base::Status save_shown_frame() {
  if (own_state().frame_images < 0) return {};
  return save_frame_image(ui::drawing_width(), ui::drawing_height(), read_model_window);
}

bool ensure_frame_name() {
  const ViewState& v = own_state();
  if (v.frame_images < 0 || !v.frame_name.empty()) return true;
  std::string chosen;
  // A cancelled dialog leaves capture on and unnamed, so the next call asks again.
  ui::file_dialog(chosen, -ui::kFilePicture);
  if (chosen.empty()) return false;
  const std::string name = frame_name_for(chosen);
  if (name.empty()) {
    base::message(ui::kMessagePathTooLong);
    return false;
  }
  set_frame_name(name);
  return true;
}

void report_capture_failure(const base::Status& why) {
  // The check mark follows the actual state, which the failed save has already switched off.
  platform::set_command_checked(platform::cmd::kViewSaveFrames, frame_capture_on());
  base::report(base::kMessageOpenFailed, why);
}

}  // namespace render
