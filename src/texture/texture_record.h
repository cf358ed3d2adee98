// The texture record of a model store (record kind 6) and the changes of a
// texture set that do not touch OpenGL: packing the default list, deleting a
// slot with its transparency pairs and material record.
//
// Entries of the record, by key (sizes in 4-byte words):
//   3i + 1  slot i's triangle list: int32 count, then count int32 entries (t or -t)
//   3i + 2  slot i's file name, its zero byte and zero padding to whole words
//   3i + 3  slot i's clip data: float n, then n floats (kind, data); n = 0: no clip
//   1000    older transparency: float count, then float slot indices (opacity 0.25)
//   1001    transparency: float count M, then M float pairs (slot, opacity)
//   1002    material table: 14 floats per slot
// The index entry carries kind 6 and zeros in its other fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "texture/texture_state.h"

namespace store {
class RecordStore;
}

namespace texture {

inline constexpr int16_t kTextureRecordKind = 6;
inline constexpr int32_t kOldTransparencyKey = 1000;
inline constexpr int32_t kTransparencyKey = 1001;
inline constexpr int32_t kMaterialKey = 1002;
// Opacity the older transparency entry gives every listed slot.
inline constexpr float kDefaultOpacity = 0.25f;
// Longest file name a slot stores, without its zero byte.
inline constexpr size_t kMaxNameChars = 255;

// Reads the first texture record of the store for a model of nt triangles into
// out (empty when there is none). Damage (short or missing entries, counts beyond
// an entry, triangle numbers 0 or beyond nt, names without their zero) fails with
// the reason and leaves out empty. Clip data whose sizes do not fit is read as no
// clip, transparency pairs of missing slots are dropped, a short material table
// is ignored.
base::Status read_texture_record(store::RecordStore& st, int nt, TextureSet& out);

// Replaces the model's texture record by one holding set: every slot's three
// entries, then the transparency entry when the list is not empty and the
// material table when there is one. The record number, or a failure.
base::Result<int> write_texture_record(store::RecordStore& st, const TextureSet& set);

// Removes every texture record of the store; how many were removed.
int delete_texture_records(store::RecordStore& st);

// The data words of a slot's three entries, as write_texture_record stores them.
std::vector<uint32_t> triangle_list_words(const Slot& slot);
std::vector<uint32_t> name_words(const std::string& name);

// Clip data as it can be used: the words when their sizes fit their kind, else {0}.
std::vector<float> checked_clip(std::vector<float> clip);

// Slot 0's list loses the triangles other slots list whole, when it covers at least nt entries.
void pack_default_list(TextureSet& set, int nt);

// Slot 0's list becomes 1..nt.
void reset_default_list(TextureSet& set, int nt);

// Removes slot s: later slots move down, s's transparency pairs go and higher slot
// indices drop by one, later material records move down.
void delete_slot(TextureSet& set, int s);

// The opacity of slot s in the transparency list, or a negative value when it has no pair.
float opacity_of(const TextureSet& set, int s);

}  // namespace texture
