#include "texture/frame_clip.h"

#include "texture/clip.h"
#include "texture/texture_state.h"
#include "texture/textures.h"

namespace texture {

void turn_clip_data(const std::array<double, 9>& m) {
  restore_clip_data();
  TextureState& t = own_state();
  if (t.set.slot_list.empty()) return;
  const std::array<float, 9> r{float(m[0]), float(m[1]), float(m[2]), float(m[3]), float(m[4]),
                               float(m[5]), float(m[6]), float(m[7]), float(m[8])};
  t.clip_aside.clear();
  t.clip_aside.reserve(t.set.slot_list.size());
  for (Slot& s : t.set.slot_list) {
    t.clip_aside.push_back(s.clip);
    transform_clip(s.clip, r, {0, 0, 0});
  }
  t.clip_turned = true;
  // The triangles were turned in place: the same array, the same size, new values.
  geometry_changed();
}

void restore_clip_data() {
  TextureState& t = own_state();
  if (!t.clip_turned) return;
  // Slots are not added or deleted while a frame is drawn; should the list have
  // changed anyway, the copies go back to the slots that are still there.
  for (size_t i = 0; i < t.clip_aside.size() && i < t.set.slot_list.size(); ++i)
    t.set.slot_list[i].clip = std::move(t.clip_aside[i]);
  t.clip_aside.clear();
  t.clip_turned = false;
  geometry_changed();
}

}  // namespace texture
