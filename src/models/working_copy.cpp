#include "models/working_copy.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "store/record_store.h"

namespace models {
namespace {

namespace fs = std::filesystem;

// The path without the extension of its file-name part.
std::string without_extension(const std::string& path) {
  const std::string name = base::file_name_of(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, path.size() - (name.size() - dot));
}

// The extension of the file-name part with its dot ("" when none).
std::string dotted_extension(const std::string& path) {
  const std::string ext = base::extension_of(path);
  return ext.empty() ? std::string() : "." + ext;
}

// Where a compress makes its copy of the store before compacting it (base~n.gea).
std::string staging_path(const std::string& gea) {
  return without_extension(gea) + "~n" + dotted_extension(gea);
}

std::string data_of(const std::string& gea) { return store::RecordStore::data_path_for(gea); }

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Renames from over to; the rename is on disk when this returns true.
bool rename_file(const std::string& from, const std::string& to) { return base::rename_over(from, to).ok(); }

// Copies the pair at from_gea to to_gea: the index file first, then the data file,
// each complete under its name before the next begins.
bool copy_pair(const std::string& from_gea, const std::string& to_gea) {
  for (const auto& [from, to] : {std::pair{from_gea, to_gea}, std::pair{data_of(from_gea), data_of(to_gea)}}) {
    std::vector<uint8_t> bytes;
    if (!base::read_file(from, bytes) || !base::safe_write(to, bytes)) return false;
  }
  return true;
}

// Renames the complete pair at from_gea over the pair at to_gea: index file, then data file.
bool move_pair(const std::string& from_gea, const std::string& to_gea) {
  if (!base::sync_file(from_gea) || !base::sync_file(data_of(from_gea))) return false;
  return rename_file(from_gea, to_gea) && rename_file(data_of(from_gea), data_of(to_gea));
}

// Removes a pair so that an interruption leaves the index file alone (which means "remove").
void remove_pair(const std::string& gea) {
  remove_file(data_of(gea));
  remove_file(gea);
}

// Settles a replacement pair at new_gea destined for store_gea; true when a complete
// pair is still waiting there.
bool settle_pair(const std::string& new_gea, const std::string& store_gea) {
  const bool index = exists(new_gea), data = exists(data_of(new_gea));
  if (index && !data) remove_file(new_gea);
  if (!index && data) rename_file(data_of(new_gea), data_of(store_gea));
  return index && data;
}

// Removes the file at path and the temporaries a write or a compaction of it may leave.
void remove_temporaries(const std::string& path) {
  for (const char* suffix : {"", ".cmp~"}) {
    remove_file(path + suffix);
    base::remove_write_leftovers(path + suffix);
  }
}

}  // namespace

std::string working_copy_path(const std::string& gea_path) {
  return without_extension(gea_path) + "~" + dotted_extension(gea_path);
}

std::string compressed_path(const std::string& gea_path) {
  const std::string name = base::file_name_of(gea_path);
  return base::folder_of(gea_path) + "n" + name;
}

bool start_working_copy(ModelsState& s) {
  if (s.placeholder || !s.working_copy.empty()) return true;
  if (!s.store || !s.store->is_open()) return false;
  const std::string gea = s.store->path();
  const std::string copy = working_copy_path(gea);
  if (s.store->flush() < 0) return false;
  remove_temporaries(copy);
  remove_temporaries(data_of(copy));
  if (!copy_pair(gea, copy)) {
    remove_pair(copy);
    return false;
  }
  if (s.store->open(copy) < 0) {
    remove_pair(copy);
    s.store->open(gea);
    return false;
  }
  s.working_copy = copy;
  return true;
}

bool commit_working_copy(ModelsState& s, bool reopen) {
  if (s.working_copy.empty()) return true;
  const std::string copy = s.working_copy;
  const std::string gea = s.store_path;
  bool ok = true;
  if (s.store && s.store->is_open()) ok = s.store->close() == 0;
  ok = ok && move_pair(copy, gea);
  s.working_copy.clear();
  s.new_import = false;
  if (reopen && s.store) ok = s.store->open(ok ? gea : copy) >= 0 && ok;
  if (!ok) s.working_copy = exists(copy) ? copy : std::string();
  return ok;
}

void arm_working_copy(ModelsState& s) {
  if (!s.store) return;
  s.store->set_before_change_hook([&s] { return start_working_copy(s); });
}

Leftover tidy_leftovers(const std::string& gea_path) {
  const std::string staged = staging_path(gea_path);
  remove_temporaries(staged);
  remove_temporaries(data_of(staged));
  const std::string compressed = compressed_path(gea_path);
  if (settle_pair(compressed, gea_path)) move_pair(compressed, gea_path);
  const std::string copy = working_copy_path(gea_path);
  base::remove_write_leftovers(copy);
  base::remove_write_leftovers(data_of(copy));
  return settle_pair(copy, gea_path) ? Leftover::kUnsavedChanges : Leftover::kNone;
}

bool settle_working_copy(const std::string& gea_path, bool keep) {
  const std::string copy = working_copy_path(gea_path);
  if (keep) return move_pair(copy, gea_path);
  remove_pair(copy);
  return true;
}

int compress_model(const std::string& model_path) {
  const std::string gea = base::change_extension(model_path, "gea");
  if (!exists(gea)) {
    base::message(kMessageMissingFile, gea);
    return kFailed;
  }
  tidy_leftovers(gea);
  const std::string staged = staging_path(gea);
  const std::string compressed = compressed_path(gea);
  bool ok = copy_pair(gea, staged) && store::RecordStore::compact(staged) >= 0;
  // Complete under the compressed names first (index file, then data file), so an
  // interruption from here on is finished or undone by tidy_leftovers.
  ok = ok && rename_file(staged, compressed) && rename_file(data_of(staged), data_of(compressed));
  ok = ok && move_pair(compressed, gea);
  if (!ok) {
    remove_temporaries(staged);
    remove_temporaries(data_of(staged));
    tidy_leftovers(gea);
    return kFailed;
  }
  base::message(kMessageCompressed);
  return kDone;
}

}  // namespace models
