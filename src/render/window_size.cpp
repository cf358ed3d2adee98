/*
 * Rebuilds the model window when the drawing area changes size. A check measures the view; a
 * changed size is recorded, the old contents are wiped, the window is made again and the scene
 * drawn into it. Textures come off before the old context goes and return once the scene is drawn.
 */
#include "render/window_size.h"

#include <GL/gl.h>

#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"

namespace render {

namespace {

constexpr platform::Rgb kWhite{255, 255, 255};

}  // namespace

bool recreate_model_window(ViewState& v) {
  platform::destroy_model_window();
  // The lists went with the old context, so their names are dropped, not deleted; the frame
  // counter makes the next frame build new ones.
  forget_model_lists(v);
  v.frame_counter = 1;
  // An 800 x 600 area gives a 796 x 596 window; an area of 4 pixels or less either way gives none.
  const int w = v.window_width - 2 * kModelWindowMargin, h = v.window_height - 2 * kModelWindowMargin;
  if (w < 1 || h < 1) return false;
  if (!platform::create_model_window(kModelWindowMargin, kModelWindowMargin, w, h)) return false;
  glViewport(0, 0, w, h);
  return true;
}

void note_window_size(ViewState& v, int width, int height) {
  v.window_width = width;
  v.window_height = height;
  v.last_width = width;
  v.last_height = height;
  v.projected_area = {float(-width / 2), float(-height / 2), float(width), float(height)};
  forget_model_lists(v);
  v.frame_counter = 1;
}

bool apply_window_size(ViewState& v, int width, int height) {
  if (width == v.last_width && height == v.last_height) return false;
  note_window_size(v, width, height);
  // Nothing drawn at the old size may stay: the strip and its rules, overlays
  // in the margins around the model window. The new size is drawn from white.
  platform::Surface& surface = platform::view_surface();
  surface.fill_rect(0, 0, surface.width(), surface.height(), kWhite);

  if (v.background) hooks().refit_background(width, height);
  const bool textured = texture_count(v) > 0;
  if (textured) hooks().textures_off();
  // When no window could be made, the textures stay off and only the menu and the view are
  // updated.
  if (recreate_model_window(v)) {
    v.draw_mode = kDrawModeNormal;
    if (v.model) redraw_twice_for_light(v);
    else if (v.background) draw_background_only(v);
    else if (v.picture_shown == kShownWelcome) hooks().paint_welcome();
    if (textured) hooks().textures_on();
  }
  hooks().redraw_menu();
  platform::update_view();
  return true;
}

bool check_window_size(ViewState& v) {
  const platform::Rect view = platform::view_client_rect();
  return apply_window_size(v, view.width() - platform::kMenuStripWidth, view.height());
}

}  // namespace render
