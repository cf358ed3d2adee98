// Test models for picking: plain triangles in a model array.
#pragma once

#include <array>
#include <vector>

#include "geometry/vecmath.h"
#include "model/model_box.h"
#include "model/model_state.h"

namespace geometry_test {

// A model made of the given triangles (corners only; normals face +z), with
// its centres and box computed.
inline model::ModelState make_model(const std::vector<std::array<geometry::Vec3, 3>>& tris) {
  model::ModelState m;
  m.model.assign(model::kHeaderFloats, 0.0f);
  m.model[model::kNtIndex] = float(tris.size());
  for (const auto& t : tris) {
    std::vector<float> rec(model::kTriangleFloats, 0.0f);
    for (int k = 0; k < 3; ++k) {
      model::store(rec.data() + 3 * k, t[size_t(k)]);
      model::store(rec.data() + model::kNormalOffset + 3 * k, {0, 0, 1});
    }
    m.model.insert(m.model.end(), rec.begin(), rec.end());
  }
  model::compute_centres_and_box(m);
  return m;
}

}  // namespace geometry_test
