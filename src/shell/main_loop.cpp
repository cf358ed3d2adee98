#include "shell/main_loop.h"

#include <new>
#include <vector>

#include "core/state.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "render/view_changes.h"
#include "shell/model_window_ops.h"
#include "shell/program_folder.h"
#include "shell/shell_hooks.h"
#include "ui/batch.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/ui_changes.h"

namespace shell {

namespace {

// The working state of one run: the menu kept for repaints starts empty.
void start_run_buffers() {
  ui::forget_current_menu();
}

void measure_drawing_area() {
  platform::Rect r = platform::view_window_rect();
  ShellState& s = own_state();
  s.drawing_width = r.width() - platform::kMenuStripWidth;
  s.drawing_height = r.height();
}

// After the first choice the welcome picture is put away for good; a named
// background stays. Without a model nothing is left to show, so the drawing
// area is cleared at once rather than keeping the picture until something
// redraws; Exit leaves the screen as it is.
void dismiss_welcome_picture(int choice) {
  ShellState& s = own_state();
  if (background_named() || !s.picture) return;
  s.picture.reset();
  render::set_picture_shown(render::kShownIdle);
  s.welcome_dismissed = 1;
  if (choice != kItemExit && !core::state().ui.model_open && platform::model_window_exists()) {
    ui::clear_drawing_area();
    platform::update_view();
  }
}

int end_run(std::string& name) {
  own_state().picture.reset();
  // A model in memory is released even when the name buffer was emptied.
  if (model_arrays_exist() && name.empty()) name = "1";
  release_model_memory(name, kDestroyModelWindowToo);
  close_model();
  if (ui::batch_recording()) ui::batch_finish();
  start_run_buffers();
  return kMainLoopExit;
}

// Submenus of later work run through the hook; until one is installed the
// choice simply shows the main menu again.
void run_submenu(int item, std::string& name) {
  hooks().run_submenu(item, name);
}

}  // namespace

bool memory_probe() {
  try {
    std::vector<char> probe;
    probe.reserve(kMemoryProbeBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int os_kind() { return kOsKindOther; }

bool start_launcher(const std::string& program) {
  const std::string& folder = own_state().program_folder;
  const std::string path = launcher_path(folder, program);
  if (platform::start_program(path, {}, folder)) return true;
  ui::show_message(ui::kMessageMissingFile, path);
  return false;
}

bool begin_run(int creation) {
  if (!memory_probe() && ui::show_message(kMessageLowMemory) != platform::kIdOk) return false;
  start_run_buffers();
  measure_drawing_area();
  own_state().os_kind = os_kind();
  if (creation > 0) model_window(kCreateModelWindow);
  return true;
}

int main_loop(std::string& name, int creation) {
  if (!begin_run(creation)) return kMainLoopDeclined;

  ShellState& s = own_state();
  for (;;) {
    ui::enter_main_menu(kMainMarkerIndex);
    int r = ui::menu_call(kMainMenuTitle, kMainMenuCount, kMainMenuText);
    ui::leave_main_menu();
    if (s.welcome_sound_playing) {
      platform::stop_sound();
      s.welcome_sound_playing = 0;
    }
    if (r >= 1) dismiss_welcome_picture(r);
    switch (r) {
      case kItemModels:
      case kItemImport:
      case kItemBackgrounds:
      case kItemAnimations:
      case kItemPublish:
        run_submenu(r, name);
        break;
      case kItemDemo:
        run_submenu(r, name);
        name.clear();
        break;
      case kItemAdvanced:
        ui::show_message(kMessageAdvancedModules);
        break;
      case kItemExit:
        return end_run(name);
      case kItemGetModels:
        start_launcher(kModelsLauncher);
        break;
      case kItemGetBackgrounds:
        start_launcher(kBackgroundsLauncher);
        break;
      case kItemGetMovieKits:
        start_launcher(kMovieKitsLauncher);
        break;
      default:  // the separator, Backup, an abort or a redraw: the main menu again
        break;
    }
  }
}

void release_model_memory(std::string& name, int destroy) {
  if (name.empty()) {
    own_state().picture.reset();
    return;
  }
  name.clear();
  if (destroy == kDestroyModelWindowToo) model_window(kDestroyModelWindow);
  free_model_arrays_if_any();
}

void close_model() {
  bool had_model = model_arrays_exist();
  hooks().close_model();
  if (had_model) {
    own_state().picture.reset();
    ui::note_model_open(false, core::state().ui.model_store);
  }
}

void workspace_reset(std::string& name) {
  release_model_memory(name, kKeepModelWindow);
  close_model();
  model_window(kDestroyModelWindow);
  render::set_picture_shown(render::kShownWelcome);
  hooks().mark_first_drawing();
  model_window(kCreateModelWindow);
}

}  // namespace shell
