// Mesh connectivity (which triangles share which edges), the repair of corner
// normals that point away from their triangle, and the texture-coordinate cache.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace model {

inline constexpr int kConnectivityRecord = 3;
inline constexpr int16_t kConnectivityKind = 4;
inline constexpr int32_t kTriangleEdgesKey = 1;
inline constexpr int32_t kEdgeListKey = 2;

// Connectivity of a triangle list. Edge numbers are 1-based positions in `edges`.
struct Connectivity {
  // Three edge numbers per triangle: (c0, c1), (c1, c2), (c2, c0); 0 0 0 for a
  // triangle with two equal vertex indices.
  std::vector<int32_t> triangle_edges;
  // Four integers per edge: lower index, higher index, first triangle, second
  // triangle (0 while only one uses it). A third triangle on an edge gets a further
  // entry (higher, lower, triangle, 0).
  std::vector<int32_t> edges;

  int edge_count() const { return int(edges.size() / 4); }
};

// Builds the connectivity of the triangles given by indices (3 per triangle, the
// model file's values as stored), showing "processing xx/20" as it goes.
Connectivity build_connectivity(std::span<const uint16_t> indices);

// Writes conn as a new record of kind 4: entry 1 = 3 NT and the triangle edges,
// entry 2 = 4 x edges and the edge list, integers as raw bits. Returns the record number or < 0.
int write_connectivity(store::RecordStore& store, const Connectivity& conn);

// Reads record 3 back; false when it is missing or its numbers do not fit nt triangles.
bool read_connectivity(store::RecordStore& store, int nt, Connectivity& conn);

// Rewrites every corner normal more than 60 degrees off its face normal with the
// average of the face normals around its position that lie within 60 degrees of
// the corner's own face (at most 60 corners gathered through shared edges).
void repair_normals(std::vector<float>& model, const Connectivity& conn);

// Resets the per-vertex texture-coordinate cache: 2 floats per model-file vertex, u = -9999.
void prepare_uv_cache(ModelState& state);

}  // namespace model
