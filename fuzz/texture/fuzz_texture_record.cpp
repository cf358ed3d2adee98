// Fuzzes the texture record reader over arbitrary entries of a kind-6 record.
// Input layout: a byte giving the model's triangle count (0..255), then entries:
// a little-endian uint16 key, a byte n, and n little-endian 32-bit data words.
// What reads back must write and read again to the same set, and every slot's
// clip data must clip a triangle within the output's limit.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/le_io.h"
#include "store/record_store.h"
#include "texture/clip.h"
#include "texture/texture_record.h"

namespace {

std::string scratch_gea(const char* name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  const auto dir = base / ("qor_fuzz_texture_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

bool same(const texture::TextureSet& a, const texture::TextureSet& b) {
  if (a.slot_list.size() != b.slot_list.size() || a.transparency != b.transparency) return false;
  for (size_t i = 0; i < a.slot_list.size(); ++i)
    if (a.slot_list[i].name != b.slot_list[i].name || a.slot_list[i].triangles != b.slot_list[i].triangles ||
        a.slot_list[i].clip.size() != b.slot_list[i].clip.size())
      return false;
  return a.materials.size() == b.materials.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int nt = data[0];
  const std::string gea = scratch_gea("t.gea"), copy = scratch_gea("c.gea");
  store::RecordStore::create_empty(gea);
  store::RecordStore st;
  if (st.open(gea) < 0) return 0;
  int record = -1;
  for (size_t at = 1; at + 3 <= size;) {
    const int32_t key = int32_t(base::load_u16(data + at));
    const size_t n = data[at + 2];
    at += 3;
    std::vector<uint32_t> words;
    for (size_t k = 0; k < n && at + 4 <= size; ++k, at += 4) words.push_back(base::load_u32(data + at));
    if (key <= 0) continue;
    const std::span<const int32_t> k(&key, 1);
    if (record < 0) record = st.add_record({texture::kTextureRecordKind, 0, 0, 0, 0, 0}, k, std::span<const uint32_t>(words));
    else st.append_sub_record(record, k, std::span<const uint32_t>(words));
  }
  texture::TextureSet set;
  if (!texture::read_texture_record(st, nt, set)) return 0;
  std::vector<float> tri(24, 0.5f), out;
  for (const texture::Slot& s : set.slot_list) {
    out.clear();
    if (texture::clip_triangle(s.clip, tri.data(), out) > texture::kMaxClipPieces * 24) std::abort();
  }
  store::RecordStore::create_empty(copy);
  store::RecordStore again;
  if (again.open(copy) < 0) return 0;
  if (!texture::write_texture_record(again, set)) return 0;
  texture::TextureSet back;
  if (!texture::read_texture_record(again, nt, back) || !same(set, back)) std::abort();
  return 0;
}
