// The life cycle of the open model: its record store, the working copy that
// protects that store while it changes, the open flags and what the Import
// menus hand to the open flow. Data only: one field of the global state record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "import/import_state.h"
#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace models {

// Work of subsystems that come later (editing, textures, display options,
// backgrounds, quality images). Each installs its hook when it lands; an empty
// menu hook shows "This option will be supported in the future.", an empty
// step hook is skipped.
struct ModelsHooks {
  // Models menu items 3, 5, 6, 7, 10, 11 and Import menu item 4; each returns when its menu ends.
  std::function<void()> edit_model;
  std::function<void()> texturing;
  std::function<void()> transparent;
  std::function<void()> display_options;
  std::function<void()> open_background;
  std::function<void()> save_quality_image;
  std::function<void()> import_background;
  // Resets what other subsystems keep per model (click offset, motion-blur copies,
  // current motion and path, depth polygon lists; the texture list unless
  // placeholder is set).
  std::function<void(bool placeholder)> reset_per_model;
  // Reloads every texture record's picture and draws the scene with them.
  std::function<void()> reload_textures;
  // Number of texture slots in use, and hiding or restoring that count (placeholder loads).
  std::function<int()> texture_count;
  std::function<void(int count)> set_texture_count;
  // Deletes the texture display lists and releases the texture pictures (close).
  std::function<void()> release_textures;
  // Drops the depth polygon lists and the background picture with its pixels (close).
  std::function<void()> release_background;
  // Whether a background picture is loaded, and drawing it over the white view.
  std::function<bool()> background_loaded;
  std::function<void()> draw_background;
  // Saves and restores the display settings a placeholder load must not disturb.
  std::function<void()> save_display_settings;
  std::function<void()> restore_display_settings;
};

struct ModelsState {
  // The global model (triangle array, derived arrays, model file data, settings).
  model::ModelState model;
  bool model_loaded = false;  // the global model arrays are allocated

  // The model store beside the open model; null until the first open. Shared so
  // that this record needs no complete store type (the state record is plain data).
  std::shared_ptr<store::RecordStore> store;
  std::string store_path;    // base.gea of the open model ("" when none)
  std::string working_copy;  // base~.gea while a working copy is active, else ""

  int import_mode = 0;       // 0 none, 1 standard, 2 no round-off, 3 texture, 4 texture + connectivity
  bool new_import = false;   // an import started; cleared when a working copy is committed
  int first_open = 0;        // 1 after any completed open
  int compress = 0;          // compress the store when the model is closed
  bool placeholder = false;  // the placeholder model is being loaded (no working copy)
  int model_shown = 0;       // the drawing passes have a model to draw
  float default_scale = -1.0f;  // the model scale after the last open (Restore View)
  int triangle_count = 0;    // NT as the drawing passes use it

  // What the importer left for the first open of the model it wrote.
  import::ImportState import;

  ModelsHooks hooks;
};

}  // namespace models
