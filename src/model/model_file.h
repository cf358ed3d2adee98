// Opening a model file into the global model, and deleting a model's files.
#pragma once

#include <string>

#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace model {

enum class ReadStatus {
  kOk,
  kCannotOpen,     // the file is missing or unreadable
  kDamaged,        // the header or indices do not fit the file or its limits
  kNoModelRecord,  // the store exists but holds no usable model record
  kNoMemory,       // the arrays could not be allocated
  kStoreFailed,    // the new model record could not be written
};

// Reads the model file at path into state (global model, vertices, indices,
// auxiliary block, path). With store_existed the triangles come from entry 1 of
// the store's model record; otherwise they are built from the file (version-1
// normals by import_mode) and, when store is given, written as entry 1 of a new
// model record. Tells the user about a failure itself: message 46 when memory
// is short, message 14 otherwise; state keeps no model after a failure.
ReadStatus read_model_file(const std::string& path, store::RecordStore* store, bool store_existed,
                           int import_mode, ModelState& state);

// Removes base.gea, base.geb and base.tri of the model at path; with announce
// shows message 47 "Model deleted.". True when none of the three is left.
bool delete_model_files(const std::string& path, bool announce);

}  // namespace model
