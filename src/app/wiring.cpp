#include "app/wiring.h"

#include <cstdio>

#include "background/background.h"
#include "background/backgrounds_menu.h"
#include "commands/frame_commands.h"
#include "core/state.h"
#include "models/model_open.h"
#include "platform/app.h"
#include "platform/surface.h"
#include "model/model_state.h"
#include "models/models_menu.h"
#include "render/passes.h"
#include "render/scene_setup.h"
#include "render/window.h"
#include "shell/fit_window.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/message_catalogue.h"

namespace app {

namespace {

// Main menu items whose submenus exist; the others return to the main menu.
int run_submenu(int item, std::string& name) {
  switch (item) {
    case 1: return models::models_menu(name);
    case 2: return models::import_menu(name);
    case 3: return background::backgrounds_menu(name);
    default: return 0;
  }
}

void install_shell_hooks() {
  shell::ShellHooks& h = shell::hooks();
  h.run_submenu = &run_submenu;
  h.handle_command = &commands::handle_command;
  h.model_arrays_exist = &models::model_arrays_exist;
  h.free_model_arrays = &models::free_model_arrays;
  h.close_model = &models::close_model_files;
  h.background_named = &background::background_named;
  h.redisplay_background = [] { background::fit_background(true); };
  h.mark_first_drawing = [] { core::state().view.frame_counter = 1; };
  h.model_window_created = [](int w, int height) { render::note_window_size(core::state().view, w, height); };
  h.repaint_model_window = [] { render::repaint_model_window(core::state().view); };
}

// Without a screen, a batch run that cannot be replayed further would wait
// forever for a user: it ends with a failure code instead.
void install_batch_hooks() {
  core::state().batch.on_playback_stopped = [] {
    if (!platform::is_headless()) return;
    std::fprintf(stderr, "qor: batch playback stopped with nobody at the screen; ending\n");
    platform::exit_process(3);
  };
}

// The polygon display mode: every live triangle's outline, projected with the
// current view and drawn with the overlay pen (deleted triangles are skipped).
void draw_model_outlines() {
  const render::ViewState& v = core::state().view;
  if (!v.model) return;
  const size_t count = size_t(render::model_triangles(v));
  for (size_t t = 0; t < count; ++t) {
    const float* rec = v.model->model.data() + model::kHeaderFloats + t * model::kTriangleFloats;
    if (rec[0] == model::kUnset) continue;
    for (int k = 0; k < 3; ++k) ui::projected_segment(rec + 3 * k, rec + 3 * ((k + 1) % 3), ui::kPenCurrent);
  }
  platform::update_view();
}

void install_view_hooks() {
  ui::UiHooks& u = core::state().ui.hooks;
  u.redraw_scene = [](int kind) { render::scene_redraw(core::state().view, kind); };
  u.check_window_size = [] { return render::check_window_size(core::state().view); };
  render::RenderHooks& r = core::state().view.hooks;
  r.paint_welcome = [] {
    shell::show_welcome_picture_if_due();
    return true;
  };
  r.redraw_menu = [] { ui::redraw_current_menu(); };
  r.draw_outlines = [] { ui::polygon_view(); };
  u.draw_polygons = &draw_model_outlines;
  r.pixel_unit = [] { return core::state().ui.pixel_unit; };
}

}  // namespace

void install_subsystems() {
  ui::install_message_catalogue();
  install_shell_hooks();
  install_view_hooks();
  install_batch_hooks();
  background::install_hooks();
  core::state().background.hooks.fit_window = &shell::fit_window_to_picture;
}

}  // namespace app
