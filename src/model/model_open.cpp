/*
 * Runs the steps of opening a model in the order they depend on each other: connectivity needs the
 * indices just read, and normal repair needs the connectivity.
 */
#include "model/model_open.h"

#include "base/notify.h"
#include "model/connectivity.h"
#include "model/model_box.h"
#include "model/model_record.h"
#include "store/record_store.h"

namespace model {

ReadStatus load_model(const std::string& path, store::RecordStore& st, bool store_existed,
                      int import_mode, ModelState& state) {
  const ReadStatus status = read_model_file(path, &st, store_existed, import_mode, state);
  if (status != ReadStatus::kOk) return status;
  // An existing store skips this block.
  if (!store_existed) {
    const Connectivity conn = build_connectivity(state.indices);
    if (write_connectivity(st, conn) < 0) {
      // read_model_file reports its own failures, but this write happens outside it.
      base::report(14, store_failure(st), path);
      state.model.clear();
      return ReadStatus::kStoreFailed;
    }
    repair_normals(state.model, conn);
  }
  prepare_uv_cache(state);
  compute_centres_and_box(state);
  load_settings(st, state.settings);
  return ReadStatus::kOk;
}

}  // namespace model
