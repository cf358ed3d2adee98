#include "commands/navigation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "commands/commands_hooks.h"
#include "commands/frame_commands.h"
#include "core/state.h"
#include "model/model_record.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/system.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/rotate.h"
#include "render/view_changes.h"
#include "render/window_size.h"
#include "store/record_store.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace commands {

namespace {

// "Rotate, pan, and zoom are disabled during the current operations." and
// "Zoom is disabled during the current operations".
constexpr int kMessageNavigationDisabled = 49;
constexpr int kMessageZoomDisabled = 52;
// Operation code of operations that refuse zooming with their own message.
constexpr int kOperationNoZoom = -1;
// Operation codes above this may not change the drawing mode.
constexpr int kLastDrawingModeOperation = 3;
// Operation codes above this keep a fixed rotation axis for their own navigation.
constexpr int kOperationKeepsAxis = 10;
// Operation code after which a rotation redraws the textured model.
constexpr int kOperationTextured = 1;
// Redraw request of the drawing mode change (a window change: the whole view is drawn again).
constexpr int kRedrawRequestWindow = 4;
using render::kShownOperation;
// Arrow-key mode of the pointer wait: on.
constexpr int kArrowKeysOn = 1;
using ui::kRightButton;

// When a navigation is refused (operation codes from refuse_from on) and when
// the running operation takes it over (operation codes above hand_over_above).
struct NavigationRule {
  int refuse_from;
  int hand_over_above;
};
constexpr NavigationRule kRotateRule{2, 11}, kPanRule{3, 12}, kZoomRule{4, 13};

const ui::UiState& uis() { return core::state().ui; }
const render::ViewState& view() { return core::state().view; }
CommandsState& cs() { return own_state(); }

bool model_open() { return uis().model_open != 0; }

bool all_finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float f) { return std::isfinite(f); });
}

// Draws the scene as it stands: the textured frame when textures are in use,
// else the model's display lists as they are.
void draw_scene() {
  render::scene_redraw(render::texture_count(view()) > 0 ? render::kRedrawColour : render::kRedrawPlain);
}

// One input of a navigation loop.
enum class Input { kEnd, kRestart, kMove, kKey };
struct NavigationEvent {
  Input kind = Input::kEnd;
  int x = 0, y = 0;  // model window pixels, for kMove
  int key = 0;       // 37..40, for kKey
};

// Waits for the next input on the model window: the start of a drag (mode 5)
// or any move (mode -5). A redraw or abort request ends the navigation and is
// used up by it; a right click in place ends it too.
NavigationEvent next_event(bool drag_start) {
  const ui::UiState& u = uis();
  ui::set_arrow_key_mode(kArrowKeysOn);
  int p[2] = {0, 0};
  const int r = ui::pointer_wait(platform::MsgTarget::kModelWindow, p, drag_start ? ui::kWaitDrag : -ui::kWaitDrag);
  if (r == ui::kRedraw || r == ui::kAbort) {
    ui::clear_redraw_request();
    if (r == ui::kAbort) ui::clear_abort_request();
    return {};
  }
  if (p[0] == ui::kRightClickInPlace && u.button_code == kRightButton) return {};
  if (u.arrow_key_mode >= platform::kVkLeft && u.arrow_key_mode <= platform::kVkDown)
    return {Input::kKey, 0, 0, u.arrow_key_mode};
  if (p[0] == ui::kNoPoint) return {Input::kRestart};
  return {Input::kMove, p[0], p[1]};
}

// The event loop shared by pan and zoom: up to 5000 inputs; the first move of
// a drag only records where it starts; the scene is drawn after every step.
void run_loop(const std::function<void(int dx, int dy)>& on_move, const std::function<void(int key)>& on_key) {
  bool drag_start = true;
  bool have_last = false;
  int last_x = 0, last_y = 0;
  for (int i = 0; i < kMaxNavigationEvents; ++i) {
    const NavigationEvent e = next_event(drag_start);
    drag_start = false;
    if (e.kind == Input::kEnd) return;
    if (e.kind == Input::kRestart) {
      drag_start = true;
      have_last = false;
      continue;
    }
    if (e.kind == Input::kKey) {
      on_key(e.key);
    } else {
      const bool first = !have_last;
      const int dx = e.x - last_x, dy = e.y - last_y;
      have_last = true;
      last_x = e.x;
      last_y = e.y;
      if (first) continue;
      on_move(dx, dy);
    }
    draw_scene();
  }
}

// What pan and zoom do before and after their loops.
void begin_loop() {
  ui::set_arrow_key_mode(kArrowKeysOn);
  render::set_repaint_kind(render::kRepaintScene);
  // The model window is part of the view surface here, so it is always on top.
  draw_scene();
  render::set_picture_shown(render::kShownSkipOnce);
}

void end_loop() {
  if (!uis().menus_hidden) ui::redraw_current_menu();
  ui::set_arrow_key_mode(0);
}

// Model length of one drawing-area pixel at the current zoom.
float pixel_unit() {
  const auto& unit = render::hooks().pixel_unit;
  return unit.wired() ? unit() : uis().pixel_unit;
}

// Moves the model by (mx, my) pixel units on the screen: the screen move is
// turned into model coordinates by the view rotation R (p += R m).
void pan_by(float mx, float my) {
  const float s = pixel_unit();
  render::pan_by_screen_move(mx * s, my * s);
}

void pan_loop() {
  if (!model_open()) return;
  begin_loop();
  run_loop([](int dx, int dy) { pan_by(float(dx), float(-dy)); },
           [](int key) {
             switch (key) {
               case platform::kVkLeft: pan_by(-1, 0); break;
               case platform::kVkUp: pan_by(0, 1); break;
               case platform::kVkRight: pan_by(1, 0); break;
               case platform::kVkDown: pan_by(0, -1); break;
               default: break;
             }
           });
  end_loop();
}

void zoom_loop() {
  if (!model_open()) return;
  platform::move_model_window(render::kModelWindowMargin, render::kModelWindowMargin);
  begin_loop();
  // A scale that would overflow (or vanish) stays where it is: thousands of
  // steps one way must not leave a view that is no longer a number.
  auto scale_by = [](float factor) {
    const float scaled = view().model_scale * factor;
    if (std::isfinite(scaled) && scaled >= std::numeric_limits<float>::min()) render::set_model_scale(scaled);
  };
  // Pointer moves up (or level) zoom in, down zoom out.
  run_loop([&scale_by](int, int dy) { scale_by(dy <= 0 ? kZoomDragIn : kZoomDragOut); },
           [&scale_by](int key) {
             if (key == platform::kVkLeft || key == platform::kVkDown) scale_by(kZoomKeyOut);
             else if (key == platform::kVkUp || key == platform::kVkRight) scale_by(kZoomKeyIn);
           });
  end_loop();
}

// What the zoom command does for a new scale: the pixel unit follows, and the
// overlays projected at the old scale are projected again.
void after_zoom() {
  ui::model_window_size_check();
  if (render::depth_polygons_exist(view())) draw_scene();
  CommandsHooks& h = hooks();
  h.reproject_depth_polygons();
  h.reproject_path();
}

void rotation_loop() {
  const ui::UiState& u = uis();
  render::set_repaint_kind(render::kRepaintScene);
  platform::move_model_window(render::kModelWindowMargin, render::kModelWindowMargin);
  ui::set_arrow_key_mode(kArrowKeysOn);
  bool drag_start = true;
  int waits = 0;
  render::rotate_with_pointer([&]() -> render::PointerEvent {
    // A drag that left the margins starts over: the next wait is a drag start again.
    while (waits++ < kMaxNavigationEvents) {
      const NavigationEvent e = next_event(drag_start);
      drag_start = e.kind == Input::kRestart;
      switch (e.kind) {
        case Input::kEnd: return {};
        case Input::kRestart: continue;
        case Input::kKey: return {render::PointerKind::kArrowKey, 0, 0, e.key};
        case Input::kMove: return {render::PointerKind::kMove, e.x, e.y, 0};
      }
    }
    return {};
  });
  ui::set_arrow_key_mode(0);
  if (u.operation_code == kOperationTextured) render::textured_redraw(render::kRedrawColour);
  if (!u.menus_hidden) ui::redraw_current_menu();
}

int run_navigation(int kind, const std::function<void()>& loop);

// The common start and end of rotation, pan and zoom around `loop`.
int navigate(int kind, const NavigationRule& rule, const std::function<void()>& loop) {
  if (!platform::model_window_exists()) return kNoModelWindow;
  const ui::UiState& u = uis();
  const int op = u.operation_code;
  if (op > rule.hand_over_above) {
    // The running operation's pointer wait returns -2 and it navigates itself.
    ui::set_navigation_state(kind);
    return kHandedOver;
  }
  if (kind == kNavZoom && op == kOperationNoZoom) {
    ui::show_message(kMessageZoomDisabled);
    return kRefused;
  }
  if (op >= rule.refuse_from) {
    ui::show_message(kMessageNavigationDisabled);
    return kRefused;
  }
  return run_navigation(kind, loop);
}

// The navigation itself: the view saved, the loop run with the depth polygons
// hidden, a redraw request left for the interrupted wait.
int run_navigation(int kind, const std::function<void()>& loop) {
  CommandsHooks& h = hooks();
  const int status_column = ui::set_status_column(0);
  ui::set_navigation_state(kind);
  cs().effects_3d = 0;
  save_view();
  h.hide_depth_polygons(true);
  loop();
  h.hide_depth_polygons(false);
  if (render::depth_polygons_exist(view())) {
    h.reproject_depth_polygons();
    draw_scene();
  }
  ui::set_navigation_state(0);
  ui::request_redraw(kind);
  ui::set_status_column(status_column);
  platform::set_cursor(platform::Cursor::kArrow);
  return kNavigated;
}

}  // namespace

int rotate_view(int axis_lock) {
  render::set_axis_lock(axis_lock);
  const int result = navigate(kNavRotate, kRotateRule, rotation_loop);
  if (axis_lock != render::kAxisFree && uis().operation_code <= kOperationKeepsAxis)
    render::set_axis_lock(render::kAxisFree);
  return result;
}

int pan_view() { return navigate(kNavPan, kPanRule, pan_loop); }

int navigate_for_operation(int kind) {
  if (!platform::model_window_exists()) return kNoModelWindow;
  switch (kind) {
    case kNavRotate: return run_navigation(kind, rotation_loop);
    case kNavPan: return run_navigation(kind, pan_loop);
    case kNavZoom: {
      const int result = run_navigation(kind, zoom_loop);
      after_zoom();
      return result;
    }
    default: return kRefused;
  }
}

int zoom_view(float scale) {
  const int result = navigate(kNavZoom, kZoomRule, [scale] {
    if (scale == kZoomInteractive) zoom_loop();
    else render::set_model_scale(scale);
  });
  if (result == kNavigated) after_zoom();
  return result;
}

void change_drawing_mode(int mode) {
  const ui::UiState& u = uis();
  if (!platform::model_window_exists() || u.operation_code > kLastDrawingModeOperation) return;
  const bool hidden = u.menus_hidden != 0;
  if (mode == kModePolygon) {
    render::set_shaded_mode(0);
    render::set_repaint_kind(hidden ? render::kRepaintOutlinesNoMenu : render::kRepaintOutlines);
  } else {
    render::set_shaded_mode(1);
    render::set_repaint_kind(hidden ? render::kRepaintScene : render::kRepaintFrame);
  }
  ui::request_redraw(kRedrawRequestWindow);
  render::set_picture_shown(kShownOperation);
  // Bringing the model window to the top repaints it in the new mode.
  platform::Message paint;
  paint.type = platform::MsgType::kPaint;
  paint.target = platform::MsgTarget::kModelWindow;
  platform::post_message(paint);
}

void restore_view() {
  const models::ModelsState& m = core::state().models;
  if (!m.store || !m.store->is_open()) return;
  std::array<float, 12> rotation{};
  if (m.store->read_sub_records(model::kModelRecord, model::kViewKey, std::span<float>(rotation)) !=
      int(rotation.size()))
    return;
  // A damaged store may hold values that are no numbers: those give the defaults.
  if (!all_finite(rotation)) rotation = model::default_view();
  auto& saved = cs().saved_view;
  render::set_rotation(rotation);
  std::copy(rotation.begin(), rotation.end(), saved.begin());
  render::set_pan({});
  std::fill(saved.begin() + 12, saved.begin() + 15, 0.0f);
  std::array<float, 3> pan{};
  if (m.store->read_sub_records(model::kModelRecord, model::kOffsetKey, std::span<float>(pan)) == int(pan.size()) &&
      all_finite(pan))
    render::set_pan(pan);
  render::set_model_scale(m.default_scale);
  saved[15] = m.default_scale;
  // The restored view shows at once, and the waiting menu draws its overlay again over it.
  if (platform::model_window_exists()) draw_scene();
  ui::request_redraw(kRedrawRequestCommand);
}

void save_view() {
  const render::ViewState& v = view();
  auto& saved = cs().saved_view;
  std::copy(v.rotation.begin(), v.rotation.end(), saved.begin());
  std::copy(v.pan.begin(), v.pan.end(), saved.begin() + 12);
  saved[15] = v.model_scale;
}

}  // namespace commands
