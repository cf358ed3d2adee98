/*
 * Works out how large the frame must be for a picture and keeps the shell's record of the drawing
 * area in step with the view. fit_window_to_picture stores a target and, for a kind of 1 or more,
 * a request with a paint message; apply_window_fit_request later carries it out and measures the
 * result. The size calculations work on a FitInput snapshot and change no state.
 */
#include "shell/fit_window.h"

#include <algorithm>

#include "core/state.h"
#include "platform/frame.h"
#include "render/window_size.h"
#include "platform/messages.h"
#include "ui/menu.h"

namespace shell {

namespace {

constexpr int kNaturalMinHeight = 450;  // pictures this high are shown 1:1 when they fit
constexpr int kFullScreenMargin = 10;   // second attempt on a full screen: this much less each way

int extra_height(const FitInput& in) { return in.early_movie ? 0 : kFrameExtraHeight; }

// The frame for attempt i, before the drawing area is raised to its minimum height.
platform::Point attempt(int width, int height, int i, const FitInput& in) {
  const double avail_w = in.desktop.width() - platform::kMenuStripWidth;
  const double avail_h = in.desktop.height();
  const int extra = extra_height(in);
  double use_w, use_h;
  // Either match counts as full screen: the drawing area is as wide as the desktop allows beside
  // the menu strip, or as high less the full screen loss.
  if (in.drawing_width == int(avail_w) || in.drawing_height == int(avail_h) - kFullScreenHeightLoss) {
    use_w = avail_w - (i == 1 ? kFullScreenMargin : 0);
    use_h = avail_h - (i == 1 ? kFullScreenMargin : 0);
  } else {
    const double factor = i == 0 ? 0.8 : 0.81;
    use_w = avail_w * factor;
    use_h = avail_h * factor;
  }
  // The tighter side sets the scale. With 800 x 640 usable, a 400 x 200 picture (ratio 2.0 against
  // 1.25) is scaled by 800 / 400 = 2 to 800 x 400. The height must not be 0; the public fit
  // functions turn that away first.
  double s = double(width) / height > use_w / use_h ? use_w / width : use_h / height;
  // A picture shown 1:1 gets the same frame from both attempts.
  if (height >= kNaturalMinHeight && height + extra < avail_h && width < avail_w) s = 1.0;
  int right = int(width * s) + platform::kMenuStripWidth;
  int bottom = std::min(int(height * s) + extra, int(avail_h));
  return {right, bottom};
}

platform::Point raised_to_minimum(platform::Point p, const FitInput& in) {
  p.y = std::max(p.y, ui::kMinDrawingHeight + extra_height(in));
  return p;
}

// The unraised frame of the attempt fit_target settles on.
platform::Point chosen_attempt(int width, int height, const FitInput& in) {
  platform::Point p = attempt(width, height, 0, in);
  const platform::Point raised = raised_to_minimum(p, in);
  // The stored target was raised before it was stored, so the raised frame is the one to compare.
  // Away from full screen, repeated fits of one scaled picture can thus alternate between the
  // factors 0.8 and 0.81.
  if (raised.x == in.target_right && raised.y == in.target_bottom) p = attempt(width, height, 1, in);
  return p;
}

FitInput current_fit_input() {
  const ShellState& s = own_state();
  FitInput in;
  in.desktop = platform::desktop_rect();
  in.drawing_width = s.drawing_width;
  in.drawing_height = s.drawing_height;
  in.target_right = s.frame_target[2];
  in.target_bottom = s.frame_target[3];
  in.early_movie = s.early_movie_shown != 0;
  return in;
}

}  // namespace

platform::Point fit_target(int width, int height, const FitInput& in) {
  if (width <= 0 || height <= 0) return {in.target_right, in.target_bottom};
  return raised_to_minimum(chosen_attempt(width, height, in), in);
}

bool fit_letterboxes(int width, int height, const FitInput& in) {
  if (width <= 0 || height <= 0) return false;
  // The test needs the unraised height, because a raised one is never below the minimum.
  return chosen_attempt(width, height, in).y - extra_height(in) < ui::kMinDrawingHeight;
}

void fit_window_to_picture(int width, int height, int kind) {
  ShellState& s = own_state();
  // Taken before the target is overwritten, so that both calls below settle on the same attempt.
  const FitInput in = current_fit_input();
  const platform::Point p = fit_target(width, height, in);
  s.letterboxed_picture = fit_letterboxes(width, height, in) ? platform::Point{width, height} : platform::Point{};
  s.frame_target[0] = 0;
  s.frame_target[1] = 0;
  s.frame_target[2] = p.x;
  s.frame_target[3] = p.y;
  s.view_rect_left = -9999;
  if (kind < 1) return;
  s.window_fit_request = kind;
  // The view is painted again soon, and that paint resizes the frame.
  platform::Message paint;
  paint.type = platform::MsgType::kPaint;
  paint.time = platform::milliseconds();
  platform::post_message(paint);
}

bool apply_window_fit_request() {
  ShellState& s = own_state();
  if (s.window_fit_request != 1 && s.window_fit_request != 2) return false;
  platform::restore_frame({s.frame_target[0], s.frame_target[1], s.frame_target[2], s.frame_target[3]});
  // Measured after the resize, so the stored drawing size is what the view really got, not what
  // was asked for.
  platform::Rect r = s.window_fit_request == 1 ? platform::view_client_rect() : platform::view_window_rect();
  s.drawing_width = r.right - platform::kMenuStripWidth - r.left;
  s.drawing_height = r.bottom - r.top;
  s.window_fit_request = 0;
  return true;
}

bool size_frame_for_model_window(int width, int height) {
  const int m = render::kModelWindowMargin;
  const int want_w = width + 2 * m + platform::kMenuStripWidth, want_h = height + 2 * m;
  // The frame's menus, toolbar and status bar take their own room: resize, look
  // at what the view got, and correct by the difference.
  for (int tries = 0; tries < 3; ++tries) {
    const platform::Rect v = platform::view_window_rect();
    // A view 20 pixels too narrow gives dw = 20 and moves the frame's right edge 20 to the right;
    // a negative difference shrinks the frame.
    const int dw = want_w - v.width(), dh = want_h - v.height();
    if (dw == 0 && dh == 0) break;
    const platform::Rect f = platform::frame_window_rect();
    platform::restore_frame({f.left, f.top, f.right + dw, f.bottom + dh});
  }
  // Measured again because the loop does not look at the view after its third resize.
  const platform::Rect v = platform::view_window_rect();
  ShellState& s = own_state();
  s.drawing_width = v.width() - platform::kMenuStripWidth;
  s.drawing_height = v.height();
  return v.width() == want_w && v.height() == want_h;
}

bool follow_view_size() {
  ShellState& s = own_state();
  const platform::Rect r = platform::view_client_rect();
  const int w = r.width() - platform::kMenuStripWidth, h = r.height();
  if (w == s.drawing_width && h == s.drawing_height) return false;
  s.drawing_width = w;
  s.drawing_height = h;
  return true;
}

bool letterboxed(int width, int height) {
  const platform::Point p = own_state().letterboxed_picture;
  // Requiring a positive width keeps the empty point, stored when nothing is letterboxed, from
  // matching.
  return width > 0 && p.x == width && p.y == height;
}

}  // namespace shell
