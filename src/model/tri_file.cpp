/*
 * Turns the bytes of a model file into checked arrays, and those arrays into the global model's
 * 24-float triangle records. parse_tri validates counts and indices first, and build_model then
 * indexes without checks, so it must only get a file that parsed successfully. Version-2 files
 * bring their own normals; for version 1, v1_normals derives them from the faces. encode_tri_v1
 * goes the other way and writes version-1 bytes.
 */
#include "model/tri_file.h"

#include <cmath>

#include "base/le_io.h"
#include "model/model_state.h"
#include "model/vec3.h"

namespace model {

namespace {

base::Status fail(std::string* why, const std::string& text, int64_t offset) {
  if (why) *why = text;
  return base::Status::failure({}, text, base::Where::at_byte(offset));
}

// A count word: a whole, non-negative, finite float no larger than limit.
bool count_word(float f, int limit, int& out) {
  if (!std::isfinite(f) || f < 0.0f || f > float(limit) || f != std::floor(f)) return false;
  out = int(f);
  return true;
}

// Byte offsets of the header words.
constexpr int64_t kNvWord = 0, kNxWord = 4, kNtWord = 8;
constexpr int64_t kHeaderBytes = 16;

}  // namespace

base::Status parse_tri(std::span<const uint8_t> bytes, TriFile& out, std::string* why) {
  out = TriFile{};
  const int64_t size = int64_t(bytes.size());
  base::ByteReader r(bytes);
  // The header is read before its length is checked; r.ok() below tells whether all 16 bytes were
  // there.
  for (float& h : out.header) h = r.f32();
  if (size == 0) return fail(why, "the file is empty", 0);
  if (!r.ok()) return fail(why, "shorter than the 16-byte header", size);
  out.version2 = out.header[3] == 2.0f;
  if (!count_word(out.header[0], kMaxVertices, out.nv)) return fail(why, "vertex count is not 0..65535", kNvWord);
  if (!count_word(out.header[2], kMaxFileTriangles, out.nt))
    return fail(why, "triangle count out of range", kNtWord);
  if (out.version2 && !count_word(out.header[1], kMaxAuxFloats, out.nx))
    return fail(why, "auxiliary count is not 0..510", kNxWord);

  // Checked before the arrays are allocated, so header counts cannot ask for more than the file's
  // size supports. A version-1 file with 3 vertices and 1 triangle needs 16 + 36 + 6 = 58 bytes;
  // extra bytes at the end are accepted.
  const uint64_t need = kHeaderBytes + uint64_t(4) * out.nv * out.stride() + uint64_t(6) * out.nt +
                        uint64_t(4) * out.nx;
  if (need > bytes.size())
    return fail(why, "counts in the header need " + std::to_string(need) + " bytes but the file has " +
                         std::to_string(size),
                kNvWord);

  out.vertices.resize(size_t(out.nv) * out.stride());
  for (float& v : out.vertices) v = r.f32();
  const int64_t index_block = int64_t(r.pos());
  out.indices.resize(size_t(out.nt) * 3);
  bool any_zero = false;
  for (uint16_t& i : out.indices) {
    i = r.u16();
    any_zero = any_zero || i == 0;
  }
  out.aux.resize(size_t(out.nx));
  for (float& a : out.aux) a = r.f32();
  if (!r.ok()) return fail(why, "truncated", size);

  // A version-1 file does not state its base, so a single 0 index marks it as 0-based. With 3
  // vertices, indices 1 2 3 are then valid on their own, but 3 is refused once a 0 occurs
  // elsewhere.
  out.index_base = (out.version2 || !any_zero) ? 1 : 0;
  for (size_t k = 0; k < out.indices.size(); ++k) {
    const int i = out.indices[k];
    if (i < out.index_base || i - out.index_base >= out.nv)
      return fail(why,
                  "triangle " + std::to_string(k / 3 + 1) + " refers to vertex " + std::to_string(i) +
                      ", outside the vertex block of " + std::to_string(out.nv) + " vertices (" +
                      (out.index_base ? "1-based" : "0-based") + ")",
                  index_block + int64_t(2 * k));
  }
  return {};
}

base::Result<TriFile> read_tri_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!base::read_file(path, bytes)) return base::unreadable_file(path);
  TriFile file;
  base::Status status = parse_tri(bytes, file);
  if (!status) {
    status.file = path;
    return status;
  }
  return file;
}

// Copies vertices out per corner, so triangles share no data in the result. Texture coordinates
// stay 0, as do version-1 normals until v1_normals runs.
std::vector<float> build_model(const TriFile& file, int import_mode) {
  std::vector<float> model(kHeaderFloats + size_t(kTriangleFloats) * file.nt, 0.0f);
  model[kNvIndex] = file.header[0];
  model[kNxIndex] = file.header[1];
  model[kNtIndex] = file.header[2];
  model[kVersionIndex] = file.version2 ? 2.0f : 1.0f;
  const int stride = file.stride();
  for (int t = 0; t < file.nt; ++t) {
    float* rec = &model[kHeaderFloats + size_t(kTriangleFloats) * t];
    for (int k = 0; k < 3; ++k) {
      const int v = file.indices[size_t(3) * t + k] - file.index_base;
      const float* src = &file.vertices[size_t(v) * stride];
      for (int c = 0; c < 3; ++c) rec[3 * k + c] = src[c];
      if (file.version2) {
        for (int c = 0; c < 3; ++c) rec[kNormalOffset + 3 * k + c] = src[3 + c];
      }
    }
  }
  if (!file.version2) {
    std::vector<uint16_t> zero_based(file.indices.size());
    for (size_t i = 0; i < zero_based.size(); ++i)
      zero_based[i] = uint16_t(file.indices[i] - file.index_base);
    // v1_normals uses the indices directly as positions in its per-vertex arrays, so the base has
    // to be subtracted first.
    v1_normals(model, zero_based, file.nv, import_mode);
  }
  return model;
}

// Works in three passes: face normals into the corners, sums per vertex, then averages back into
// the corners. Needs zero-based indices below nv and a model holding a record for each index
// triple.
void v1_normals(std::vector<float>& model, std::span<const uint16_t> indices, int nv,
                int import_mode) {
  const size_t nt = indices.size() / 3;
  // Face normals into every corner first.
  for (size_t t = 0; t < nt; ++t) {
    float* rec = &model[kHeaderFloats + kTriangleFloats * t];
    const Vec3 n = face_normal(rec);
    for (int k = 0; k < 3; ++k) store(rec + kNormalOffset + 3 * k, n);
  }
  // Two accumulators per vertex: A gathers the faces close to its running sum
  // (or every face when corners are smoothed), B the faces that turn away.
  std::vector<Vec3> a(static_cast<size_t>(nv)), b(static_cast<size_t>(nv));
  std::vector<int> ca(size_t(nv), 0), cb(size_t(nv), 0);
  const bool smooth = smooths_corners(import_mode);
  for (size_t t = 0; t < nt; ++t) {
    // All three corners still hold the same face normal here, so the first one stands for the
    // face.
    const Vec3 n = load(&model[kHeaderFloats + kTriangleFloats * t + kNormalOffset]);
    for (int k = 0; k < 3; ++k) {
      const uint16_t v = indices[3 * t + k];
      // The first face at a vertex joins A unconditionally. After that d is measured against the
      // sum, not an average: with two equal unit normals in A, a face at cosine 0.2 gives 0.4 and
      // still joins. The result therefore depends on triangle order.
      const float d = ca[v] > 0 ? dot(a[v], n) : 1.0f;
      if (d > 0.3f || smooth) {
        a[v] = a[v] + n;
        ++ca[v];
      } else {
        b[v] = b[v] + n;
        ++cb[v];
      }
    }
  }
  std::vector<bool> a_invalid(size_t(nv), false);
  for (int v = 0; v < nv; ++v) {
    if (ca[v] > 1) a[v] = a[v] * (1.0f / float(ca[v]));
    if (cb[v] > 1) b[v] = b[v] * (1.0f / float(cb[v]));
    // Two groups are kept only when they are nearly opposite, like the two sides of a sheet. A
    // (0,0,1) with B (0,0,-1) gives -1 and passes; B (1,0,0) gives 0, and the corners there keep
    // their face normals.
    if (ca[v] > 0 && cb[v] > 0 && dot(a[v], b[v]) > -0.9f) a_invalid[v] = true;
  }
  for (size_t t = 0; t < nt; ++t) {
    float* rec = &model[kHeaderFloats + kTriangleFloats * t];
    for (int k = 0; k < 3; ++k) {
      const uint16_t v = indices[3 * t + k];
      if (a_invalid[v]) continue;
      float* corner = rec + kNormalOffset + 3 * k;
      const Vec3 n = load(corner);
      // B unused: every face joined A. (Testing B's x for exactly 0 instead would
      // also send the back of an axis-aligned sheet to the front's normal.)
      if (cb[v] == 0) {
        store(corner, a[v]);
      } else {
        // n is still this corner's face normal, since a corner is overwritten only on its own
        // visit; it picks the average on its own side.
        store(corner, dot(n, a[v]) > 0.0f ? a[v] : b[v]);
      }
    }
  }
}

// Indices are written as given, so the caller chooses the base. nx_word only fills the header: no
// auxiliary block follows, and parse_tri reads that count for version 2 alone.
std::vector<uint8_t> encode_tri_v1(std::span<const float> xyz, std::span<const uint16_t> indices,
                                   float nx_word) {
  base::ByteWriter w;
  w.data().reserve(16 + xyz.size() * 4 + indices.size() * 2);
  w.f32(float(xyz.size() / 3));
  w.f32(nx_word);
  w.f32(float(indices.size() / 3));
  w.f32(1.0f);
  for (float f : xyz) w.f32(f);
  for (uint16_t i : indices) w.u16(i);
  return std::move(w.data());
}

}  // namespace model
