// The open model in memory: the global triangle array, the arrays derived from
// it, what was taken over from the model file, and the model's stored settings.
// Data only; the functions that fill it live in the other model headers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unset.h"

namespace model {

// The common unset / deleted marker of models and their settings.
using base::kUnset;

// Global model layout: a 4-float header, then one 24-float record per triangle.
inline constexpr int kHeaderFloats = 4;
inline constexpr int kTriangleFloats = 24;

// Triangle records the global model array holds, whatever its header claims.
inline size_t record_count(const std::vector<float>& model) {
  return model.size() < size_t(kHeaderFloats) ? 0 : (model.size() - kHeaderFloats) / kTriangleFloats;
}
// Float offsets inside a triangle record: corner k position at 3k, normal at
// kNormalOffset + 3k, texture coordinates u, v at kUvOffset + 2k.
inline constexpr int kNormalOffset = 9;
inline constexpr int kUvOffset = 18;

// Header float indices of the global model.
inline constexpr int kNvIndex = 0;       // vertex count of the model file
inline constexpr int kNxIndex = 1;       // auxiliary block length (version 2)
inline constexpr int kNtIndex = 2;       // triangle count
inline constexpr int kVersionIndex = 3;  // 2.0 for version-2 files, else 1.0

// Format limits: 16-bit indices on disk, and the 2040-byte auxiliary buffer.
inline constexpr int kMaxVertices = 65535;
inline constexpr int kMaxAuxFloats = 510;

// Settings kept in the model record (entries 2-10), with their defaults applied
// where the record lacks them.
struct ModelSettings {
  std::array<float, 12> view{};        // 3x3 rotation row by row, then the eye vector
  std::array<float, 3> colour{};       // model colour 0..1
  std::array<float, 3> light{};        // light position
  std::array<float, 3> background{};   // background colour 0..1
  bool has_travel = false;             // entry 6 present
  std::array<float, 16> travel{};      // direction of travel
  float display_scale = -1.0f;         // stored model scale, -1 = not set
  std::array<float, 3> spot{};         // spot-light position
  float ambient = 0.0f;                // ambient-light flag 0 or 1
  std::array<float, 3> offset{};       // stored pan offset
};

struct ModelState {
  // Global model: header (NV, NX, NT, version) and 24 floats per triangle.
  std::vector<float> model;
  // Triangle centres: centroid x, y, z and squared radius per triangle.
  std::vector<float> centres;
  // Model box of the centroids: xmin, xmax, ymin, ymax, zmin, zmax, size.
  std::array<float, 7> box{};
  float size = 0.0f;

  // Taken over from the model file: the vertices as read (stride 3 or 6 floats),
  // the indices as stored (3 per triangle, file order), their base (0 or 1) and,
  // for version 2, the auxiliary block.
  std::vector<float> vertices;
  int vertex_stride = 3;
  std::vector<uint16_t> indices;
  int index_base = 0;
  std::vector<float> aux;

  // Full path of the open model file.
  std::string path;

  ModelSettings settings;

  // Per-vertex texture-coordinate cache: u, v per model-file vertex, u = -9999 until computed.
  std::vector<float> uv_cache;
};

}  // namespace model
