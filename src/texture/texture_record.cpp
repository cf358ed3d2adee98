/*
 * Moves a texture set between memory and the store, and edits the set without touching OpenGL.
 * Reading goes slot by slot through read_slot until a slot's list entry is missing, then takes the
 * transparency pairs and the material table, which are checked against the number of slots found.
 * Writing removes the old records and appends entries in the same key layout, so the key
 * arithmetic in read_slot and write_texture_record must change together. The remaining functions
 * keep slot indices, transparency pairs and material records in step when triangles are repacked
 * or a slot is deleted.
 */
#include "texture/texture_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "base/le_io.h"
#include "base/unset.h"
#include "store/record_store.h"

namespace texture {

namespace {

base::Status damaged(const store::RecordStore& st, const std::string& what) {
  return base::Status::failure(st.path(), "texture record: " + what);
}

std::string slot_text(size_t i) { return "slot " + std::to_string(i) + ": "; }

// Reads the words of the first entry with key; kNoMatch when there is none.
int read_entry(store::RecordStore& st, int record, int32_t key, std::vector<uint32_t>& out) {
  // Emptied first, so a failed read can't leave the words of the previous entry in a buffer the
  // callers reuse.
  out.clear();
  const int size = st.sub_record_size(record, key);
  if (size < 0) return size;
  const int r = st.read_sub_records(record, key, out, 1);
  if (r >= 0) out.resize(size_t(r));
  return r;
}

std::vector<float> as_floats(const std::vector<uint32_t>& words) {
  std::vector<float> f(words.size());
  for (size_t i = 0; i < words.size(); ++i) f[i] = base::bits_float(words[i]);
  return f;
}

// A float that holds a whole number in [0, limit].
bool whole_in(float f, double limit) { return std::isfinite(f) && f >= 0 && f <= limit && f == std::floor(f); }

// Slot i owns keys 3i + 1 to 3i + 3, so slot 2 uses 7, 8 and 9. A missing list entry is the normal
// end of the slots: more becomes false and the status is still success. A list without a name is
// damage, while missing or unusable clip data just means no clip.
base::Status read_slot(store::RecordStore& st, int record, size_t i, int nt, Slot& slot, bool& more) {
  const int32_t key = int32_t(3 * i);
  std::vector<uint32_t> words;
  int r = read_entry(st, record, key + 1, words);
  if (r == store::kNoMatch) {
    more = false;
    return {};
  }
  if (r < 0) return damaged(st, slot_text(i) + st.last_error());
  if (words.empty()) return damaged(st, slot_text(i) + "empty triangle list");
  const int32_t count = int32_t(words[0]);
  // An entry may be longer than its count, and the words after the counted ones are ignored. The
  // sign is tested before the cast to size_t, which would turn a negative count into a huge one.
  if (count < 0 || size_t(count) > words.size() - 1)
    return damaged(st, slot_text(i) + "triangle count " + std::to_string(count) + " beyond its entry of " +
                           std::to_string(words.size() - 1) + " words");
  slot.triangles.resize(size_t(count));
  for (size_t k = 0; k < size_t(count); ++k) {
    const int32_t t = int32_t(words[k + 1]);
    // INT32_MIN is ruled out before std::abs, because its positive value doesn't fit an int32_t.
    if (t == 0 || t == INT32_MIN || std::abs(t) > nt)
      return damaged(st, slot_text(i) + "triangle number " + std::to_string(t) + " outside 1.." + std::to_string(nt));
    slot.triangles[k] = t;
  }
  r = read_entry(st, record, key + 2, words);
  if (r < 0) return damaged(st, slot_text(i) + "no file name");
  // The words are turned back into bytes to find the zero that ends the name; padding after it is
  // dropped.
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t k = 0; k < words.size(); ++k) base::store_u32(&bytes[4 * k], words[k]);
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  if (zero == bytes.end() || size_t(zero - bytes.begin()) > kMaxNameChars)
    return damaged(st, slot_text(i) + "file name without its end");
  slot.name.assign(bytes.begin(), zero);
  r = read_entry(st, record, key + 3, words);
  slot.clip = r > 0 ? checked_clip(as_floats(words)) : std::vector<float>{0.0f};
  return {};
}

// Pairs (slot, opacity) of existing slots with an opacity in 0..1.
void keep_valid_pairs(const std::vector<float>& pairs, size_t slot_count, std::vector<float>& out) {
  // An odd float at the end is ignored. With no slots the limit is -1, so whole_in refuses every
  // pair. An opacity of 1.5 is kept as 1, but one that is not finite drops its pair.
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    if (!whole_in(pairs[k], double(slot_count) - 1) || !std::isfinite(pairs[k + 1])) continue;
    out.push_back(pairs[k]);
    out.push_back(std::fmin(1.0f, std::fmax(0.0f, pairs[k + 1])));
  }
}

void read_transparency(store::RecordStore& st, int record, TextureSet& set) {
  std::vector<uint32_t> words;
  const size_t n = set.slot_list.size();
  if (read_entry(st, record, kTransparencyKey, words) > 0) {
    const std::vector<float> f = as_floats(words);
    // The stored count is capped by the pairs really present: a count of 5 in an entry of 7 floats
    // gives min(5, 3) = 3 pairs. whole_in comes first because casting a negative or NaN float to
    // size_t is undefined.
    const size_t m = whole_in(f[0], 1e9) ? std::min(size_t(f[0]), (f.size() - 1) / 2) : 0;
    keep_valid_pairs(std::vector<float>(f.begin() + 1, f.begin() + 1 + std::ptrdiff_t(2 * m)), n, set.transparency);
  } else if (read_entry(st, record, kOldTransparencyKey, words) > 0) {
    const std::vector<float> f = as_floats(words);
    const size_t m = whole_in(f[0], 1e9) ? std::min(size_t(f[0]), f.size() - 1) : 0;
    std::vector<float> pairs;
    // The older entry lists bare slot indices, so each is expanded to a pair and passes the same
    // check as the newer form.
    for (size_t k = 0; k < m; ++k) pairs.insert(pairs.end(), {f[k + 1], kDefaultOpacity});
    keep_valid_pairs(pairs, n, set.transparency);
  }
}

}  // namespace

std::vector<float> checked_clip(std::vector<float> clip) {
  // Word 0 counts the floats after it, so the vector needs one more than that. Longer data is cut
  // to the count below.
  if (clip.empty() || !whole_in(clip[0], 1e7) || size_t(clip[0]) + 1 > clip.size() || clip[0] == 0) return {0.0f};
  const size_t n = size_t(clip[0]);
  clip.resize(n + 1);
  // The least sizes keep later indexing inside the vector. Kind 3 holds a count in word 8 and
  // three floats for each counted item: with 4 items, 8 + 12 = 20 floats must follow word 0, and
  // fewer than 2 items are refused.
  const float kind = clip.size() > 1 ? clip[1] : 0;
  bool fits = false;
  if (kind == 1) fits = n >= 7;
  else if (kind == 2) fits = n >= 13;
  else if (kind == 3 && n >= 8 && whole_in(clip[8], 1e6)) fits = 8 + 3 * size_t(clip[8]) <= n && clip[8] >= 2;
  for (float f : clip) fits = fits && std::isfinite(f);
  return fits ? clip : std::vector<float>{0.0f};
}

base::Status read_texture_record(store::RecordStore& st, int nt, TextureSet& out) {
  // The result is built in a local set and moved to out at the end, so a failure halfway leaves
  // out empty.
  out = TextureSet{};
  const int record = st.find_record_of_kind(kTextureRecordKind);
  if (record <= 0) return {};
  TextureSet set;
  // Reading stops at kMaxSlots even when the record holds further slots.
  for (size_t i = 0; i < size_t(kMaxSlots); ++i) {
    Slot slot;
    bool more = true;
    if (base::Status s = read_slot(st, record, i, nt, slot, more); !s) return s;
    if (!more) break;
    set.slot_list.push_back(std::move(slot));
  }
  read_transparency(st, record, set);
  std::vector<uint32_t> words;
  const size_t need = size_t(kMaterialFloats) * set.slot_list.size();
  // A table longer than needed is cut to the slots read: 3 slots take 42 floats.
  if (!set.slot_list.empty() && read_entry(st, record, kMaterialKey, words) >= 0 && words.size() >= need) {
    words.resize(need);
    set.materials = as_floats(words);
  }
  out = std::move(set);
  return {};
}

std::vector<uint32_t> triangle_list_words(const Slot& slot) {
  std::vector<uint32_t> w{uint32_t(int32_t(slot.triangles.size()))};
  for (int32_t t : slot.triangles) w.push_back(uint32_t(t));
  return w;
}

std::vector<uint32_t> name_words(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  // Rounds the length with its zero byte up to whole words. "default.bmp" has 11 characters and
  // takes 12 bytes; a 12-character name takes 16.
  bytes.resize((name.size() + 1 + 3) / 4 * 4, 0);
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i) words[i] = base::load_u32(&bytes[4 * i]);
  return words;
}

int delete_texture_records(store::RecordStore& st) {
  int removed = 0;
  // The search starts again after each removal rather than relying on record numbers staying the
  // same. Stopping when nothing was removed keeps the loop from finding the same record forever.
  for (int r = st.find_record_of_kind(kTextureRecordKind); r > 0; r = st.find_record_of_kind(kTextureRecordKind)) {
    if (st.delete_or_disable(2, r) <= 0) break;
    ++removed;
  }
  return removed;
}

base::Result<int> write_texture_record(store::RecordStore& st, const TextureSet& set) {
  delete_texture_records(st);
  int record = -1;
  // The first entry creates the record and later ones are appended to it, so record stays negative
  // until something has been stored.
  auto put = [&](int32_t key, const std::vector<uint32_t>& words) {
    const std::span<const int32_t> k(&key, 1);
    if (record < 0) {
      record = st.add_record({kTextureRecordKind, 0, 0, 0, 0, 0}, k, std::span<const uint32_t>(words));
      return record >= 0;
    }
    return st.append_sub_record(record, k, std::span<const uint32_t>(words)) >= 0;
  };
  auto floats = [](const std::vector<float>& f) {
    std::vector<uint32_t> w(f.size());
    for (size_t i = 0; i < f.size(); ++i) w[i] = base::float_bits(f[i]);
    return w;
  };
  for (size_t i = 0; i < set.slot_list.size(); ++i) {
    const Slot& s = set.slot_list[i];
    const int32_t key = int32_t(3 * i);
    // An empty clip is stored as the single word 0, the same form checked_clip gives for no clip.
    const std::vector<float> clip = s.clip.empty() ? std::vector<float>{0.0f} : s.clip;
    if (!put(key + 1, triangle_list_words(s)) || !put(key + 2, name_words(s.name)) || !put(key + 3, floats(clip)))
      return base::Status::failure(st.path(), st.last_error());
  }
  if (!set.transparency.empty()) {
    std::vector<float> t{float(set.transparency.size() / 2)};
    t.insert(t.end(), set.transparency.begin(), set.transparency.end());
    if (!put(kTransparencyKey, floats(t))) return base::Status::failure(st.path(), st.last_error());
  }
  if (!set.materials.empty() && !put(kMaterialKey, floats(set.materials)))
    return base::Status::failure(st.path(), st.last_error());
  return record;
}

void pack_default_list(TextureSet& set, int nt) {
  // A list shorter than nt is left as it is. Only positive entries of other slots take a triangle
  // away: with slot 1 holding 2 and -3, slot 0 loses 2 but keeps 3, which must still be drawn
  // around the clipped piece.
  if (set.slot_list.empty() || int(set.slot_list[0].triangles.size()) < nt) return;
  std::vector<bool> taken(size_t(std::max(nt, 0)) + 1, false);
  for (size_t s = 1; s < set.slot_list.size(); ++s)
    for (int32_t t : set.slot_list[s].triangles)
      if (t > 0 && t <= nt) taken[size_t(t)] = true;
  std::vector<int32_t> kept;
  for (int32_t t : set.slot_list[0].triangles)
    if (t <= 0 || t > nt || !taken[size_t(t)]) kept.push_back(t);
  set.slot_list[0].triangles = std::move(kept);
}

void reset_default_list(TextureSet& set, int nt) {
  if (set.slot_list.empty()) return;
  std::vector<int32_t>& list = set.slot_list[0].triangles;
  list.resize(size_t(std::max(nt, 0)));
  for (int t = 1; t <= nt; ++t) list[size_t(t - 1)] = t;
}

void delete_slot(TextureSet& set, int s) {
  if (s < 0 || size_t(s) >= set.slot_list.size()) return;
  set.slot_list.erase(set.slot_list.begin() + s);
  std::vector<float> pairs;
  // Deleting slot 1 from the pairs (0, 0.5), (1, 0.25), (3, 0.8) leaves (0, 0.5), (2, 0.8).
  for (size_t k = 0; k + 1 < set.transparency.size(); k += 2) {
    const float slot = set.transparency[k];
    if (slot == float(s)) continue;
    pairs.push_back(slot > float(s) ? slot - 1 : slot);
    pairs.push_back(set.transparency[k + 1]);
  }
  set.transparency = std::move(pairs);
  // Slot 2's record is floats 28 to 41. A table too short to hold the slot's record is left alone.
  const size_t first = size_t(s) * kMaterialFloats;
  if (set.materials.size() >= first + kMaterialFloats)
    set.materials.erase(set.materials.begin() + std::ptrdiff_t(first),
                        set.materials.begin() + std::ptrdiff_t(first + kMaterialFloats));
}

float opacity_of(const TextureSet& set, int s) {
  // The first pair of a slot wins. Opacity 0 is a valid answer, so callers test for >= 0 rather
  // than for a nonzero value.
  for (size_t k = 0; k + 1 < set.transparency.size(); k += 2)
    if (set.transparency[k] == float(s)) return set.transparency[k + 1];
  return -1.0f;
}

}  // namespace texture
