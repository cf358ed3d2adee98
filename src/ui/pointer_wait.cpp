#include "ui/pointer_wait.h"

#include <cstdlib>

#include "base/notify.h"
#include "core/state.h"
#include "ui/ui_hooks.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "ui/batch.h"
#include "ui/overlay.h"

namespace ui {

namespace {

using platform::Message;
using platform::MsgType;

// Pumping while the frame is refitted gives up after this many passes.
constexpr int kMaxFitPumps = 1000000;
// Messages handled per animation frame.
constexpr int kAnimationPumpMessages = 10;
// The corner of the view that stops an animation when clicked (pixels).
constexpr int kCornerWidth = 38, kCornerHeight = 20;
// A right release this close (|dx| + |dy|) to its press is a click, not a drag.
constexpr int kClickSlack = 4;
// Margins of a drag wait: points nearer the drawing area's edges are refused.
constexpr int kMarginLeft = 10, kMarginTop = 10, kMarginRight = 20, kMarginBottom = 10;
// A change of the drawing area below this many pixels is not a change.
constexpr int kSizeSlack = 4;
// The drawing area may be at most this many times as wide as high.
constexpr double kMaxAspect = 10.0;
// Message shown once for an over-wide window in shaded mode.
constexpr int kMsgWindowTooWide = 74;

UiState& st() { return own_state(); }

// Resize cursors while the view is rotated, panned or zoomed; else the arrow
// when the last message was for the waiting window.
void set_wait_cursor(bool last_for_window) {
  switch (st().navigation_state) {
    case 1: platform::set_cursor(platform::Cursor::kSizeNwse); break;
    case 2: platform::set_cursor(platform::Cursor::kSizeWe); break;
    case 3: platform::set_cursor(platform::Cursor::kSizeNs); break;
    default:
      if (last_for_window) platform::set_cursor(platform::Cursor::kArrow);
      break;
  }
}

// The message's position in the client pixels of `window`.
platform::Point client_point(const Message& m, platform::MsgTarget window) {
  platform::Point p{m.x, m.y};
  if (window == platform::MsgTarget::kModelWindow) {
    platform::Point o = dc_origin(Dc::kModel);
    p.x -= o.x;
    p.y -= o.y;
  }
  return p;
}

bool is_press(MsgType t) { return t == MsgType::kLeftDown || t == MsgType::kRightDown; }

}  // namespace

void raise_redraw_request(int request) {
  if (st().redraw_request == 0) st().redraw_request = request;
}

int pointer_wait(platform::MsgTarget window, int point[2], int mode) {
  UiState& u = st();
  if (batch_playing()) {
    int button = 0;
    if (batch_read_point(point, button) == 0) {
      u.button_code = button;
      return kWaitDone;
    }
  }
  const bool left_release_ends = std::abs(mode) == kWaitDragLeft;
  if (left_release_ends) mode = mode > 0 ? kWaitDrag : -kWaitDrag;
  const bool drag = std::abs(mode) == kWaitDrag;
  u.button_code = 0;
  bool held = false;
  bool last_for_window = true;
  for (;;) {
    if (hooks().check_window_size()) u.redraw_request = kRedrawWindowChange;
    if (u.abort_request >= 1) {
      u.redraw_request = 0;
      return kAbort;
    }
    if (u.operation_code > 10 && u.navigation_state > 0 && !u.operation_navigating) {
      // The operation navigates here, once: its own waits inside the navigation
      // read input as usual, and afterwards the state is clear, so the caller's
      // next wait blocks again instead of returning at once for ever. The redraw
      // the navigation asks for is this result: the caller draws its own screen.
      u.operation_navigating = 1;
      hooks().navigate_for_operation(u.navigation_state);
      u.operation_navigating = 0;
      u.navigation_state = 0;
      u.redraw_request = 0;
      return kRedraw;
    }
    if (u.redraw_request > 0) {
      point[0] = point[1] = kNoPoint;
      return kRedraw;
    }
    set_wait_cursor(last_for_window);
    Message m = platform::get_message();
    if (m.type == MsgType::kNone) continue;
    last_for_window = m.target == window;
    const platform::Point p = client_point(m, window);
    int result = kWaitDone;
    bool done = false;

    if (left_release_ends && m.type == MsgType::kLeftUp) {
      point[0] = p.x;
      point[1] = p.y;
      result = kWaitLeftRelease;
      done = true;
    } else {
      if (is_press(m.type) && p.x >= drawing_width() && !u.keep_repaint) hooks().skip_next_repaint();
      bool consider_drag = drag;
      if (u.arrow_key_mode > 0 && m.type == MsgType::kKeyUp) {
        if (m.key >= platform::kVkLeft && m.key <= platform::kVkDown) {
          u.arrow_key_mode = m.key;
          point[0] = -1;
          done = true;
        }
      } else if (m.type == MsgType::kMouseMove && (mode == kWaitMove || mode == kWaitTrack)) {
        point[0] = p.x;
        point[1] = p.y;
        done = mode == kWaitMove;
      } else if ((m.type == MsgType::kLeftUp && (mode == kWaitClick || mode == kWaitTrack)) ||
                 (m.type == MsgType::kLeftDown && mode == kWaitPress)) {
        u.button_code = 1;
        point[0] = p.x;
        point[1] = p.y;
        done = !(u.hit_window && m.target != window);
      } else if ((m.type == MsgType::kRightUp && (mode == kWaitClick || mode == kWaitTrack)) ||
                 (m.type == MsgType::kRightDown && mode == kWaitPress)) {
        u.button_code = 2;
        point[0] = p.x;
        point[1] = p.y;
        done = true;
        consider_drag = false;
      }
      if (!done && consider_drag) {
        switch (m.type) {
          case MsgType::kRightDown:
            if (!held) {
              u.button_code = 2;
              held = true;
              u.right_press[0] = p.x;
              u.right_press[1] = p.y;
            }
            break;
          case MsgType::kLeftUp:
            point[0] = kNoPoint;
            point[1] = p.y;
            done = true;
            break;
          case MsgType::kRightUp:
            u.button_code = 2;
            point[1] = p.y;
            point[0] = std::abs(p.x - u.right_press[0]) + std::abs(p.y - u.right_press[1]) < kClickSlack
                           ? kRightClickInPlace
                           : kNoPoint;
            done = true;
            break;
          case MsgType::kLeftDown:
            held = true;
            break;
          case MsgType::kMouseMove:
            if (held || mode < 0) {
              point[0] = p.x;
              point[1] = p.y;
              if (p.x < kMarginLeft || p.y < kMarginTop || p.x > drawing_width() - kMarginRight ||
                  p.y > drawing_height() - kMarginBottom)
                point[0] = kNoPoint;
              done = true;
            }
            break;
          default:
            break;
        }
      }
    }
    platform::dispatch_message(m);
    if (done) {
      platform::set_cursor(platform::Cursor::kArrow);
      if (batch_recording()) batch_append_point(point, u.button_code);
      return result;
    }
  }
}

void pump_until_fitted() {
  Message m;
  for (int i = 0; i < kMaxFitPumps && core::state().shell.window_fit_request != 0; ++i) {
    if (platform::peek_message(m)) platform::dispatch_message(m);
  }
}

void animation_pump() {
  UiState& u = st();
  u.corner_click = 0;
  const platform::Rect view = platform::view_window_rect();
  Message m;
  for (int i = 0; i < kAnimationPumpMessages && platform::peek_message(m); ++i) {
    platform::dispatch_message(m);
    bool release = m.type == MsgType::kLeftUp || m.type == MsgType::kRightUp;
    if (release && m.screen_x - view.left < kCornerWidth && m.screen_y - view.top < kCornerHeight) {
      u.corner_click = 1;
      return;
    }
  }
}

int window_size_changed() {
  const platform::Rect view = platform::view_window_rect();
  bool wide = std::abs(view.width() - (drawing_width() + platform::kMenuStripWidth)) > kSizeSlack;
  bool high = std::abs(view.height() - drawing_height()) > kSizeSlack;
  return wide || high ? 1 : 0;
}

void delay(int ms) { platform::sleep_ms(ms); }

int aspect_test() {
  int h = drawing_height();
  if (h <= 0) return -1;
  return double(drawing_width()) / double(h) > kMaxAspect ? -1 : 1;
}

void model_window_size_check() {
  UiState& u = st();
  if (u.operation_code == kOperationPublish) return;
  if (aspect_test() == -1 && core::state().view.shaded_mode && u.aspect_warning_armed) {
    base::message(kMsgWindowTooWide);
    u.aspect_warning_armed = 0;
  }
  const int w = drawing_width(), h = drawing_height();
  if (platform::model_window_exists()) {
    platform::Rect r = platform::model_window_rect();
    if (std::abs(w - r.width()) > kSizeSlack || std::abs(h - r.height()) > kSizeSlack)
      hooks().recreate_model_window();
  }
  // The pixel unit only follows a computed scale and a real window: a scale of -1
  // (not computed yet) or an empty window would make it negative or infinite.
  if (core::state().view.model_scale > 0.0f && w > 0)
    u.pixel_unit = float(0.01229 / (double(core::state().view.model_scale) * 0.0036231885) / (double(w) * 0.0016891892));
}

void busy_notice(int kind) {
  static constexpr const char* kTexts[] = {"Importing Model", "Opening Model", "Reconstruct Model"};
  const int w = drawing_width(), h = drawing_height();
  fill_rect(Dc::kView, 0, 0, w, h, kWhite);
  if (kind < kBusyImporting || kind > kBusyReconstructing) return;
  const platform::Point o = dc_origin(Dc::kModel);
  const int x = 65 + w / 2 - 182, y = h / 2 - 54;
  platform::Surface& s = platform::view_surface();
  const platform::Rgb colour = st().text_colour;
  s.text(x + o.x, y + o.y, kTexts[kind - 1], platform::kTextLarge, colour);
  s.text(x + 35 + o.x, h / 2 - 4 + o.y, "Please wait", platform::kTextLarge, colour);
  platform::update_view();
}

}  // namespace ui
