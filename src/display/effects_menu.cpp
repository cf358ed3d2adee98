/*
 * Runs the screen effects menus (perspective, surface finish, shadow and mirror planes) and saves
 * a quality image of the model as a bitmap. The view state holds the perspective strength and one
 * effects code that packs the on/off flags as digits. The plane settings live in an Effects local
 * to save_screen_menu, which passes them down by reference, so they are gone when that menu ends.
 * A handler changes the state first and draws afterwards: the base frame, then shadow and mirror
 * over it. leave_effects switches everything off again.
 */
#include "display/effects_menu.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <span>

#include "base/notify.h"
#include "base/status.h"
#include "base/number_text.h"
#include "core/state.h"
#include "display/display_hooks.h"
#include "display/display_menu.h"
#include "display/slider_panel.h"
#include "geometry/interactive_pick.h"
#include "image/capture.h"
#include "image/image_file.h"
#include "image/picture.h"
#include "models/open_flow.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/view_changes.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace display {

namespace {

using model::Vec3;

// A light that moved less than this did not change.
constexpr float kLightSlack = 1e-6f;
// Arrow keys read by the pointer wait while the perspective is adjusted.
constexpr int kArrowKeysOn = 1;

const render::ViewState& view() { return core::state().view; }

bool model_open() { return models::model_arrays_exist() && view().model != nullptr; }

render::EffectPlane& plane_of(PlaneKind kind, Effects& e) { return kind == PlaneKind::kShadow ? e.shadow : e.mirror; }

int flag_of(PlaneKind kind) { return kind == PlaneKind::kShadow ? render::kEffectShadow : render::kEffectMirror; }

// The value changes only when the entry returns 0 with a finite number; otherwise it keeps what it
// held, so callers may pass a live setting.
bool ask_number(std::string_view prompt, float& value) {
  std::string text = base::number_text(value);
  float answer = value;
  if (ui::value_entry(prompt, text, 1, std::span<float>(&answer, 1), int(text.size()), {}) != 0) return false;
  if (!std::isfinite(answer)) return false;
  value = answer;
  return true;
}

// The frame without shadow and mirror: through the surface-finish pass while
// it is on, else the scene (its lists rebuilt when the geometry changed).
void redraw_frame(bool geometry_changed) {
  if (has_flag(view().effects_code, render::kEffectFinish)) render::draw_effects_frame();
  else render::scene_redraw(geometry_changed ? render::kRedrawColour : render::kRedrawPlain);
}

// After a plane menu item: the frame, with the menu's effect over it while it is on.
void draw_effect(PlaneKind kind, const Effects& e) {
  // The shadow and mirror calls pass true here, with no frame drawn first; redraw_with_effects
  // draws the frame itself and passes false.
  if (!has_flag(view().effects_code, flag_of(kind))) redraw_frame(false);
  else if (kind == PlaneKind::kShadow) render::draw_shadow(e.shadow, true);
  else render::draw_mirror(e.mirror, true);
}

// Reads the model window's back buffer as red-green-blue rows, bottom-up, padded to 4 bytes.
bool read_back_buffer(int width, int height, std::span<uint8_t> out) {
  // The size check keeps glReadPixels from writing past the end of the buffer.
  if (!platform::model_window_exists() || out.size() < size_t(height) * image::row_stride(width)) return false;
  glFinish();
  // Saves the caller's pixel store settings; the pop below brings them back.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Must agree with the padding in row_stride: 5 pixels are 15 bytes and fill a row of 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glPopClientAttrib();
  return glGetError() == GL_NO_ERROR;
}

void show_progress(int pass) {
  // Only the last digit is shown: pass 12 reads "processing 2".
  const std::string text = "processing " + std::to_string(pass % 10);
  ui::status_text(text, ui::kStatusBand);
  platform::update_view();
}

}  // namespace

// Adds or subtracts only when the state really changes, so a repeated call cannot spill into the
// next digit. With flag 10, code 101 becomes 111 when switched on, and stays 111 when switched on
// again.
int with_flag(int code, int flag, bool on) {
  const bool set = has_flag(code, flag);
  if (on && !set) return code + flag;
  if (!on && set) return code - flag;
  return code;
}

// Reads one decimal digit, so a flag has to be a power of ten: for flag 10, code 110 gives 11,
// then 1, which is on. A digit other than 1 counts as off.
bool has_flag(int code, int flag) { return code / flag % 10 == 1; }

void redraw_with_effects(const Effects& e) {
  redraw_frame(true);
  const int code = view().effects_code;
  if (has_flag(code, render::kEffectShadow)) render::draw_shadow(e.shadow, false);
  if (has_flag(code, render::kEffectMirror)) render::draw_mirror(e.mirror, false);
}

// On any failure the plane stays as it was and the result is -1. A successful pick replaces point
// and normal but keeps offset and strength.
int pick_plane(render::EffectPlane& plane) {
  const geometry::SurfacePick pick = geometry::pick_surface_point();
  if (pick.code != geometry::kPicked || pick.hit.triangle < 1 || !view().model) return -1;
  const std::vector<float>& m = view().model->model;
  // Triangle numbers start at 1: triangle 1 lies right behind the header, triangle 3 two records
  // further on.
  const size_t at = model::kHeaderFloats + size_t(pick.hit.triangle - 1) * model::kTriangleFloats;
  if (at + model::kTriangleFloats > m.size()) return -1;
  plane.point = pick.hit.point;
  plane.normal = render::tilt_off_view_plane(model::face_normal(m.data() + at), view().rotation);
  return 0;
}

// The normal is stored in model axes but shown and typed in view axes. R-transpose takes it to the
// view, and R takes the answer back. Only an accepted direction ends the loop, since the entry's
// own result is not looked at.
int type_plane_normal(render::EffectPlane& plane) {
  if (!plane.defined()) {
    base::message(kMessageNoPlane);
    return -1;
  }
  const auto& r = view().rotation;
  const Vec3 n = plane.normal;
  // Shown in view orientation: R-transpose n.
  std::array<float, 3> shown{r[0] * n.x + r[3] * n.y + r[6] * n.z, r[1] * n.x + r[4] * n.y + r[7] * n.z,
                             r[2] * n.x + r[5] * n.y + r[8] * n.z};
  for (;;) {
    std::string text;
    for (float v : shown) text += base::number_text(v);
    std::array<float, 3> a = shown;
    ui::value_entry("Direction (a,b,c)", text, 3, a, int(text.size()), {});
    // Summed in double because the square of a large float, such as 1e30, would overflow a float.
    // A typed (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    const double len = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    if (len > 1e-20 && std::isfinite(len)) {
      const Vec3 u{float(a[0] / len), float(a[1] / len), float(a[2] / len)};
      const Vec3 turned{r[0] * u.x + r[1] * u.y + r[2] * u.z, r[3] * u.x + r[4] * u.y + r[5] * u.z,
                        r[6] * u.x + r[7] * u.y + r[8] * u.z};
      plane.normal = render::tilt_off_view_plane(turned, r);
      return 0;
    }
    // A zero direction is no plane normal: the old one stays and the question comes again.
    base::message(base::kMessageWrongInput);
  }
}

void adjust_perspective() {
  if (view().perspective <= 0) {
    base::message(kMessagePerspectiveOff);
    return;
  }
  for (;;) {
    // Set anew on each round, because the mode is cleared after every wait.
    ui::set_arrow_key_mode(kArrowKeysOn);
    int p[2] = {0, 0};
    const int r = ui::pointer_wait(platform::MsgTarget::kModelWindow, p, ui::kWaitClick);
    // The same field that switched key reading on is compared with the key codes below, so it is
    // read before being cleared. Clearing it ahead of the exits means no way out leaves key
    // reading on.
    const int key = core::state().ui.arrow_key_mode;
    ui::set_arrow_key_mode(0);
    if (r == ui::kAbort) break;
    if (r == ui::kRedraw) {
      ui::clear_redraw_request();
      render::scene_redraw(render::kRedrawColour);
      continue;
    }
    if (core::state().ui.button_code == ui::kRightButton) break;
    int strength = view().perspective;
    // Up and Down move the strength by one step and stop at the limits; other input goes back to
    // waiting without a redraw.
    if (key == platform::kVkUp) strength = std::min(strength + 1, render::kPerspectiveMax);
    else if (key == platform::kVkDown) strength = std::max(strength - 1, render::kPerspectiveMin);
    else continue;
    render::set_perspective(strength);
    render::scene_redraw(render::kRedrawColour);
  }
}

// Changes only the flag; the caller redraws. Without materials the finish stays off. Switching off
// keeps the material table, which leave_effects releases.
void toggle_surface_finish() {
  const int code = view().effects_code;
  if (has_flag(code, render::kEffectFinish)) {
    render::set_effects_code(with_flag(code, render::kEffectFinish, false));
    return;
  }
  if (hooks().load_material_table() <= 0) {
    base::message(kMessageNoMaterials);
    return;
  }
  render::set_effects_code(with_flag(code, render::kEffectFinish, true));
}

int plane_menu(PlaneKind kind, Effects& e) {
  const bool shadow = kind == PlaneKind::kShadow;
  render::EffectPlane& plane = plane_of(kind, e);
  for (;;) {
    const int item = ui::menu_call_abortable(shadow ? kShadowTitle : kMirrorTitle, kPlaneCount,
                                             shadow ? kShadowItems : kMirrorItems);
    // Returns ahead of draw_effect, so leaving the menu draws nothing; every other answer ends in
    // a redraw.
    if (item < 0 || item == kItemPlaneBack) return item;
    switch (item) {
      case kItemPickPlane: pick_plane(plane); break;
      case kItemPlaneNormal: type_plane_normal(plane); break;
      case kItemOffset:
        if (!plane.defined()) base::message(kMessageNoPlane);
        else ask_number("Offset distance", plane.offset);
        break;
      case kItemStrength: {
        // Shown as a percentage and stored as a fraction: 0.25 is offered as 25, and a typed 150
        // is held at 1.
        float percent = plane.strength * 100.0f;
        if (ask_number("Reflex Percentage", percent)) plane.strength = std::clamp(percent * 0.01f, 0.0f, 1.0f);
        break;
      }
      case kItemLightPosition: {
        // A copy, since the slider panel may change the light this is compared with.
        const std::array<float, 3> before = view().light;
        slider_panel(kPanelLight);
        const auto& after = view().light;
        bool moved = false;
        for (size_t k = 0; k < 3; ++k) moved = moved || std::fabs(after[k] - before[k]) >= kLightSlack;
        if (shadow && !moved) base::message(kMessageLightUnchanged);
        break;
      }
      case kItemEffectOnOff: {
        const int code = view().effects_code, flag = flag_of(kind);
        // Switching on needs a defined plane; switching off is allowed without one.
        if (!has_flag(code, flag) && !plane.defined()) base::message(kMessageNoPlane);
        else render::set_effects_code(with_flag(code, flag, !has_flag(code, flag)));
        break;
      }
      default: break;
    }
    draw_effect(kind, e);
  }
}

// The message depends on the old settings, so it comes before they are cleared. The redraw comes
// last, to show the scene with everything off.
void leave_effects() {
  if (view().perspective > 0 || view().effects_code != 0) base::message(kMessageEffectsOff);
  render::set_perspective(0);
  render::set_effects_code(0);
  hooks().release_material_table();
  render::release_perspective_copy();
  render::scene_redraw(render::kRedrawColour);
}

int save_screen_menu() {
  if (!model_open()) {
    base::message(kMessageOpenFirst);
    return -1;
  }
  // Starts with no effect on, to match the fresh plane settings below.
  render::set_effects_code(0);
  Effects e;
  int item = 0;
  for (;;) {
    item = ui::menu_call_abortable(kSaveScreenTitle, kSaveScreenCount, kSaveScreenItems);
    // Breaks instead of returning, so that a quit also passes through leave_effects.
    if (item < 0 || item == kItemSaveScreenBack) break;
    switch (item) {
      case kItemPerspective:
        // Switching on starts from the standard strength, not from one adjusted earlier.
        render::set_perspective(view().perspective > 0 ? 0 : render::kPerspectiveOn);
        redraw_with_effects(e);
        break;
      case kItemAdjustPerspective: adjust_perspective(); break;
      case kItemSurfaceFinish:
        toggle_surface_finish();
        redraw_with_effects(e);
        break;
      case kItemShadow: plane_menu(PlaneKind::kShadow, e); break;
      case kItemMirror: plane_menu(PlaneKind::kMirror, e); break;
      case kItemQualityImage: render::display_quality_image(e.shadow, e.mirror, show_progress); break;
      default: break;
    }
  }
  leave_effects();
  return item;
}

// A .bmp ending in any letter case is kept as typed. Any other ending is replaced and a missing
// one added: "view.jpg" and "view" both give "view.bmp".
std::string bmp_name(const std::string& chosen) {
  std::filesystem::path p(chosen);
  std::string ext = p.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".bmp") return chosen;
  p.replace_extension(".bmp");
  return p.string();
}

// Returns 0 only once the file is written. A failed capture or an empty file name ends it with -1
// and no message from here.
int save_quality_image() {
  if (!model_open()) {
    base::message(kMessageOpenFirst);
    return -1;
  }
  render::display_quality_image(render::EffectPlane{}, render::EffectPlane{}, show_progress);
  // Taken before the dialog: a repaint while it is open would draw over the image.
  const std::optional<image::Picture> picture =
      image::capture_picture(view().window_width, view().window_height, read_back_buffer);
  if (!picture) return -1;
  std::string chosen;
  ui::file_dialog(chosen, -ui::kFilePicture);
  if (chosen.empty()) return -1;
  const std::string name = bmp_name(chosen);
  std::string why;
  if (image::write_bmp_file(name, *picture, &why) != 0) {
    // The writer's own reason is reported when it gives one, otherwise a general text.
    base::report(base::kMessageOpenFailed, base::Status::failure(name, why.empty() ? "cannot be written" : why));
    return -1;
  }
  return 0;
}

}  // namespace display
