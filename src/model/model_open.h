// The model side of opening a model with its store: the file and model record,
// and for a store just created the connectivity record and normal repair.
#pragma once

#include <string>

#include "model/model_file.h"
#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace model {

// Reads the model (read_model_file); for a new store then builds and writes the
// connectivity record and repairs the normals; on every open resets the
// texture-coordinate cache, computes centres and box and loads the settings.
ReadStatus load_model(const std::string& path, store::RecordStore& store, bool store_existed,
                      int import_mode, ModelState& state);

}  // namespace model
