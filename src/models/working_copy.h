// The working copy that keeps a model store's files (base.gea, base.geb) whole
// while the model changes, its commit, compressing a store, and tidying what an
// interrupted run left beside a store.
//
// A store is a pair of files that must change together, so every replacement
// runs the same way: the new pair is made complete under other names (index
// file first, then data file, each through a temporary and a rename), then the
// index file is renamed over base.gea and the data file over base.geb. What an
// interruption can leave is therefore always recognisable:
//   new index file alone   the new pair was never completed: it is removed;
//   both new files         a complete pair (a working copy: the user decides);
//   new data file alone    the renames had begun: the data file is renamed too.
#pragma once

#include <string>

#include "base/notify.h"
#include "models/models_state.h"

namespace models {

// Results of the working-copy and compress operations.
inline constexpr int kDone = 0;
inline constexpr int kFailed = -1;

// "Missing file/document." and "File Compressed.".
using base::kMessageMissingFile;
inline constexpr int kMessageCompressed = 119;

// What tidy_leftovers found beside a store.
enum class Leftover {
  kNone,            // nothing was left, or it was finished or removed
  kUnsavedChanges,  // a complete working copy holds changes that were never saved
};

// base~.gea for the store base.gea: the working copy's index file.
std::string working_copy_path(const std::string& gea_path);

// nname.gea for the store base.gea: the compressed index file before it replaces the store.
std::string compressed_path(const std::string& gea_path);

// Makes base~.gea/base~.geb from the open store and continues on them. Does nothing
// while the placeholder model loads or a working copy is active. True on success.
bool start_working_copy(ModelsState& s);

// Puts the working copy in place of the store (flushed, then renamed over it) and
// reopens the store when reopen is set; clears the working-copy name and the
// new-import flag. True on success (also when no working copy was active).
bool commit_working_copy(ModelsState& s, bool reopen);

// Installs start_working_copy as the before-change hook of s's store.
void arm_working_copy(ModelsState& s);

// Finishes or removes what an interrupted commit, working-copy start or compress left
// beside the store at gea_path; a complete working copy is left for settle_working_copy.
Leftover tidy_leftovers(const std::string& gea_path);

// Keeps (puts in place of the store) or discards a complete leftover working copy.
bool settle_working_copy(const std::string& gea_path, bool keep);

// Compresses the closed store beside the model at model_path: deleted entries and the
// data of deleted records go, record numbers stay. Message 101 when the index file is
// missing; message 119 once the compressed files are in place. kDone or kFailed.
int compress_model(const std::string& model_path);

}  // namespace models
