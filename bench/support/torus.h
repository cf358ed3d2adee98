// A model the benchmarks open: a u x v torus with u v vertices and 2 u v
// triangles, every edge shared by two of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "model/tri_file.h"

namespace bench_support {

// Writes the torus as a version-1 .tri file at path; false when it cannot be written.
inline bool write_torus_tri(const std::filesystem::path& path, int u, int v) {
  std::vector<float> xyz;
  for (int i = 0; i < u; ++i)
    for (int j = 0; j < v; ++j) {
      const double a = 2 * M_PI * i / u, b = 2 * M_PI * j / v;
      xyz.insert(xyz.end(), {float((3 + std::cos(b)) * std::cos(a)), float((3 + std::cos(b)) * std::sin(a)),
                             float(std::sin(b))});
    }
  std::vector<uint16_t> idx;
  for (int i = 0; i < u; ++i)
    for (int j = 0; j < v; ++j) {
      const auto at = [&](int di, int dj) { return uint16_t(((i + di) % u) * v + (j + dj) % v); };
      idx.insert(idx.end(), {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)});
    }
  return base::safe_write(path, model::encode_tri_v1(xyz, idx)).ok();
}

}  // namespace bench_support
