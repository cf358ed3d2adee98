// A hash grid over float positions: finds the vertices kept so far that lie near
// a point without searching all of them, for the importer's vertex merges.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace import {

class VertexGrid {
 public:
  // cell must be at least the largest distance (per axis) the caller will accept.
  explicit VertexGrid(double cell) : inv_cell_(1.0 / cell) {}

  // Calls f(id) for every vertex added in the 27 cells around p (a superset of those near p).
  template <class F>
  void for_each_near(const float* p, F&& f) const {
    const int64_t c[3] = {cell_of(p[0]), cell_of(p[1]), cell_of(p[2])};
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(key(c[0] + dx, c[1] + dy, c[2] + dz));
          if (it == cells_.end()) continue;
          for (int id : it->second) f(id);
        }
  }

  // Adds vertex id at p.
  void add(const float* p, int id) {
    cells_[key(cell_of(p[0]), cell_of(p[1]), cell_of(p[2]))].push_back(id);
  }

 private:
  // Cell coordinates are clamped so huge values cannot overflow; clamped points
  // only share cells, which the caller's exact distance test sorts out.
  int64_t cell_of(float v) const {
    const double c = std::floor(double(v) * inv_cell_);
    if (!(c > -1e15)) return int64_t(-1e15);
    if (c > 1e15) return int64_t(1e15);
    return int64_t(c);
  }
  static uint64_t key(int64_t x, int64_t y, int64_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
  }

  double inv_cell_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
};

}  // namespace import
