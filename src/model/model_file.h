// Opening a model file into the global model, and deleting a model's files.
#pragma once

#include <string>

#include "base/status.h"
#include "model/model_state.h"
#include "model/tri_file.h"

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

// What became of reading a model, and why it failed (ok() on success).
struct ModelRead {
  ReadStatus status = ReadStatus::kOk;
  base::Status why;
};

// Puts the model file read from path into state (global model, vertices, indices,
// auxiliary block, path). With store_existed the triangles come from entry 1 of
// the store's model record; otherwise they are built from the file (version-1
// normals by import_mode) and, when store is given, written as entry 1 of a new
// model record. Shows nothing; state keeps no model after a failure.
ModelRead fill_model(const std::string& path, TriFile file, store::RecordStore* store, bool store_existed,
                     int import_mode, ModelState& state);

// Reads the model file at path (read_tri_file) into state (fill_model), and tells
// the user about a failure: message 46 when memory is short, message 14 otherwise,
// with the reason in the status line and on standard error.
ReadStatus read_model_file(const std::string& path, store::RecordStore* store, bool store_existed,
                           int import_mode, ModelState& state);

// The store's last failure (RecordStore::last_error) as a reason about its index file.
base::Status store_failure(const store::RecordStore& store);

// Removes base.gea, base.geb and base.tri of the model at path; with announce
// shows message 47 "Model deleted.". True when none of the three is left.
bool delete_model_files(const std::string& path, bool announce);

}  // namespace model
