#include "render/rotate.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/state.h"
#include "ui/pointer_wait.h"

#include "render/passes.h"
#include "render/scene_setup.h"

namespace render {

namespace {

// Free rotation: pixels to the tilt vector u, and the share of R u added to the viewing direction.
constexpr float kPixelTilt = 0.04f;
constexpr float kKeyTilt = 0.2f;
constexpr float kTiltShare = 0.05f;
// Axis rotation: radians per pixel of vertical movement, and per arrow key.
constexpr float kPixelAngle = 0.02f;
constexpr float kKeyAngle = 0.01f;

using Mat3 = std::array<float, 9>;

// Rotation by `angle` about the unit axis (x, y, z) (Rodrigues), row by row.
Mat3 axis_rotation(double x, double y, double z, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return {float(t * x * x + c),     float(t * x * y - s * z), float(t * x * z + s * y),
          float(t * x * y + s * z), float(t * y * y + c),     float(t * y * z - s * x),
          float(t * x * z - s * y), float(t * y * z + s * x), float(t * z * z + c)};
}

// R = M R, then the orthonormalisation from the viewing direction and the second column.
void turn(ViewState& v, const Mat3& m) {
  Mat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += m[size_t(3 * i + k)] * v.rotation[size_t(3 * k + j)];
      r[size_t(3 * i + j)] = sum;
    }
  }
  if (orthonormalise(r)) std::copy(r.begin(), r.end(), v.rotation.begin());
}

// Free rotation: the viewing direction (third column) moves by 0.05 R u.
void tilt(ViewState& v, float ux, float uy) {
  auto& r = v.rotation;
  Mat3 m;
  std::copy_n(r.begin(), 9, m.begin());
  for (int row = 0; row < 3; ++row) {
    m[size_t(3 * row + 2)] += kTiltShare * (r[size_t(3 * row)] * ux + r[size_t(3 * row + 1)] * uy);
  }
  if (orthonormalise(m)) std::copy(m.begin(), m.end(), r.begin());
}

// Turns about the locked axis by `angle` radians.
void turn_about_axis(ViewState& v, float angle) {
  switch (v.axis_lock) {
    case kAxisX: turn(v, axis_rotation(1, 0, 0, angle)); break;
    case kAxisY: turn(v, axis_rotation(0, 1, 0, angle)); break;
    case kAxisZ: turn(v, axis_rotation(0, 0, 1, angle)); break;
    case kAxisGiven: {
      const auto& d = v.axis_direction;
      const double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
      if (!(len > 0)) return;
      v.turned_angle += angle;
      turn(v, axis_rotation(d[0] / len, d[1] / len, d[2] / len, angle));
      break;
    }
    default: break;
  }
}

}  // namespace

void rotate_by_movement(ViewState& v, int dx, int dy) {
  dx = std::clamp(dx, -kMaxStep, kMaxStep);
  dy = std::clamp(dy, -kMaxStep, kMaxStep);
  if (v.axis_lock == kAxisFree) tilt(v, -kPixelTilt * float(dx), kPixelTilt * float(dy));
  else turn_about_axis(v, kPixelAngle * float(dy));
}

void rotate_by_key(ViewState& v, int key) {
  if (v.axis_lock == kAxisFree) {
    switch (key) {
      case kKeyLeft: tilt(v, kKeyTilt, 0); break;
      case kKeyRight: tilt(v, -kKeyTilt, 0); break;
      case kKeyUp: tilt(v, 0, -kKeyTilt); break;
      case kKeyDown: tilt(v, 0, kKeyTilt); break;
      default: break;
    }
    return;
  }
  float angle = 0;
  if (key == kKeyLeft || key == kKeyDown) angle = kKeyAngle;
  else if (key == kKeyUp || key == kKeyRight) angle = -kKeyAngle;
  if (v.axis_lock == kAxisZ) angle = -angle;
  if (angle != 0) turn_about_axis(v, angle);
}

void draw_rotation_frame(ViewState& v) {
  const int textures = texture_count(v);
  if (textures > 0) {
    draw_textured_frame(v, -textures);
  } else {
    std::array<float, 16> m = rotation_matrix(v);
    for (size_t i = 0; i < 12; ++i) m[i] *= v.model_scale;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.data());
    draw_untextured_frame(v);
  }
  if (v.grid_on) draw_grid(v, kGridSpacing);
}

PointerSource pointer_wait_source() {
  auto mode = std::make_shared<int>(ui::kWaitDrag);
  return [mode]() -> PointerEvent {
    const ui::UiState& u = core::state().ui;
    for (;;) {
      int point[2] = {0, 0};
      const int result = ui::pointer_wait(platform::MsgTarget::kModelWindow, point, *mode);
      if (result == ui::kRedraw || result == ui::kAbort) return {};
      if (point[0] == ui::kRightClickInPlace && u.button_code == 2) return {};
      if (point[0] == -1 && u.arrow_key_mode >= kKeyLeft && u.arrow_key_mode <= kKeyDown) {
        return {PointerKind::kArrowKey, 0, 0, u.arrow_key_mode};
      }
      if (point[0] == ui::kNoPoint) {
        *mode = ui::kWaitDrag;  // outside the margins or released: wait for a new drag
        continue;
      }
      *mode = -ui::kWaitDrag;
      return {PointerKind::kMove, point[0], point[1], 0};
    }
  };
}

int rotate_with_pointer(ViewState& v, const PointerSource& next_event) {
  scene_redraw(v, kRedrawPlain);
  int handled = 0;
  bool have_last = false;
  int last_x = 0, last_y = 0;
  while (handled < kMaxRotationEvents) {
    const PointerEvent e = next_event();
    if (e.kind == PointerKind::kEnd) break;
    // The first event only tells where the pointer starts.
    const bool step = ++handled > 1;
    if (e.kind == PointerKind::kMove) {
      if (step && have_last) rotate_by_movement(v, e.x - last_x, e.y - last_y);
      last_x = e.x;
      last_y = e.y;
      have_last = true;
    } else if (step) {
      rotate_by_key(v, e.key);
    }
    if (step) draw_rotation_frame(v);
  }
  return handled;
}

}  // namespace render
