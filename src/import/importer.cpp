#include "import/importer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "import/texture_pass.h"
#include "import/vertex_grid.h"
#include "import/vrml_reader.h"
#include "import/vrml_text.h"
#include "model/model_file.h"
#include "model/model_state.h"
#include "model/tri_file.h"

namespace import {

namespace {

using base::kMessageMemoryLow;
constexpr int kMessageModelExists = 59;
constexpr int kMessageOverLimit = 123;
using base::kMessageWrongInput;

ImportMaterial import_material(const VrmlMaterial& m) {
  return {m.diffuse, m.emissive, m.specular, m.ambient, m.shininess};
}

bool same_material(const ImportMaterial& a, const ImportMaterial& b) {
  return a.diffuse == b.diffuse && a.emissive == b.emissive && a.specular == b.specular &&
         a.ambient == b.ambient && a.shininess == b.shininess;
}

// The power of ten that brings the largest coordinate magnitude m below 10
// (at most 100 divisions).
double scale_for(float m) {
  double scale = 1.0;
  for (int k = 0; k < 100 && m >= 10.0f; ++k) {
    m /= 10.0f;
    scale *= 10.0;
  }
  return scale;
}

// A corner of a face: its vertex index within the block and where it stands in coordIndex.
struct Corner {
  int vertex;
  size_t position;
};

// Collects each block of an IndexedFaceSet into the model.
class BlockWriter {
 public:
  BlockWriter(int mode, ConvertedModel& out) : mode_(mode), out_(out) {}

  bool operator()(const FaceSet& fs) {
    const int nv = int(fs.points.size() / 3);
    if (first_chunk_) {
      float m = 0.0f;
      for (size_t i = 0; i < size_t(std::min(nv, kScaleChunkVertices)) * 3; ++i)
        if (std::isfinite(fs.points[i])) m = std::max(m, std::fabs(fs.points[i]));
      out_.coordinate_scale = scale_for(m);
      first_chunk_ = false;
    }
    // Points that are not finite numbers (nan, inf, or too large for a float)
    // never reach the model: the faces that use them are dropped.
    std::vector<char> bad;
    for (size_t v = 0; v < size_t(nv); ++v) {
      const float* p = &fs.points[3 * v];
      if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) continue;
      if (bad.empty()) bad.assign(size_t(nv), 0);
      bad[v] = 1;
    }

    // Corner positions and face numbers are only needed for textures and colours.
    const bool blocks = mode_ == kModeTexture || mode_ == kModeConnected;
    std::vector<int> tris;
    std::vector<size_t> positions;  // coordIndex position of every triangle corner
    std::vector<int> faces;         // face number of every triangle
    const int dropped = fan_faces(fs.coord_index, nv, bad, fs.index_cut, tris, blocks ? &positions : nullptr,
                                  blocks ? &faces : nullptr);
    if (dropped > 0)
      warn(fs, std::to_string(dropped) + (dropped == 1 ? " face uses" : " faces use") +
                   " points that are not finite numbers (nan, inf or too large); dropped");
    if (fs.index_cut)
      warn(fs, "the file ends inside this face list; the faces before the cut are kept");
    // The block's points are copied only when they change (scaled, bad ones
    // dropped, merged); a plain block goes straight from the reader to the model.
    std::vector<float> changed;
    const bool scaled = out_.coordinate_scale >= 100.0;
    if (scaled || !bad.empty() || mode_ == kModeConnected) {
      changed = fs.points;
      if (scaled)
        for (float& f : changed) f = float(f / out_.coordinate_scale);
      if (!bad.empty()) drop_points(changed, bad, tris);
      if (mode_ == kModeConnected) merge_block(changed, tris);
    }
    const std::vector<float>& xyz = scaled || !bad.empty() || mode_ == kModeConnected ? changed : fs.points;

    const int base_vertex = int(out_.xyz.size() / 3);
    const int first_triangle = int(out_.indices.size() / 3) + 1;
    const int added_nv = int(xyz.size() / 3);
    const int added_nt = int(tris.size() / 3);
    if (base_vertex + added_nv > kMaxImportVertices || first_triangle - 1 + added_nt > kMaxImportTriangles) {
      const bool vertices = base_vertex + added_nv > kMaxImportVertices;
      out_.too_large = base::Status::failure(
          fs.file, std::string("the model has more than ") +
                  std::to_string(vertices ? kMaxImportVertices : kMaxImportTriangles) +
                  (vertices ? " vertices" : " triangles") + " with this IndexedFaceSet",
          fs.where);
      too_large_ = true;
      return false;
    }
    out_.xyz.insert(out_.xyz.end(), xyz.begin(), xyz.end());
    const size_t first_index = out_.indices.size();
    out_.indices.resize(first_index + tris.size());
    for (size_t k = 0; k < tris.size(); ++k) out_.indices[first_index + k] = uint16_t(base_vertex + tris[k]);
    ++out_.face_sets;

    if ((mode_ == kModeTexture || mode_ == kModeConnected) && added_nt > 0) {
      if (!fs.texture_url.empty()) {
        TextureBlock b;
        b.url = fs.texture_url;
        b.first_triangle = first_triangle;
        b.triangle_count = added_nt;
        b.uv = corner_uvs(fs, positions);
        b.has_material = fs.has_material;
        b.material = import_material(fs.material);
        out_.textures.push_back(std::move(b));
      } else if (!fs.colours.empty()) {
        colour_runs(fs, positions, faces, first_triangle);
      } else if (fs.has_material && fs.material.has_diffuse) {
        out_.colours.push_back({first_triangle, added_nt, import_material(fs.material)});
        from_colour_node_.push_back(false);
      }
    }
    return true;
  }

  // Which colour blocks come from Color nodes (parallel to out.colours).
  const std::vector<bool>& from_colour_node() const { return from_colour_node_; }

  bool too_large() const { return too_large_; }

 private:
  void warn(const FaceSet& fs, const std::string& text) {
    if (out_.warnings.size() < 60) out_.warnings.push_back(base::Status::failure(fs.file, text, fs.where));
  }

  // Fans every face from its first index: (i0, i1, i2), (i0, i2, i3), ... A face
  // ends at a negative value or the list's end; indices after the 30th are ignored;
  // a face that names a vertex outside the block is dropped, and so is one that
  // names a bad vertex (counted in the result) and, when the list was cut short,
  // the last face if no end marker closed it. positions and faces (when given)
  // get each corner's place in the list and each triangle's face number.
  static int fan_faces(std::span<const double> list, int nv, const std::vector<char>& bad_points,
                       bool cut, std::vector<int>& tris, std::vector<size_t>* positions,
                       std::vector<int>* faces) {
    // An upper bound of the triangles, so the lists are allocated once.
    size_t most = 0, run = 0;
    for (const double v : list) {
      if (v < 0) {
        most += run > 2 ? run - 2 : 0;
        run = 0;
      } else if (run < size_t(kMaxFaceIndices)) {
        ++run;
      }
    }
    most += run > 2 ? run - 2 : 0;
    tris.reserve(3 * most);
    if (positions) positions->reserve(3 * most);
    if (faces) faces->reserve(most);

    Corner face[kMaxFaceIndices];
    size_t corners = 0;
    bool bad = false, non_finite = false;
    int dropped = 0, face_number = 0;
    auto flush = [&] {
      if (non_finite && corners >= 3) ++dropped;
      if (!bad && !non_finite)
        for (size_t j = 1; j + 1 < corners; ++j) {
          for (const Corner& c : {face[0], face[j], face[j + 1]}) {
            tris.push_back(c.vertex);
            if (positions) positions->push_back(c.position);
          }
          if (faces) faces->push_back(face_number);
        }
      corners = 0;
      bad = non_finite = false;
      ++face_number;
    };
    for (size_t i = 0; i < list.size(); ++i) {
      const double v = list[i];
      if (v < 0) {
        flush();
        continue;
      }
      if (corners >= size_t(kMaxFaceIndices)) continue;
      if (v >= nv || v != std::floor(v)) bad = true;
      else if (!bad_points.empty() && bad_points[size_t(v)]) non_finite = true;
      face[corners++] = {bad ? 0 : int(v), i};
    }
    if (cut && corners > 0) corners = 0;
    flush();
    return dropped;
  }

  // Removes the bad points of a block (no triangle uses them) and renumbers tris.
  static void drop_points(std::vector<float>& xyz, const std::vector<char>& bad, std::vector<int>& tris) {
    std::vector<int> map(bad.size(), 0);
    size_t kept = 0;
    for (size_t v = 0; v < bad.size(); ++v) {
      if (bad[v]) continue;
      map[v] = int(kept);
      for (int a = 0; a < 3; ++a) xyz[3 * kept + size_t(a)] = xyz[3 * v + size_t(a)];
      ++kept;
    }
    xyz.resize(3 * kept);
    for (int& t : tris) t = map[size_t(t)];
  }

  // The colour of each triangle from the shape's Color node (per vertex: the
  // mean of its corners; per face: its face's), as colour blocks of consecutive
  // triangles of one colour, each with the shape's material and that diffuse colour.
  void colour_runs(const FaceSet& fs, const std::vector<size_t>& positions, const std::vector<int>& faces,
                   int first_triangle) {
    const size_t count = fs.colours.size() / 3;
    VrmlMaterial base = fs.has_material ? fs.material : VrmlMaterial{};
    auto colour_at = [&](double index, std::array<float, 3>& c) {
      if (!(index >= 0) || index >= double(count) || index != std::floor(index)) return false;
      for (int k = 0; k < 3; ++k) {
        const double v = fs.colours[3 * size_t(index) + size_t(k)];
        c[size_t(k)] = std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f;
      }
      return true;
    };
    const size_t nt = faces.size();
    for (size_t t = 0; t < nt; ++t) {
      std::array<float, 3> colour = base.diffuse;
      bool have = false;
      if (fs.colour_per_vertex) {
        std::array<double, 3> sum{0, 0, 0};
        int n = 0;
        for (size_t k = 0; k < 3; ++k) {
          const size_t p = positions[3 * t + k];
          const double index = fs.colour_index.empty() ? fs.coord_index[p]
                               : p < fs.colour_index.size() ? fs.colour_index[p] : -1.0;
          std::array<float, 3> c{};
          if (!colour_at(index, c)) continue;
          for (size_t a = 0; a < 3; ++a) sum[a] += c[a];
          ++n;
        }
        if (n > 0) {
          for (size_t a = 0; a < 3; ++a) colour[a] = float(sum[a] / n);
          have = true;
        }
      } else {
        const size_t f = size_t(faces[t]);
        const double index = fs.colour_index.empty() ? double(f)
                             : f < fs.colour_index.size() ? fs.colour_index[f] : -1.0;
        have = colour_at(index, colour);
      }
      if (!have && !(fs.has_material && fs.material.has_diffuse)) colour = {0.8f, 0.8f, 0.8f};
      VrmlMaterial m = base;
      m.diffuse = colour;
      const ImportMaterial im = import_material(m);
      const int tri = first_triangle + int(t);
      if (t > 0 && !out_.colours.empty() && out_.colours.back().first_triangle + out_.colours.back().triangle_count == tri &&
          same_material(out_.colours.back().material, im)) {
        ++out_.colours.back().triangle_count;
      } else {
        out_.colours.push_back({tri, 1, im});
        from_colour_node_.push_back(true);
      }
    }
  }

  // u, v of every triangle corner, through texCoordIndex when the file has one,
  // else through the coordinate index; u = -9999 where no coordinate exists.
  static std::vector<float> corner_uvs(const FaceSet& fs, const std::vector<size_t>& positions) {
    std::vector<float> uv;
    uv.reserve(positions.size() * 2);
    const size_t count = fs.tex_points.size() / 2;
    for (size_t p : positions) {
      double ti = -1;
      if (!fs.tex_index.empty()) {
        if (p < fs.tex_index.size()) ti = fs.tex_index[p];
      } else {
        ti = fs.coord_index[p];
      }
      if (ti >= 0 && ti < double(count) && ti == std::floor(ti)) {
        uv.push_back(float(fs.tex_points[2 * size_t(ti)]));
        uv.push_back(float(fs.tex_points[2 * size_t(ti) + 1]));
      } else {
        uv.push_back(model::kUnset);
        uv.push_back(model::kUnset);
      }
    }
    return uv;
  }

  int mode_;
  ConvertedModel& out_;
  bool first_chunk_ = true;
  bool too_large_ = false;
  std::vector<bool> from_colour_node_;
};

// Keeps the distinct colours of Color nodes within the texture slots a model
// has: while there are too many, they are rounded to fewer levels per channel
// (16, 8, 6, 4, 3, 2) and neighbouring blocks of one colour are joined.
void fit_colour_slots(ConvertedModel& out, const std::vector<bool>& from_colour_node) {
  auto distinct = [&] {
    std::vector<ImportMaterial> seen;
    for (const ColourBlock& b : out.colours) {
      bool found = false;
      for (const ImportMaterial& m : seen) found = found || same_material(m, b.material);
      if (!found) seen.push_back(b.material);
      if (seen.size() > size_t(kMaxTextureSlots)) break;
    }
    std::vector<std::string> urls;
    for (const TextureBlock& t : out.textures)
      if (std::find(urls.begin(), urls.end(), t.url) == urls.end()) urls.push_back(t.url);
    return seen.size() + urls.size() + (out.textures.empty() ? 0 : 1);
  };
  if (distinct() <= size_t(kMaxTextureSlots)) return;
  const std::vector<ColourBlock> original = out.colours;
  for (int levels : {16, 8, 6, 4, 3, 2}) {
    out.colours.clear();
    for (size_t i = 0; i < original.size(); ++i) {
      ColourBlock b = original[i];
      if (from_colour_node[i])
        for (float& c : b.material.diffuse) c = std::round(c * float(levels - 1)) / float(levels - 1);
      if (!out.colours.empty() && out.colours.back().first_triangle + out.colours.back().triangle_count == b.first_triangle &&
          same_material(out.colours.back().material, b.material))
        out.colours.back().triangle_count += b.triangle_count;
      else
        out.colours.push_back(b);
    }
    if (distinct() <= size_t(kMaxTextureSlots)) return;
  }
}

}  // namespace

void merge_block(std::vector<float>& xyz, std::vector<int>& indices) {
  const int nv = int(xyz.size() / 3);
  std::vector<int> map(size_t(nv), 0);
  std::vector<float> kept;
  kept.reserve(xyz.size());
  VertexGrid grid(1e-4);
  for (int v = 0; v < nv; ++v) {
    const float* p = &xyz[3 * size_t(v)];
    int best = -1;
    grid.for_each_near(p, [&](int id) {
      const float* q = &kept[3 * size_t(id)];
      if ((best < 0 || id < best) && std::fabs(p[0] - q[0]) < 1e-4f &&
          std::fabs(p[1] - q[1]) < 1e-4f && std::fabs(p[2] - q[2]) < 1e-4f)
        best = id;
    });
    if (best < 0) {
      best = int(kept.size() / 3);
      kept.insert(kept.end(), p, p + 3);
      grid.add(p, best);
    }
    map[size_t(v)] = best;
  }
  for (int& i : indices) i = map[size_t(i)];
  xyz = std::move(kept);
}

void merge_whole_model(std::vector<float>& xyz, std::vector<uint16_t>& indices) {
  std::vector<float> kept;
  VertexGrid grid(1e-3);
  for (uint16_t& i : indices) {
    const float* p = &xyz[3 * size_t(i)];
    int best = -1;
    grid.for_each_near(p, [&](int id) {
      const float* q = &kept[3 * size_t(id)];
      const double dx = double(p[0]) - q[0], dy = double(p[1]) - q[1], dz = double(p[2]) - q[2];
      if (id > best && dx * dx + dy * dy + dz * dz < 1e-6) best = id;
    });
    if (best < 0) {
      best = int(kept.size() / 3);
      kept.insert(kept.end(), p, p + 3);
      grid.add(p, best);
    }
    i = uint16_t(best);
  }
  xyz = std::move(kept);
}

void centre_and_scale(std::vector<float>& xyz) {
  const size_t nv = xyz.size() / 3;
  if (nv == 0) return;
  double mean[3] = {0, 0, 0};
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (size_t v = 0; v < nv; ++v)
    for (int a = 0; a < 3; ++a) {
      const double c = xyz[3 * v + a];
      mean[a] += c;
      lo[a] = std::min(lo[a], c);
      hi[a] = std::max(hi[a], c);
    }
  for (double& m : mean) m /= double(nv);
  const double e = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  const double factor = (e >= 5.0 || (e < 1.0 && e > 0.0)) ? 5.0 / e : 1.0;
  for (size_t v = 0; v < nv; ++v)
    for (int a = 0; a < 3; ++a) xyz[3 * v + a] = float((xyz[3 * v + a] - mean[a]) * factor);
}

namespace {

// Why a text gave no triangles, in words.
std::string empty_reason(std::string_view text, const VrmlReport& report, const ConvertedModel& out) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the file is empty";
  if (report.nodes == 0)
    return text.substr(0, 10) == "#VRML V2.0" ? "the scene holds no nodes (empty, or cut before the first node)"
                                              : "not VRML text (no header and no nodes)";
  if (out.face_sets > 0) return "the face lists give no triangles (no face with three valid points)";
  if (!report.skipped.empty()) {
    std::string kinds;
    for (const std::string& k : report.skipped) kinds += (kinds.empty() ? "" : ", ") + k;
    return "nothing to import: " + kinds + " give no faces";
  }
  return "no geometry with faces (IndexedFaceSet, Box, Sphere, Cylinder, Cone, Extrusion or ElevationGrid)";
}

}  // namespace

ConvertStatus convert_vrml(std::string_view text, int mode, ConvertedModel& out, const VrmlOptions& options) {
  out = ConvertedModel{};
  BlockWriter writer(mode, out);
  VrmlReport report;
  const VrmlStatus status = read_vrml(
      text, [&](const FaceSet& fs) { return writer(fs); }, out.warnings, options, &report);
  if (status == VrmlStatus::kVrml1) return ConvertStatus::kVrml1;
  if (writer.too_large()) return ConvertStatus::kTooLarge;
  if (out.indices.empty()) {
    out.empty_reason = empty_reason(text, report, out);
    return ConvertStatus::kEmpty;
  }
  fit_colour_slots(out, writer.from_colour_node());
  centre_and_scale(out.xyz);
  const long nv = long(out.xyz.size() / 3), nt = long(out.indices.size() / 3);
  if (mode != kModeConnected && nv >= 3 * nt - 10) merge_whole_model(out.xyz, out.indices);
  return ConvertStatus::kOk;
}

base::Status read_vrml_text(const std::string& path, std::string& text, bool& cut) {
  std::vector<uint8_t> bytes;
  if (!base::read_file(path, bytes)) return base::unreadable_file(path);
  base::Status s = vrml_text_from_bytes(bytes, text, cut);
  s.file = s.ok() ? std::string() : path;
  return s;
}

int import_vrml(const std::string& wrl_path, int mode, ImportState& state, ImportSummary* summary,
                const std::string& tri_path) {
  ImportSummary local;
  ImportSummary& sum = summary ? *summary : local;
  sum = ImportSummary{};
  // A failure the user has been told about with message `code`, the reason beside it.
  auto told = [&](int code, base::Status why, const std::string& detail) {
    base::report(code, why, detail);
    why.shown = code;
    sum.error = std::move(why);
    return -1;
  };
  base::progress("Importing Model  Please wait");
  try {
    std::vector<uint8_t> bytes;
    if (!base::read_file(wrl_path, bytes)) {
      sum.error = base::unreadable_file(wrl_path);
      return -1;
    }
    std::string inflated;
    std::string_view text;
    bool cut = false;
    if (base::Status bad = vrml_text_view(bytes, inflated, text, cut); !bad.ok()) {
      bad.file = wrl_path;
      return told(kMessageWrongInput, bad, bad.to_text());
    }
    const std::string tri = tri_path.empty() ? base::change_extension(wrl_path, "tri") : tri_path;
    sum.tri_path = tri;
    std::error_code ec;
    const bool exists = std::filesystem::exists(tri, ec);
    if (exists) {
      const int answer = base::message(kMessageModelExists, tri);
      base::progress("Importing Model  Please wait");
      if (answer == base::kAnswerCancel) {
        sum.kept_existing = true;
        return 0;
      }
    }
    ConvertedModel converted;
    VrmlOptions options;
    options.path = wrl_path;
    options.read_inline = [](const std::string& path, std::string& inline_text) {
      bool inline_cut = false;
      return read_vrml_text(path, inline_text, inline_cut);
    };
    const ConvertStatus status = convert_vrml(text, mode, converted, options);
    if (cut)
      sum.warnings.push_back(
          base::Status::failure(wrl_path, "the compressed data ends early; what came before is read").to_text());
    for (base::Status& w : converted.warnings) {
      if (w.file.empty()) w.file = wrl_path;
      sum.warnings.push_back(w.to_text());
    }
    if (status == ConvertStatus::kVrml1) {
      const base::Status why =
          base::Status::failure(wrl_path, "a VRML 1.0 file; only VRML 2.0 (VRML97) files can be imported");
      return told(kMessageWrongInput, why, why.to_text());
    }
    if (status == ConvertStatus::kTooLarge) {
      if (converted.too_large.file.empty()) converted.too_large.file = wrl_path;
      return told(kMessageOverLimit, converted.too_large, {});
    }
    if (status == ConvertStatus::kEmpty) {
      const base::Status why = base::Status::failure(wrl_path, "no triangles to import: " + converted.empty_reason);
      return told(kMessageWrongInput, why, why.to_text());
    }
    // The old model's store belongs to the triangles being replaced. It goes once the
    // new model's bytes are all written, just before they replace the old model, so a
    // write that fails (a full disk) leaves the old model whole with its store.
    const std::vector<uint8_t> tri_bytes = model::encode_tri_v1(converted.xyz, converted.indices);
    const base::WriteResult written = base::safe_write(tri, [&](std::FILE* f) {
      if (!base::write_bytes(f, tri_bytes) || std::fflush(f) != 0) return false;
      if (exists) {
        std::filesystem::remove(base::change_extension(tri, "gea"), ec);
        std::filesystem::remove(base::change_extension(tri, "geb"), ec);
      }
      return true;
    });
    if (!written) {
      sum.error = base::Status::failure(tri, "the imported model cannot be written: " + written.error);
      return -1;
    }
    sum.vertices = int(converted.xyz.size() / 3);
    sum.triangles = int(converted.indices.size() / 3);
    sum.textured_blocks = int(converted.textures.size());
    sum.colour_blocks = int(converted.colours.size());
    state = ImportState{};
    state.mode = mode;
    state.model_path = tri;
    state.textures = std::move(converted.textures);
    state.colours = std::move(converted.colours);
    state.texture_pass_pending = !state.textures.empty() || !state.colours.empty();
    return 0;
  } catch (const std::bad_alloc&) {
    return told(kMessageMemoryLow, base::Status::failure(wrl_path, "not enough memory for the import"), {});
  }
}

}  // namespace import
