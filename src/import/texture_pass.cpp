/*
 * Turns the texture and colour blocks left by an import into material slots, each a name, a
 * triangle list and a material, and saves them as the model's texture record. run_texture_pass
 * drives it: textured blocks come first, each url resolved to a local path and its picture
 * checked, then colour blocks grouped by material. Slots are collected in memory and nothing
 * reaches the store until both loops are done. Triangle numbers count from 1 throughout.
 */
#include "import/texture_pass.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/paths.h"
#include "image/image_file.h"
#include "model/model_record.h"
#include "store/record_store.h"

namespace import {

namespace {

constexpr int kMessageTextureLimit = 32;
using base::kMessageTextureType;
using base::kMessageTextureInvalid;
constexpr size_t kMaxPathChars = 255;

struct Slot {
  std::string name;
  std::vector<int32_t> triangles;
  std::array<float, kMaterialFloats> material{};
};

// Three colours, each padded with 1.0 to four floats, then ambient and shininess: 3 * 4 + 2 =
// kMaterialFloats.
std::array<float, kMaterialFloats> material_entry(const ImportMaterial& m) {
  return {m.diffuse[0],  m.diffuse[1],  m.diffuse[2],  1.0f, m.emissive[0], m.emissive[1],
          m.emissive[2], 1.0f,          m.specular[0], m.specular[1], m.specular[2], 1.0f,
          m.ambient,     m.shininess};
}

// The unset marker in the first float alone says that the slot has no material; the other floats
// stay zero.
std::array<float, kMaterialFloats> no_material() {
  std::array<float, kMaterialFloats> m{};
  m[0] = model::kUnset;
  return m;
}

// Compares the packed entries, so two materials match when no float differs by more than 1e-6.
bool same_material(const ImportMaterial& a, const ImportMaterial& b) {
  const auto x = material_entry(a), y = material_entry(b);
  for (int i = 0; i < kMaterialFloats; ++i)
    if (std::fabs(x[i] - y[i]) > 1e-6f) return false;
  return true;
}

// The name's bytes and its terminating zero, packed little-endian into words.
std::vector<uint32_t> name_words(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  // Adds the terminating zero and rounds up to whole words: 7 characters take 8 bytes, 8
  // characters take 12.
  bytes.resize((name.size() + 1 + 3) / 4 * 4, 0);
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i) words[i] = base::load_u32(&bytes[4 * i]);
  return words;
}

// Slot 0 lists every triangle while textures are built; before saving, the
// triangles other slots list are taken out of it.
void pack_default_list(std::vector<Slot>& slots, int nt) {
  // Slot 0 may instead be a colour slot when the import had no textures; a list shorter than the
  // model is left alone.
  if (slots.empty() || int(slots[0].triangles.size()) < nt) return;
  std::vector<bool> taken(size_t(nt) + 1, false);
  for (size_t s = 1; s < slots.size(); ++s)
    for (int32_t t : slots[s].triangles)
      if (t > 0 && t <= nt) taken[size_t(t)] = true;
  std::vector<int32_t> kept;
  for (int32_t t : slots[0].triangles)
    if (t <= 0 || t > nt || !taken[size_t(t)]) kept.push_back(t);
  slots[0].triangles = std::move(kept);
}

// Replaces the texture records in the store with one new record. The first put creates it and
// later ones append to it, so a refusal at any put ends the write with -1.
int write_texture_record(store::RecordStore& st, const std::vector<Slot>& slots) {
  store::IndexEntry entry;
  for (int n = 2; n <= st.entry_count(); ++n)
    if (st.read_entry(n, entry) >= 0 && !entry.deleted() && entry.kind() == kTextureRecordKind)
      st.delete_or_disable(2, n);
  int record = -1;
  auto put = [&](int32_t key, std::span<const uint32_t> words) {
    const std::span<const int32_t> k(&key, 1);
    if (record < 0) {
      record = st.add_record({kTextureRecordKind, 0, 0, 0, 0, 0}, k, words);
      return record >= 0;
    }
    return st.append_sub_record(record, k, words) >= 0;
  };
  std::vector<uint32_t> materials;
  for (size_t i = 0; i < slots.size(); ++i) {
    std::vector<uint32_t> list{uint32_t(slots[i].triangles.size())};
    for (int32_t t : slots[i].triangles) list.push_back(uint32_t(t));
    const uint32_t no_clip[1] = {0};
    // Slot i uses keys 3i+1 to 3i+3 for its list, name and clip word: slot 0 has 1 to 3, and slot
    // 99, the last allowed, has 298 to 300, well below kMaterialTableKey.
    const int32_t key = int32_t(3 * i);
    if (!put(key + 1, list) || !put(key + 2, name_words(slots[i].name)) || !put(key + 3, no_clip))
      return -1;
    for (float f : slots[i].material) materials.push_back(base::float_bits(f));
  }
  return put(kMaterialTableKey, materials) ? int(slots.size()) : -1;
}

}  // namespace

std::string texture_path_for(const std::string& model_path, const std::string& url) {
  std::string rel = base::to_local_path(url);
  bool confined = !rel.empty() && rel[0] != '/' && rel.find(':') == std::string::npos;
  // Walks the url step by step between slashes, so only a whole ".." step counts and a name that
  // merely contains two dots passes. For example, maps/wood.bmp keeps its folder, while
  // ../maps/wood.bmp is cut to wood.bmp.
  for (size_t start = 0; confined && start <= rel.size();) {
    const size_t end = std::min(rel.find('/', start), rel.size());
    if (rel.compare(start, end - start, "..") == 0) confined = false;
    start = end + 1;
  }
  return base::folder_of(model_path) + (confined ? rel : base::file_name_of(rel));
}

int texture_file_check(std::string& path) {
  const std::string ext = base::lower_extension_of(path);
  if (ext.size() != 3 || (ext[0] != 'b' && ext[0] != 'j') || (ext[1] != 'm' && ext[1] != 'p') ||
      (ext[2] != 'g' && ext[2] != 'p')) {
    base::progress(path);
    base::message(kMessageTextureType, path);
    return -1;
  }
  base::Result<image::Picture> pic = image::read_image_file(path);
  // Path changes only when the .jpg can be read; otherwise pic still holds the .bmp's failure for
  // the message below.
  if (!pic && ext[0] == 'b') {
    const std::string jpg = base::change_extension(path, "jpg");
    base::Result<image::Picture> instead = image::read_image_file(jpg);
    if (instead) {
      path = jpg;
      pic = std::move(instead);
    }
  }
  if (pic && pic->header.bit_count == 24) return 0;
  base::progress(path);
  const base::Status why =
      pic ? base::Status::failure(path, std::to_string(pic->header.bit_count) + "-bit picture; textures need 24-bit colour")
          : pic.status();
  // Any answer but No accepts the file, so a slot can name a picture that is missing or has
  // another depth.
  return base::report(kMessageTextureInvalid, why, path) == base::kAnswerNo ? -1 : 0;
}

int run_texture_pass(ImportState& state, model::ModelState& m, store::RecordStore& st) {
  const int nt = int(model::record_count(m.model));
  auto record = [&](int t) { return &m.model[model::kHeaderFloats + model::kTriangleFloats * size_t(t - 1)]; };
  std::vector<Slot> slots;
  bool full = false;
  // Refuses a slot beyond the limit, with one message. Once full is set, both block loops stop, so
  // colour blocks are dropped too if textures used up the slots.
  auto add_slot = [&](Slot s) {
    if (int(slots.size()) >= kMaxTextureSlots) {
      if (!full) base::message(kMessageTextureLimit);
      full = true;
      return false;
    }
    slots.push_back(std::move(s));
    return true;
  };

  if (!state.textures.empty()) {
    Slot def{"default", {}, no_material()};
    // Every triangle gets default coordinates and a place in slot 0; textured blocks overwrite the
    // coordinates later, and pack_default_list takes out the triangles that other slots claim.
    for (int t = 1; t <= nt; ++t) {
      const float uv[6] = {0, 0, 1, 0, 1, 1};
      std::memcpy(record(t) + model::kUvOffset, uv, sizeof uv);
      def.triangles.push_back(t);
    }
    add_slot(std::move(def));
  }
  std::vector<std::pair<std::string, size_t>> known;  // texture path -> slot
  for (const TextureBlock& b : state.textures) {
    if (full) break;
    const int first = b.first_triangle, last = b.first_triangle + b.triangle_count - 1;
    // A block that reaches outside the model is skipped whole. With first 5 and count 3 the last
    // triangle is 7, so the model needs at least 7.
    if (first < 1 || last > nt) continue;
    std::string path = texture_path_for(state.model_path, b.url);
    if (path.size() > kMaxPathChars) continue;
    // An index equal to slots.size() means no slot was found, and is also the index a new slot
    // will get.
    size_t slot = slots.size();
    for (const auto& [name, index] : known)
      if (name == path) slot = index;
    if (slot == slots.size()) {
      // The path is remembered as formed from the url, before the check may switch it to .jpg, so
      // later blocks with the same url find the slot without another check. They share the first
      // block's material.
      const std::string formed = path;
      if (texture_file_check(path) != 0) continue;
      Slot s{path, {}, b.has_material ? material_entry(b.material) : no_material()};
      if (!add_slot(std::move(s))) break;
      known.emplace_back(formed, slot);
    }
    for (int t = first; t <= last; ++t) {
      slots[slot].triangles.push_back(t);
      for (int k = 0; k < 3; ++k) {
        // Six floats per triangle, a pair per corner: the block's third triangle, corner k = 1,
        // starts at 2 * 6 + 2 = 14. An unset or absent pair leaves the default in place.
        const size_t i = size_t(t - first) * 6 + 2 * size_t(k);
        if (i + 1 >= b.uv.size() || b.uv[i] == model::kUnset) continue;
        record(t)[model::kUvOffset + 2 * k] = b.uv[i];
        record(t)[model::kUvOffset + 2 * k + 1] = b.uv[i + 1];
      }
    }
  }
  // Colour blocks of equal material share one "default" slot.
  std::vector<std::pair<ImportMaterial, size_t>> groups;
  for (const ColourBlock& c : state.colours) {
    if (full) break;
    const int first = c.first_triangle, last = c.first_triangle + c.triangle_count - 1;
    if (first < 1 || last > nt) continue;
    size_t slot = slots.size();
    for (const auto& [mat, index] : groups)
      if (same_material(mat, c.material)) slot = index;
    if (slot == slots.size()) {
      if (!add_slot(Slot{"default", {}, material_entry(c.material)})) break;
      groups.emplace_back(c.material, slot);
    }
    for (int t = first; t <= last; ++t) slots[slot].triangles.push_back(t);
  }

  // The blocks are released before the store is written, so they are gone even when the pass
  // returns -1.
  state.texture_pass_pending = false;
  state.textures.clear();
  state.colours.clear();
  if (slots.empty()) return 0;
  pack_default_list(slots, nt);
  const int32_t geometry_key = model::kGeometryKey;
  // The texture coordinates were changed only in memory, so the whole geometry is written back; if
  // that is refused, the texture record is not touched.
  if (st.replace_sub_record(model::kModelRecord, std::span<const int32_t>(&geometry_key, 1),
                            std::span<const float>(m.model)) < 0)
    return -1;
  return write_texture_record(st, slots);
}

}  // namespace import
