/*
 * Fills ModelState from a parsed model file and, where one exists, the model record of its store.
 * read_model_file loads and parses the bytes, then hands them to fill_model, which takes the
 * triangles from the store or builds them and writes them there. Failures travel back as a status
 * with a reason, and read_model_file alone turns them into a user message. The same file also
 * words store errors and deletes a model's files.
 */
#include "model/model_file.h"

#include <cmath>
#include <cstdio>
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

using base::kMessageOpenFailed;
using base::kMessageMemoryLow;
constexpr int kMessageModelDeleted = 47;

// Entry 1 of the stored model record into state.model; the reason when it is
// missing or its triangle count does not fit the entry.
base::Status read_stored_model(store::RecordStore& st, ModelState& state) {
  std::vector<uint32_t> words;
  const int have = st.read_sub_records(kModelRecord, kGeometryKey, words);
  if (have < 0) return store_failure(st);
  if (have < kHeaderFloats)
    return base::Status::failure(st.path(), "the model record holds no triangles (record 2, entry 1)");
  // Words arrive as raw 32-bit patterns, so the count is reinterpreted as a float, not converted.
  const float nt = base::bits_float(words[kNtIndex]);
  // Bounded by the entry's length before the conversion, which a huge count would overflow.
  const uint64_t need = std::isfinite(nt) && nt >= 0.0f && nt == std::floor(nt) && nt <= float(words.size())
                            ? kHeaderFloats + uint64_t(kTriangleFloats) * uint64_t(nt)
                            : UINT64_MAX;
  // Two triangles need 4 + 24 x 2 = 52 words. A count that is negative, fractional or not finite
  // became UINT64_MAX and therefore fails here too.
  if (need > words.size()) {
    char count[32];
    std::snprintf(count, sizeof count, "%.9g", double(nt));
    return base::Status::failure(st.path(), std::string("the stored model counts ") + count +
                                                " triangles but its entry holds " + std::to_string(have) +
                                                " floats (record 2, entry 1)");
  }
  // Sized by the count, not by the entry, so surplus words at its end are dropped and record_count
  // matches the header.
  state.model.resize(size_t(need));
  std::memcpy(state.model.data(), words.data(), size_t(need) * 4);
  return {};
}

// Empties the arrays that a partly finished read may have filled, so the caller never sees
// triangles without their indices. Path, box, size and settings are left alone.
ModelRead fail(ReadStatus status, base::Status why, ModelState& state) {
  state.model.clear();
  state.centres.clear();
  state.vertices.clear();
  state.indices.clear();
  state.aux.clear();
  return {status, std::move(why)};
}

ModelRead out_of_memory(const std::string& path, ModelState& state) {
  return fail(ReadStatus::kNoMemory, base::Status::failure(path, "not enough memory for the model"), state);
}

}  // namespace

ModelRead fill_model(const std::string& path, TriFile file, store::RecordStore* st, bool store_existed,
                     int import_mode, ModelState& state) {
  state.path = path;
  try {
    if (store_existed) {
      if (!st) return fail(ReadStatus::kNoModelRecord, base::Status::failure(path, "no model store is open"), state);
      if (base::Status why = read_stored_model(*st, state); !why) return fail(ReadStatus::kNoModelRecord, why, state);
    } else {
      state.model = build_model(file, import_mode);
      if (st) {
        const std::array<int16_t, 6> fields{kModelRecordKind, 0, 0, 0, 0, 0};
        const int32_t key = kGeometryKey;
        if (st->add_record(fields, std::span<const int32_t>(&key, 1),
                           std::span<const float>(state.model)) < 0)
          return fail(ReadStatus::kStoreFailed, store_failure(*st), state);
      }
    }
    // Moved out last, because build_model still reads these arrays and stride() and index_base
    // describe them. A failed store write has already returned by now.
    state.vertices = std::move(file.vertices);
    state.vertex_stride = file.stride();
    state.indices = std::move(file.indices);
    state.index_base = file.index_base;
    state.aux = std::move(file.aux);
    return {};
  } catch (const std::bad_alloc&) {
    // An allocation may fail after some arrays were filled; the failure path clears them all.
    return out_of_memory(path, state);
  }
}

ReadStatus read_model_file(const std::string& path, store::RecordStore* st, bool store_existed,
                           int import_mode, ModelState& state) {
  ModelRead read;
  state.path = path;
  try {
    std::vector<uint8_t> bytes;
    TriFile file;
    base::Status parsed;
    if (!base::read_file(path, bytes)) {
      read = fail(ReadStatus::kCannotOpen, base::unreadable_file(path), state);
    } else if (parsed = parse_tri(bytes, file); !parsed) {
      // parse_tri sees only bytes and leaves the file name empty, so the path is added before the
      // reason is shown.
      parsed.file = path;
      read = fail(ReadStatus::kDamaged, parsed, state);
    } else {
      bytes = {};
      read = fill_model(path, std::move(file), st, store_existed, import_mode, state);
    }
  } catch (const std::bad_alloc&) {
    read = out_of_memory(path, state);
  }
  // The single place that reports, which is why fill_model stays silent: one failure gives one
  // message.
  if (read.status != ReadStatus::kOk)
    base::report(read.status == ReadStatus::kNoMemory ? kMessageMemoryLow : kMessageOpenFailed, read.why, path);
  return read.status;
}

base::Status store_failure(const store::RecordStore& st) {
  std::string what = st.last_error();
  std::string file = st.path();
  // The store's text starts with the file it concerns ("base.gea: ...").
  const size_t colon = what.find(": ");
  // With an empty path, "base.gea: short read" yields file "base.gea" and reason "short read". A
  // prefix that matches neither the path nor "record store" stays in the text.
  if (colon != std::string::npos && colon > 0) {
    if (file.empty() && what.compare(0, colon, "record store") != 0) file = what.substr(0, colon);
    if (what.compare(0, colon, file) == 0 || what.compare(0, colon, "record store") == 0) what.erase(0, colon + 2);
  }
  if (what.empty()) what = "the model store could not be used";
  return base::Status::failure(file, what);
}

bool delete_model_files(const std::string& path, bool announce) {
  bool all_gone = true;
  for (const char* ext : {"gea", "geb", "tri"}) {
    std::error_code ec;
    std::filesystem::remove(base::change_extension(path, ext), ec);
    // The result depends on what exists afterwards, so a file that was never there does not count
    // as a failure.
    all_gone = all_gone && !std::filesystem::exists(base::change_extension(path, ext), ec);
  }
  if (announce) base::message(kMessageModelDeleted);
  return all_gone;
}

}  // namespace model
