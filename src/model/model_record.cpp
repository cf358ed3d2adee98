#include "model/model_record.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/vec3.h"
#include "store/record_store.h"

namespace model {

namespace {

// Reads entry key of the model record into out when it holds at least out.size()
// floats, all of them numbers: an infinite or undefined value (a damaged store,
// or one written before such values were refused) counts as no entry, so the
// setting takes its default instead of making the model vanish for good.
template <size_t N>
bool read_entry(store::RecordStore& st, int32_t key, std::array<float, N>& out) {
  std::vector<uint32_t> words;
  if (st.read_sub_records(kModelRecord, key, words) < int(N) || words.size() < N) return false;
  std::array<float, N> read{};
  for (size_t i = 0; i < N; ++i) std::memcpy(&read[i], &words[i], 4);
  for (float f : read)
    if (!std::isfinite(f)) return false;
  out = read;
  return true;
}

}  // namespace

std::array<float, 12> default_view() {
  const Vec3 w = normalise({1.0f, 1.0f, 1.0f});
  const Vec3 u = normalise(cross({-0.4f, -0.4f, 0.81f}, w));
  const Vec3 v = cross(w, u);
  return {u.x, v.x, w.x, u.y, v.y, w.y, u.z, v.z, w.z, 0.0f, 0.0f, 0.0f};
}

void apply_default_settings(ModelSettings& s) {
  s.view = default_view();
  s.colour = {0.831f, 0.894f, 0.815f};
  s.light = {0.0f, 0.0f, 1000.0f};
  s.background = {0.17f, 0.66f, 1.0f};
  s.has_travel = false;
  s.travel.fill(0.0f);
  s.display_scale = -1.0f;
  s.spot = {1000.0f, 0.0f, 100.0f};
  s.offset = {0.0f, 0.0f, 0.0f};
}

void load_settings(store::RecordStore& st, ModelSettings& s) {
  ModelSettings d = s;
  apply_default_settings(d);
  if (!read_entry(st, kViewKey, s.view)) s.view = d.view;
  if (!read_entry(st, kColourKey, s.colour)) s.colour = d.colour;
  if (!read_entry(st, kLightKey, s.light)) s.light = d.light;
  if (!read_entry(st, kBackgroundKey, s.background)) s.background = d.background;
  s.has_travel = read_entry(st, kTravelKey, s.travel);
  if (!s.has_travel) s.travel = d.travel;
  std::array<float, 1> one{};
  s.display_scale = read_entry(st, kScaleKey, one) ? one[0] : d.display_scale;
  if (!read_entry(st, kSpotKey, s.spot)) s.spot = d.spot;
  if (read_entry(st, kAmbientKey, one)) s.ambient = one[0];
  if (!read_entry(st, kOffsetKey, s.offset)) s.offset = d.offset;
}

}  // namespace model
