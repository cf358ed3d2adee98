#include "models/open_flow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
#include <vector>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "base/status.h"
#include "core/state.h"
#include "import/importer.h"
#include "import/texture_pass.h"
#include "model/connectivity.h"
#include "model/model_box.h"
#include "model/model_file.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "models/models_hooks.h"
#include "models/working_copy.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/view_changes.h"
#include "render/view_state.h"
#include "render/window_size.h"
#include "store/record_store.h"
#include "ui/file_dialog.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace models {
namespace {

// Pixel unit of a freshly opened model, model units per pixel, until the next window check.
constexpr float kInitialPixelUnit = 0.05f;
// Drawing mode 3: clear before a frame and show it afterwards.
constexpr int kNormalDrawMode = 3;
// Picture-shown states the open flow sets: an operation runs, then idle.
using render::kShownIdle;
using render::kShownOperation;
// Texture-wrap records and their entries: the triangle list, the projection plane, the side flags.
constexpr int16_t kWrapKind = 2;
constexpr int32_t kWrapTrianglesKey = 2;
constexpr int32_t kWrapPlaneKey = 3;
constexpr int32_t kWrapSidesKey = 5;
// Paths hold at most this many characters that the '.' test looks at.
constexpr size_t kDotScanLimit = 256;
// "Memory space low.": the model does not fit in memory.
using base::kMessageMemoryLow;

ModelsState& ms() { return own_state(); }
const ui::UiState& uis() { return core::state().ui; }
const render::ViewState& view() { return core::state().view; }

std::string gea_of(const std::string& model_path) { return base::change_extension(model_path, "gea"); }

// Asks whether to keep the changes a working copy left by an interrupted run holds.
bool keep_leftover_changes(const std::string& gea) {
  platform::MessageBoxRequest r;
  r.title = "QOR Question";
  r.text = "The model store " + base::file_name_of(gea) +
           " has changes that were never saved (the program ended while they were being made).\n"
           "Keep those changes? (No discards them.)";
  r.buttons = platform::Buttons::kYesNo;
  r.icon = platform::Icon::kQuestion;
  return platform::message_box(r) == platform::kIdYes;
}

// Puts the display values a newly opened model starts from.
void reset_per_model_state() {
  ModelsState& s = ms();
  model::apply_default_settings(s.model.settings);
  render::reset_for_new_model(kNormalDrawMode);
  ui::set_pixel_unit(kInitialPixelUnit);
  hooks().reset_per_model(s.placeholder);
}

// The index header's size field must be 16 times its count; a store whose header
// says otherwise is corrected in a working copy, never in place.
bool header_needs_correction(const std::string& gea) {
  uint8_t head[8];
  std::ifstream in(gea, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return base::load_i32(head + 4) != int32_t(uint32_t(base::load_i32(head)) * 16u);
}

// Whether the open store holds a live model record.
bool has_model_record(store::RecordStore& st) {
  store::IndexEntry e;
  return st.entry_count() > model::kModelRecord && st.read_entry(model::kModelRecord, e) >= 0 &&
         e.data_pointer >= 0;
}

// What an open pass knows once its store is ready: whether the store existed,
// whether this pass created its files, and the checked model file.
struct PreparedStore {
  int result = kStoreExisted;
  bool created_files = false;
  model::TriFile file;
};

// The model file at path, read and checked before anything is written beside it.
base::Result<model::TriFile> checked_model_file(const std::string& path) {
  try {
    return model::read_tri_file(path);
  } catch (const std::bad_alloc&) {
    base::Status why = base::Status::failure(path, "not enough memory for the model");
    base::report(kMessageMemoryLow, why, path);
    why.shown = kMessageMemoryLow;
    return why;
  }
}

// Leaves nothing of a failed open on disk: a working copy this pass started is
// dropped (never committed), the store is closed, and store files this pass
// created are removed.
void abandon_store(bool created_files) {
  ModelsState& s = ms();
  const std::string gea = s.store_path;
  if (s.store) s.store->close();
  if (!s.working_copy.empty() && !gea.empty()) settle_working_copy(gea, false);
  s.working_copy.clear();
  if (created_files && !gea.empty()) {
    std::error_code ec;
    std::filesystem::remove(store::RecordStore::data_path_for(gea), ec);
    std::filesystem::remove(gea, ec);
  }
  s.store_path.clear();
}

// Steps a-h of an open: checks the path, imports a .wrl, reads and checks the
// model file, opens or creates the store and reads the model's settings. A
// failure says why and leaves the files beside the model as they were.
base::Result<PreparedStore> prepare_store(std::string& path) {
  ModelsState& s = ms();
  const std::string scanned = path.substr(0, std::min(path.size(), kDotScanLimit));
  if (std::count(scanned.begin(), scanned.end(), '.') >= 2) {
    base::message(kMessageFolderDot);
    return base::Status::failure(path, "a folder name in the path contains '.'");
  }
  const std::string ext = base::lower_extension_of(path).substr(0, 3);
  if (ext == "wrl") {
    import::ImportSummary summary;
    if (import::import_vrml(path, s.import_mode, s.import, &summary) < 0) return summary.error;
    path = summary.tri_path.empty() ? base::change_extension(path, "tri") : summary.tri_path;
  } else if (ext != "tri") {
    return base::Status::failure(path, "not a model file (.tri) or a VRML file (.wrl)");
  }
  if (!s.store) s.store = std::make_shared<store::RecordStore>();
  store::RecordStore& st = *s.store;
  // A store still open from an earlier model keeps its changes.
  commit_working_copy(s, false);
  st.close();
  base::Result<model::TriFile> file = checked_model_file(path);
  if (!file) return file.status();
  reset_per_model_state();

  const std::string gea = gea_of(path);
  if (tidy_leftovers(gea) == Leftover::kUnsavedChanges) settle_working_copy(gea, keep_leftover_changes(gea));
  s.store_path = gea;
  arm_working_copy(s);
  PreparedStore prepared;
  prepared.file = std::move(*file);
  auto failed = [&](base::Status why) {
    abandon_store(prepared.created_files);
    return why;
  };
  std::error_code ec;
  if (!std::filesystem::exists(gea, ec)) {
    if (store::RecordStore::create_empty(gea) < 0) {
      // Creating writes through temporaries, which a failure removes again.
      return failed(base::Status::failure(gea, "the model store cannot be created in this folder"));
    }
    prepared.result = kStoreCreated;
    prepared.created_files = true;
  }
  const bool correct = prepared.result == kStoreExisted && header_needs_correction(gea);
  if (correct) {
    if (st.open(gea, store::OpenMode::kReadOnly) < 0) return failed(model::store_failure(st));
    if (!start_working_copy(s))
      return failed(base::Status::failure(gea, "the index header needs correcting but no working copy can be made"));
  } else if (st.open(gea) < 0) {
    return failed(model::store_failure(st));
  }
  // A store with nothing but its header was left by a creation that never
  // finished; the model is built again as for a new store.
  if (prepared.result == kStoreExisted && st.entry_count() <= 1) prepared.result = kStoreCreated;
  if (prepared.result == kStoreExisted && !has_model_record(st)) {
    return failed(base::Status::failure(gea, st.entry_count() > model::kModelRecord
                                                 ? "holds no live model record (record 2)"
                                                 : "holds the model record but no connectivity record (record 3)"));
  }
  model::load_settings(st, s.model.settings);
  render::apply_model_settings(s.model.settings);
  st.fix_up_motion_records();
  return prepared;
}

// Tells the user why an open failed: message `code` (14 unless memory ran short)
// with the path, the reason in the status line and on standard error; nothing
// more when a lower step has already shown its own message.
void tell_open_failed(const base::Status& why, const std::string& path, int code = kMessageOpenFailed) {
  if (why.shown == 0) base::report(code, why, path);
}

// Entry 5 of texture-wrap records: for every corner of every listed triangle a
// byte, 1 when the corner lies on the positive side of the wrap's plane.
void write_wrap_sides(store::RecordStore& st, const std::vector<float>& m) {
  const int nt = m.size() > size_t(model::kHeaderFloats)
                     ? int((m.size() - model::kHeaderFloats) / model::kTriangleFloats)
                     : 0;
  for (int r = 2; r < st.entry_count() + 1; ++r) {
    store::IndexEntry e;
    if (st.read_entry(r, e) < 0 || e.data_pointer < 0 || e.kind() != kWrapKind) continue;
    if (st.sub_record_size(r, kWrapSidesKey) > 0) break;
    std::vector<uint32_t> list, plane;
    if (st.read_sub_records(r, kWrapTrianglesKey, list) < 1) continue;
    if (st.read_sub_records(r, kWrapPlaneKey, plane) < 7) continue;
    const int count = std::clamp(int32_t(list[0]), 0, int32_t((list.size() - 1) / 3));
    float point[3], normal[3];
    for (int k = 0; k < 3; ++k) {
      point[k] = base::bits_float(plane[1 + k]);
      normal[k] = base::bits_float(plane[4 + k]);
    }
    std::vector<uint8_t> sides(size_t(count) * 3 + 4, 0);
    for (int i = 0; i < count; ++i) {
      const int t = int32_t(list[1 + 3 * i]);
      if (t < 1 || t > nt) continue;
      const float* rec = m.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
      for (int c = 0; c < 3; ++c) {
        float d = 0;
        for (int k = 0; k < 3; ++k) d += (rec[3 * c + k] - point[k]) * normal[k];
        sides[size_t(i) * 3 + c] = d > 0 ? 1 : 0;
      }
    }
    std::vector<uint32_t> words(size_t(count) * 3 / 4 + 1, 0);
    std::memcpy(words.data(), sides.data(), words.size() * 4);
    const int32_t key = kWrapSidesKey;
    st.append_sub_record(r, std::span<const int32_t>(&key, 1), std::span<const uint32_t>(words));
  }
}

// A new store: the model record, the connectivity record and the repaired normals.
// The normals are repaired before the model record is written, so the stored
// triangles carry them into every later open.
bool build_new_store(store::RecordStore& st, model::ModelState& m) {
  const model::Connectivity conn = model::build_connectivity(m.indices);
  model::repair_normals(m.model, conn);
  const std::array<int16_t, 6> fields{model::kModelRecordKind, 0, 0, 0, 0, 0};
  const int32_t key = model::kGeometryKey;
  if (st.add_record(fields, std::span<const int32_t>(&key, 1), std::span<const float>(m.model)) !=
      model::kModelRecord)
    return false;
  return model::write_connectivity(st, conn) >= 0;
}

void open_failed(std::string& path, bool created_files) {
  path.clear();
  free_model_arrays();
  abandon_store(created_files);
}

// The scene redraw, when there is a model window to draw into.
void redraw_scene(int kind) {
  if (platform::model_window_exists()) render::scene_redraw(kind);
}

}  // namespace

int open_model_pass(std::string& path, int dialog_kind, bool ask_to_close) {
  ModelsState& s = ms();
  if (ask_to_close && model_arrays_exist()) {
    if (base::message(kMessageCloseCurrent) == base::kAnswerCancel) return kOpenFailed;
    close_model(path);
  }
  if (path.empty()) {
    ui::file_dialog(path, dialog_kind);
    if (path.empty()) return kOpenFailed;
  }
  base::Result<PreparedStore> prepared = prepare_store(path);
  if (!prepared) {
    tell_open_failed(prepared.status(), path);
    s.store_path.clear();
    return kOpenFailed;
  }
  const int result = prepared->result;
  store::RecordStore& st = *s.store;
  const bool created = result == kStoreCreated;
  model::ModelRead read = model::fill_model(path, std::move(prepared->file), created ? nullptr : &st, !created,
                                            s.import_mode, s.model);
  if (read.status == model::ReadStatus::kOk && created && !build_new_store(st, s.model))
    read = {model::ReadStatus::kStoreFailed, model::store_failure(st)};
  if (read.status != model::ReadStatus::kOk) {
    tell_open_failed(read.why, path,
                     read.status == model::ReadStatus::kNoMemory ? kMessageMemoryLow : kMessageOpenFailed);
    open_failed(path, prepared->created_files);
    return kOpenFailed;
  }
  s.model_loaded = true;
  s.triangle_count = int(s.model.model[model::kNtIndex]);
  write_wrap_sides(st, s.model.model);
  model::prepare_uv_cache(s.model);
  model::compute_centres_and_box(s.model);
  if (created && s.import.texture_pass_pending && s.import.model_path == path)
    import::run_texture_pass(s.import, s.model, st);

  render::set_picture_shown(kShownOperation);
  ui::note_model_open(true, s.store.get());
  render::attach_model(&s.model);
  s.model_shown = 1;
  platform::raise_frame();
  if (s.first_open == 1) {
    render::set_light(s.model.settings.light);
    if (platform::model_window_exists()) render::redraw_twice_for_light();
  }
  // The pixel unit follows the scale the drawing just fitted, so sizes typed
  // in pixels (Set Model Display Size, paths) mean what the user sees.
  if (platform::model_window_exists()) ui::model_window_size_check();
  s.default_scale = view().model_scale;
  s.first_open = 1;
  render::set_picture_shown(kShownIdle);
  return result;
}

int open_model(std::string& path, bool ask_to_close) {
  ModelsState& s = ms();
  const int was_open_before = s.first_open;
  const int result = open_model_pass(path, ui::kFileModel, ask_to_close);
  if (result < 0 || was_open_before == 1) return result;
  std::string again = path;
  close_model(path);
  ui::busy_notice(ui::kBusyOpening);
  open_model_pass(again, ui::kFileModel, false);
  path = again;
  return result;
}

void close_model(std::string& path) {
  if (!path.empty()) {
    path.clear();
    free_model_arrays();
  }
  close_model_files();
}

void close_model_files() {
  ModelsState& s = ms();
  const std::string gea = s.store_path;
  commit_working_copy(s, false);
  if (s.store) s.store->close();
  s.store_path.clear();
  hooks().release_textures();
  if (s.compress && !gea.empty()) compress_model(gea);
  free_model_arrays();
  hooks().release_background();
  if (platform::model_window_exists()) render::recreate_model_window();
  s.model_shown = 0;
  ui::note_model_open(false, nullptr);
}

std::vector<float>& placement_model_array() { return own_state().model.model; }

namespace {
// The model that was in place when a playback began.
struct KeptModel {
  model::ModelState model;
  bool loaded = false;
  int triangles = 0;
  bool kept = false;
};
KeptModel& kept_model() {
  static KeptModel k;
  return k;
}
}  // namespace

void begin_playback_model() {
  ModelsState& s = ms();
  KeptModel& k = kept_model();
  if (k.kept) return;
  k.model = s.model;
  k.loaded = s.model_loaded;
  k.triangles = s.triangle_count;
  k.kept = true;
}

void load_playback_model(std::span<const float> array, float size) {
  ModelsState& s = ms();
  s.model.model.assign(array.begin(), array.end());
  s.model.size = size;
  s.model_loaded = true;
  s.triangle_count = int(model::record_count(s.model.model));
  render::attach_model(&s.model);
}

void end_playback_model() {
  ModelsState& s = ms();
  KeptModel& k = kept_model();
  if (!k.kept) return;
  s.model = std::move(k.model);
  s.model_loaded = k.loaded;
  s.triangle_count = k.triangles;
  k = KeptModel{};
  render::attach_model(s.model_loaded ? &s.model : nullptr);
}

bool model_arrays_exist() { return ms().model_loaded; }

void free_model_arrays() {
  ModelsState& s = ms();
  model::ModelSettings settings = s.model.settings;
  s.model = model::ModelState{};
  s.model.settings = settings;
  s.model_loaded = false;
  s.triangle_count = 0;
  render::attach_model(nullptr);
}

int save_model() {
  ModelsState& s = ms();
  if (s.working_copy.empty()) return 0;
  return commit_working_copy(s, true) ? 0 : -1;
}

int save_model_view() {
  ModelsState& s = ms();
  if (!s.store || !s.store->is_open()) return -1;
  store::RecordStore& st = *s.store;
  const render::ViewState& v = view();
  auto put = [&](int32_t key, std::span<const float> values) {
    return st.replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1), values) >= 0;
  };
  const float scale = v.model_scale;
  const float ambient = float(v.ambient_light);
  // A view that is no longer a number (an overflowing zoom) is never stored:
  // the model would open invisible for good.
  const auto finite = [](std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float f) { return std::isfinite(f); });
  };
  if (!finite(v.rotation) || !finite(v.pan) || !std::isfinite(scale)) {
    base::message(kMessageWrongInput);
    return -1;
  }
  bool ok = put(model::kViewKey, v.rotation);
  ok = put(model::kScaleKey, std::span<const float>(&scale, 1)) && ok;
  ok = put(model::kAmbientKey, std::span<const float>(&ambient, 1)) && ok;
  ok = put(model::kOffsetKey, v.pan) && ok;
  if (!ok) return -1;
  base::message(kMessageDataSaved);
  return 0;
}

bool save_model_entry(int32_t key, std::span<const float> values) {
  ModelsState& s = ms();
  if (!s.store || !s.store->is_open()) return false;
  return s.store->replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1), values) >= 0;
}

void set_compress(bool on) { ms().compress = on ? 1 : 0; }

int set_model_display_size() {
  ModelsState& s = ms();
  const ui::UiState& u = uis();
  if (s.model.size <= 0.0f || u.pixel_unit <= 0.0f) return -1;
  std::string text = base::number_text(s.model.size / u.pixel_unit);
  float value = 0;
  ui::value_entry("Object size", text, 1, std::span<float>(&value, 1), int(text.size()), {});
  if (value <= 0.0f) {
    base::message(kMessageNotPositive);
    return -1;
  }
  const float scale = u.pixel_unit * value / s.model.size * view().model_scale;
  if (!std::isfinite(scale) || scale <= 0.0f) {
    base::message(kMessageWrongInput);
    return -1;
  }
  render::set_model_scale(scale);
  redraw_scene(render::kRedrawPlain);
  return 0;
}

int delete_model(const std::string& path, bool announce) {
  ModelsState& s = ms();
  if (model_arrays_exist() || !s.store_path.empty()) {
    std::error_code ec;
    const std::string open_gea = s.store_path.empty() ? gea_of(s.model.path) : s.store_path;
    const std::string chosen_gea = gea_of(path);
    const bool same = chosen_gea == open_gea || std::filesystem::equivalent(chosen_gea, open_gea, ec) ||
                      gea_of(path) == working_copy_path(open_gea);
    if (same) {
      base::message(kMessageModelInUse);
      return -1;
    }
  }
  return model::delete_model_files(path, announce) ? 0 : -1;
}

void after_open_texture_reload() {
  hooks().reload_textures();
}

std::string placeholder_path() { return core::state().shell.program_folder + kPlaceholderName; }

int load_placeholder(std::string& path) {
  ModelsState& s = ms();
  const ui::UiState& u = uis();
  hooks().save_display_settings();
  const render::ViewState kept_view = view();
  const float pixel_unit = u.pixel_unit;
  const model::ModelSettings settings = s.model.settings;
  const int textures = hooks().texture_count();
  hooks().set_texture_count(0);
  s.placeholder = true;
  if (model_arrays_exist() || !s.store_path.empty()) close_model(path);
  std::string nt = placeholder_path();
  s.first_open = 0;
  const int result = open_model(nt, false);
  if (result < 0) base::message(kMessagePlaceholderMissing);
  else path = nt;
  render::restore_display_values(kept_view);
  ui::set_pixel_unit(pixel_unit);
  s.model.settings = settings;
  hooks().restore_display_settings();
  redraw_scene(render::kRedrawPlain);
  hooks().set_texture_count(textures);
  s.placeholder = false;
  return result;
}

int load_placeholder_over_current() {
  ModelsState& s = ms();
  model::ModelState kept = std::move(s.model);
  const bool kept_loaded = s.model_loaded;
  const int kept_count = s.triangle_count;
  std::shared_ptr<store::RecordStore> kept_store = std::move(s.store);
  const std::string kept_gea = s.store_path, kept_copy = s.working_copy;
  const float kept_scale = view().model_scale;
  const float kept_default = s.default_scale;
  const int kept_first = s.first_open;
  s.model = model::ModelState{};
  s.model.settings = kept.settings;
  s.model_loaded = false;
  s.store_path.clear();
  s.working_copy.clear();
  std::string path;
  const int result = load_placeholder(path);
  if (s.store) s.store->close();
  s.model = std::move(kept);
  s.model_loaded = kept_loaded;
  s.triangle_count = kept_count;
  s.store = std::move(kept_store);
  s.store_path = kept_gea;
  s.working_copy = kept_copy;
  render::set_model_scale(kept_scale);
  render::attach_model(s.model_loaded ? &s.model : nullptr);
  ui::note_model_open(s.model_loaded, s.store.get());
  s.default_scale = kept_default;
  s.first_open = kept_first;
  return result;
}

}  // namespace models
