// Model files (.tri): parsing and validating both versions, building the
// triangle records with the version-1 normals, and writing version-1 files.
//
// Layout, little-endian: float32 NV, NX, NT, version (exactly 2.0 = version 2);
// the vertex block, NV x (x, y, z[, nx, ny, nz for version 2]) float32; the index
// block, 3 x NT uint16 (version 2: 1-based; version 1: 0-based when any index is
// 0, else 1-based); version 2 only: NX float32 of auxiliary data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace model {

// Most triangles a model file may declare (keeps a damaged header from asking for a huge array).
inline constexpr int kMaxFileTriangles = 1 << 21;

// A model file as read, already checked against its length and limits.
struct TriFile {
  float header[4] = {0, 0, 0, 0};  // NV, NX, NT, version as stored
  int nv = 0;
  int nt = 0;
  int nx = 0;                      // auxiliary floats (version 2), else 0
  bool version2 = false;
  std::vector<float> vertices;     // nv x stride floats
  std::vector<uint16_t> indices;   // 3 x nt values as stored
  int index_base = 0;              // 1 for version 2 and 1-based version-1 files
  std::vector<float> aux;

  int stride() const { return version2 ? 6 : 3; }
};

// Parses a model file image. A failure (the header does not match the file's length
// or limits, or an index lies outside the vertex block) says what is wrong and the
// byte where it was found; its text also goes to *why when given.
base::Status parse_tri(std::span<const uint8_t> bytes, TriFile& out, std::string* why = nullptr);

// Reads and parses the model file at path. Shows nothing: a failure names the file,
// what is wrong and where.
base::Result<TriFile> read_tri_file(const std::string& path);

// True for the import modes that average normals across every corner (1 and 3).
inline bool smooths_corners(int import_mode) { return import_mode % 2 != 0; }

// The global model array (header and triangle records) built from a parsed file:
// version 2 copies its normals, version 1 gets computed ones (see v1_normals).
std::vector<float> build_model(const TriFile& file, int import_mode);

// Writes version-1 corner normals into the triangle records of `model` from the
// face normals, with creases kept unless the import mode smooths corners.
// indices are 0-based, 3 per triangle; nv is the vertex count.
void v1_normals(std::vector<float>& model, std::span<const uint16_t> indices, int nv,
                int import_mode);

// The bytes of a version-1 model file the way the system writes it: header NV,
// nx_word, NT, 1.0, the vertices (x, y, z) and the 0-based indices.
std::vector<uint8_t> encode_tri_v1(std::span<const float> xyz, std::span<const uint16_t> indices,
                                   float nx_word = 0.0f);

}  // namespace model
