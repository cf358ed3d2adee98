#include "model/model_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "store/record_store.h"

namespace model {

namespace {

constexpr int kMessageOpenFailed = 14;
constexpr int kMessageMemoryLow = 46;
constexpr int kMessageModelDeleted = 47;

// Entry 1 of the stored model record into state.model; false when missing or
// when its triangle count does not fit the entry.
bool read_stored_model(store::RecordStore& st, ModelState& state) {
  std::vector<uint32_t> words;
  if (st.read_sub_records(kModelRecord, kGeometryKey, words) < kHeaderFloats) return false;
  const float nt = base::bits_float(words[kNtIndex]);
  // Bounded by the entry's length before the conversion, which a huge count would overflow.
  if (!std::isfinite(nt) || nt < 0.0f || nt != std::floor(nt) || nt > float(words.size()))
    return false;
  const uint64_t need = kHeaderFloats + uint64_t(kTriangleFloats) * uint64_t(nt);
  if (need > words.size()) return false;
  state.model.resize(size_t(need));
  std::memcpy(state.model.data(), words.data(), size_t(need) * 4);
  return true;
}

ReadStatus fail(ReadStatus status, ModelState& state) {
  state.model.clear();
  state.centres.clear();
  state.vertices.clear();
  state.indices.clear();
  state.aux.clear();
  base::message(status == ReadStatus::kNoMemory ? kMessageMemoryLow : kMessageOpenFailed,
                state.path);
  return status;
}

}  // namespace

ReadStatus read_model_file(const std::string& path, store::RecordStore* st, bool store_existed,
                           int import_mode, ModelState& state) {
  state.path = path;
  try {
    std::vector<uint8_t> bytes;
    if (!base::read_file(path, bytes)) return fail(ReadStatus::kCannotOpen, state);
    TriFile file;
    if (!parse_tri(bytes, file)) return fail(ReadStatus::kDamaged, state);
    bytes = {};
    if (store_existed) {
      if (!st || !read_stored_model(*st, state)) return fail(ReadStatus::kNoModelRecord, state);
    } else {
      state.model = build_model(file, import_mode);
      if (st) {
        const std::array<int16_t, 6> fields{kModelRecordKind, 0, 0, 0, 0, 0};
        const int32_t key = kGeometryKey;
        if (st->add_record(fields, std::span<const int32_t>(&key, 1),
                           std::span<const float>(state.model)) < 0)
          return fail(ReadStatus::kStoreFailed, state);
      }
    }
    state.vertices = std::move(file.vertices);
    state.vertex_stride = file.stride();
    state.indices = std::move(file.indices);
    state.index_base = file.index_base;
    state.aux = std::move(file.aux);
    return ReadStatus::kOk;
  } catch (const std::bad_alloc&) {
    return fail(ReadStatus::kNoMemory, state);
  }
}

bool delete_model_files(const std::string& path, bool announce) {
  bool all_gone = true;
  for (const char* ext : {"gea", "geb", "tri"}) {
    std::error_code ec;
    std::filesystem::remove(base::change_extension(path, ext), ec);
    all_gone = all_gone && !std::filesystem::exists(base::change_extension(path, ext), ec);
  }
  if (announce) base::message(kMessageModelDeleted);
  return all_gone;
}

}  // namespace model
