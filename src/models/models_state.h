// The life cycle of the open model: its record store, the working copy that
// protects that store while it changes, the open flags and what the Import
// menus hand to the open flow. Data only: one field of the global state record.
#pragma once

#include <memory>
#include <string>

#include "import/import_state.h"
#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace models {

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

};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
ModelsState& own_state();

}  // namespace models
