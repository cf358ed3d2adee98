// Small meshes shared by the model tests.
#pragma once

#include <cstdint>
#include <vector>

namespace model_test {

// The unit cube: vertex i at (i & 1, (i >> 1) & 1, (i >> 2) & 1).
inline std::vector<float> cube_vertices() {
  std::vector<float> v;
  for (int i = 0; i < 8; ++i) {
    v.push_back(float(i & 1));
    v.push_back(float((i >> 1) & 1));
    v.push_back(float((i >> 2) & 1));
  }
  return v;
}

// Twelve outward-facing triangles, 0-based; the lid (z = 1) is the second pair.
inline std::vector<uint16_t> cube_indices() {
  return {0, 2, 3, 0, 3, 1,   // z = 0
          4, 5, 7, 4, 7, 6,   // z = 1 (lid)
          0, 1, 5, 0, 5, 4,   // y = 0
          2, 6, 7, 2, 7, 3,   // y = 1
          0, 4, 6, 0, 6, 2,   // x = 0
          1, 3, 7, 1, 7, 5};  // x = 1
}

// The cube without its lid.
inline std::vector<uint16_t> open_box_indices() {
  std::vector<uint16_t> i = cube_indices();
  i.erase(i.begin() + 6, i.begin() + 12);
  return i;
}

}  // namespace model_test
