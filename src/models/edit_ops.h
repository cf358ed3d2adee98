// The operations of the model editing menus as plain functions over the global
// model array (4-float header, 24 floats per triangle): re-centring, scaling,
// quarter turns, vertex selection and moves, corner normals, consistent
// shading over a connected region ("Fix color"), triangle deletion and the
// compaction that drops deleted triangles, the model-file rebuild after a
// deletion, and filling three-edge holes.
//
// A deleted triangle holds -9999 in all 24 floats; every whole-model operation
// here leaves such records alone, so a later Save still recognises them.
// Corners are named by the float position of their x in the model array.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "model/connectivity.h"
#include "model/model_state.h"
#include "model/vec3.h"

namespace models::edit {

using model::Vec3;

// Most corners a vertex selection keeps (all copies of one vertex).
inline constexpr size_t kMaxSelectedCorners = 4010;
// Most triangles one deletion selects.
inline constexpr int kMaxSelectedTriangles = 4000;
// Most boundary edges hole filling collects.
inline constexpr size_t kMaxBoundaryEdges = 1000;
// Triangles hole filling may add in one session (the room reserved for them).
inline constexpr int kMaxAddedTriangles = 100;

// Triangle records the array holds, limited by its header's NT.
int triangle_count(const std::vector<float>& m);
// Whether triangle t (1-based) is in range and not deleted.
bool live(const std::vector<float>& m, int t);
// The record of triangle t (1-based); t must be in range.
float* record(std::vector<float>& m, int t);
const float* record(const std::vector<float>& m, int t);

// Average corner position of the live triangles, subtracted from every live
// corner. Returns the shift (zero when nothing is live).
Vec3 recentre(std::vector<float>& m);
// Subtracts p from every live corner position.
void shift(std::vector<float>& m, Vec3 p);
// Multiplies every live corner position component-wise by f.
void scale(std::vector<float>& m, Vec3 f);
// Quarter turn of positions and normals of every live corner about axis 1 (X:
// (x, y, z) -> (x, -z, y)), 2 (Y: -> (z, y, -x)) or 3 (Z: -> (-y, x, z)).
void quarter_turn(std::vector<float>& m, int axis);

// The corners nearest to the line (origin, unit direction): the nearest corner
// and every corner within 1e-6 (squared distance) of the nearest, at most
// kMaxSelectedCorners; deleted triangles are skipped. Empty without triangles.
std::vector<int> select_vertex(const std::vector<float>& m, Vec3 origin, Vec3 direction);
// Adds offset to the position of every listed corner.
void move_corners(std::vector<float>& m, std::span<const int> corners, Vec3 offset);
// The triangle number of a corner.
inline int triangle_of(int corner) { return (corner - model::kHeaderFloats) / model::kTriangleFloats + 1; }
// The float position of a corner's normal.
inline int normal_of(int corner) {
  const int in_record = (corner - model::kHeaderFloats) % model::kTriangleFloats;
  return corner - in_record + model::kNormalOffset + in_record;
}

// The normalised n becomes the normal of every listed corner. False (nothing
// changed) for an empty list or a vector too short to normalise.
bool set_normals(std::vector<float>& m, std::span<const int> corners, Vec3 n);
// Each listed corner gets the normalised average of the face normals of the
// listed corners' triangles within 30 degrees of its own face. False for an empty list.
bool edge_point_normals(std::vector<float>& m, std::span<const int> corners);
// The normalised average of the face normals of the corners with added[i] set
// becomes the normal of those corners. False (nothing changed) when none was
// added or the average has no direction (opposite faces).
bool subset_average(std::vector<float>& m, std::span<const int> corners, std::span<const bool> added);

// Index data of the model file as the editing needs it: indices as stored,
// their base, and the vertex positions (stride floats per vertex).
struct MeshIndex {
  std::span<const uint16_t> indices;
  int base = 0;
  std::span<const float> vertices;
  int stride = 3;
  // 0-based vertex of index value v, or -1 when it lies outside the vertex block.
  int vertex(int v) const;
  int vertex_count() const { return stride > 0 ? int(vertices.size()) / stride : 0; }
};

// Makes the shading of the region connected to triangle t consistent: walks the
// connectivity from t, gives each triangle a sign (negated across an edge that
// runs the same way in both triangles) and rewrites the corner normals from
// per-vertex averages of the signed face normals. Returns the triangles reached
// (0 when t is not a live triangle covered by the connectivity).
int fix_color(std::vector<float>& m, const model::Connectivity& conn, const MeshIndex& mesh, int t);

// Triangles reached from start through shared edges, breadth first, at most
// limit, deleted ones skipped (limit 1: start alone). Empty when start is not live.
std::vector<int> connected_triangles(const std::vector<float>& m, const model::Connectivity& conn, int start,
                                     int limit);
// Writes -9999 into all 24 floats of every listed triangle.
void mark_deleted(std::vector<float>& m, std::span<const int> triangles);
// Drops every whole record whose first float is -9999 and sets NT to the
// records left (records beyond NT go too). Returns the number dropped.
int drop_deleted(std::vector<float>& m);

// A version-1 model file rebuilt from the triangle records: corners merged into
// vertices (a corner joins the latest vertex within squared distance 1e-10) and
// 0-based indices. progress, when given, is called every 100 triangles with the
// hundreds count.
struct RebuiltMesh {
  std::vector<float> xyz;
  std::vector<uint16_t> indices;
};
base::Result<RebuiltMesh> rebuild_mesh(const std::vector<float>& m, const std::function<void(int)>& progress = {});
// The bytes of the rebuilt file: header (NV, nx_word, NT, version), vertices, indices.
std::vector<uint8_t> rebuilt_file_bytes(const RebuiltMesh& mesh, float nx_word, float version);

// Boundary edges (second triangle 0) of the connectivity: their 1-based
// numbers, at most kMaxBoundaryEdges.
std::vector<int> boundary_edges(const model::Connectivity& conn);

// A three-edge hole found from one of its edges.
struct Hole {
  int edges[3] = {0, 0, 0};       // edge numbers, the picked one first
  uint16_t vertices[3] = {0, 0, 0};  // the new triangle's index values, in its winding
};
// Follows boundary edges from `edge` (alternating their ends) for at most three
// steps; true with the hole when they close into a loop of exactly three edges.
bool find_three_edge_hole(const model::Connectivity& conn, std::span<const int> boundary, int edge,
                          const MeshIndex& mesh, Hole& out);
// Appends the hole's triangle: record (positions, normals and texture
// coordinates copied from the neighbouring triangles' corners), NT + 1, its index
// triple, its three edge numbers, and the edges' second triangle. False when a
// neighbouring corner cannot be found (nothing changed).
bool fill_hole(std::vector<float>& m, std::vector<uint16_t>& indices, model::Connectivity& conn, const Hole& hole);

// The bytes of a model file in order: header, vertex block (stride floats per
// vertex), index block, and for version 2 the auxiliary block.
std::vector<uint8_t> model_file_bytes(const float header[4], std::span<const float> vertices,
                                      std::span<const uint16_t> indices, std::span<const float> aux,
                                      bool version2);

}  // namespace models::edit
