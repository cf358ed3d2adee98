/*
 * Copies six texture floats per triangle into the open model's records in place, stopping when
 * either the records or the complete sextuples run out.
 */
#include "models/model_changes.h"

#include <algorithm>

#include "models/models_state.h"

namespace models {

int set_texture_coordinates(std::span<const float> uv) {
  std::vector<float>& m = own_state().model.model;
  const size_t n = std::min(model::record_count(m), uv.size() / 6);
  for (size_t t = 0; t < n; ++t)
    std::copy_n(uv.data() + 6 * t, 6, m.data() + model::kHeaderFloats + t * model::kTriangleFloats + model::kUvOffset);
  return int(n);
}

}  // namespace models
