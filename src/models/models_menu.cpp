/*
 * Turns menu choices into calls on the open flow and on the hooks. The Models and Import menus
 * loop until a negative answer or their last item, while Advanced Import asks once and returns to
 * its caller. The caller's name buffer travels through opens, closes and imports: it receives the
 * path of an opened model, closing empties it, and an empty buffer makes the open flow ask for a
 * file. The import mode is set only for the length of one import.
 */
#include "models/models_menu.h"

#include <functional>

#include "base/notify.h"
#include "core/state.h"
#include "import/import_state.h"
#include "models/open_flow.h"
#include "models/models_hooks.h"
#include "platform/frame.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/overlay.h"

namespace models {
namespace {

ModelsState& ms() { return own_state(); }


// The view without a model: the background picture when one is loaded, else white.
void repaint_empty_view() {
  ui::clear_drawing_area();
  if (hooks().background_loaded()) hooks().draw_background();
}

void open_from_menu(std::string& name) {
  ModelsState& s = ms();
  // With first_open at 0, open_model opens the file, closes it and opens it again; at 1 it would
  // stop after the first pass.
  s.first_open = 0;
  if (open_model(name, true) < 0) {
    platform::raise_frame();
    // A Cancel on "Close current model file?" keeps the open model and its name.
    if (!model_arrays_exist()) {
      name.clear();
      repaint_empty_view();
    }
    return;
  }
  after_open_texture_reload();
}

// An empty choice or any answer but OK deletes nothing; delete_model itself refuses the model that
// is open.
void delete_from_menu() {
  std::string chosen;
  ui::file_dialog(chosen, ui::kFileModel);
  if (chosen.empty()) return;
  if (base::message(kMessageDeleteWarning) != base::kAnswerOk) return;
  delete_model(chosen, true);
}

// Previous Menu needs no exception here, because the menu loop returns before asking.
bool needs_model(int item) {
  return item != kItemOpenModel && item != kItemDeleteModel && item != kItemOpenBackground;
}

}  // namespace

int models_menu(std::string& name_buffer) {
  for (;;) {
    const int item = ui::menu_call_abortable(kModelsTitle, kModelsCount, kModelsItems);
    if (item < 0 || item == kItemModelsBack) return item;
    if (needs_model(item) && !model_arrays_exist()) {
      base::message(kMessageOpenFirst);
      continue;
    }
    const ModelsHooks& h = hooks();
    switch (item) {
      case kItemOpenModel: open_from_menu(name_buffer); break;
      case kItemCloseModel:
        close_model(name_buffer);
        repaint_empty_view();
        break;
      case kItemEditModel: h.edit_model(); break;
      case kItemDeleteModel: delete_from_menu(); break;
      case kItemTexturing: h.texturing(); break;
      case kItemTransparent: h.transparent(); break;
      case kItemDisplayOptions: h.display_options(); break;
      case kItemDisplaySize: set_model_display_size(); break;
      case kItemSaveView: save_model_view(); break;
      case kItemOpenBackground: h.open_background(); break;
      case kItemQualityImage: h.save_quality_image(); break;
      default: break;
    }
  }
}

int import_model(std::string& name_buffer, int mode) {
  ModelsState& s = ms();
  s.import_mode = mode;
  if (model_arrays_exist()) {
    if (base::message(kMessageCloseCurrent) == base::kAnswerCancel) {
      s.import_mode = 0;
      return 0;
    }
    close_model(name_buffer);
  }
  // An empty name makes open_model_pass show the VRML file dialog.
  name_buffer.clear();
  s.new_import = true;
  if (open_model_pass(name_buffer, ui::kFileVrml, false) < 0) {
    s.import_mode = 0;
    return 0;
  }
  // The first pass replaced a chosen .wrl path with that of the .tri. close_model empties
  // name_buffer, so the reopen needs this copy. first_open is 1 by now, so open_model makes a
  // single pass.
  std::string path = name_buffer;
  close_model(name_buffer);
  name_buffer = path;
  const int opened = open_model(name_buffer, false);
  if (opened >= 0) after_open_texture_reload();
  s.import_mode = 0;
  return opened >= 0 ? 1 : 0;
}

int advanced_import_menu(std::string& name_buffer) {
  const int item = ui::menu_call_abortable(kAdvancedImportTitle, kAdvancedImportCount, kAdvancedImportItems);
  int imported = 0;
  if (item == kItemImportNoRoundOff) imported = import_model(name_buffer, import::kModeCreases);
  if (item == kItemImportConnected) imported = import_model(name_buffer, import::kModeConnected);
  ms().import_mode = 0;
  return imported;
}

int import_menu(std::string& name_buffer) {
  for (;;) {
    const int item = ui::menu_call_abortable(kImportTitle, kImportCount, kImportItems);
    if (item < 0 || item == kItemImportBack) return item;
    int imported = 0;
    switch (item) {
      case kItemImportTextured: imported = import_model(name_buffer, import::kModeTexture); break;
      case kItemImportStandard: imported = import_model(name_buffer, import::kModeStandard); break;
      case kItemAdvancedImport: imported = advanced_import_menu(name_buffer); break;
      case kItemImportBackground: hooks().import_background(); break;
      default: break;
    }
    // A cancelled or failed import gives 0 and shows the menu again.
    if (imported) return item;
  }
}

}  // namespace models
