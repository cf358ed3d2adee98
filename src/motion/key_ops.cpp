/*
 * Edits an orientation key list held as one flat float vector. Changes unpack the triples into Key
 * records, alter that copy and pack it again through store_keys, which sorts by parameter and
 * rewrites the header. Pointers into the vector and key indices may therefore be stale after a
 * change.
 */
#include "motion/key_ops.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "motion/placement.h"

namespace motion {

namespace {

using Key = std::array<float, 3>;

std::vector<Key> keys_of(const std::vector<float>& keys) {
  std::vector<Key> out;
  const int n = key_count(keys);
  for (int i = 0; i < n; ++i) out.push_back({keys[size_t(3 + 3 * i)], keys[size_t(4 + 3 * i)], keys[size_t(5 + 3 * i)]});
  return out;
}

// Rebuilds the header: word 0 is 2 + 3n, so two keys give 8, and an axis outside 1 to 3 becomes 1.
// Keys with equal parameters keep their order.
void store_keys(std::vector<float>& keys, std::vector<Key> list) {
  std::stable_sort(list.begin(), list.end(), [](const Key& a, const Key& b) { return a[0] < b[0]; });
  const float axis = keys.size() > 1 && keys[1] >= 1 && keys[1] <= 3 ? keys[1] : 1.0f;
  keys = {float(2 + 3 * list.size()), axis, 0};
  for (const Key& k : list) keys.insert(keys.end(), k.begin(), k.end());
}

}  // namespace

std::vector<float> default_keys() { return {8, 1, 0, 0, 0, 1, 1, 0, 1}; }

void ensure_keys(std::vector<float>& keys) {
  // The negated test also sends a NaN in word 0 to the default list.
  if (keys.size() < 3 || !(keys[0] >= 2)) {
    keys = default_keys();
    return;
  }
  store_keys(keys, keys_of(keys));
}

int add_key(std::vector<float>& keys, double t, double angle, double scale) {
  ensure_keys(keys);
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  std::vector<Key> list = keys_of(keys);
  for (size_t i = 0; i < list.size(); ++i) {
    if (std::fabs(list[i][0] - t) <= kSameKey) {
      // An end key stays at its end; another key moves to the new parameter.
      if (list[i][0] != 0 && list[i][0] != 1) list[i][0] = float(t);
      list[i][1] = float(angle);
      list[i][2] = float(scale);
      const float at = list[i][0];
      store_keys(keys, list);
      for (int j = 0; j < key_count(keys); ++j)
        if (keys[size_t(3 + 3 * j)] == at) return j;
      return int(i);
    }
  }
  list.push_back({float(t), float(angle), float(scale)});
  store_keys(keys, list);
  // Sorting may have moved the new key, so its index is looked up by parameter.
  for (int j = 0; j < key_count(keys); ++j)
    if (keys[size_t(3 + 3 * j)] == float(t)) return j;
  return 0;
}

bool delete_key(std::vector<float>& keys, int i) {
  std::vector<Key> list = keys_of(keys);
  if (i < 0 || i >= int(list.size())) return false;
  list.erase(list.begin() + i);
  store_keys(keys, list);
  return true;
}

bool set_key_value(std::vector<float>& keys, int i, int column, double value) {
  std::vector<Key> list = keys_of(keys);
  if (i < 0 || i >= int(list.size()) || column < 1 || column > 3 || !std::isfinite(value)) return false;
  if (column == 1) value = std::clamp(value, 0.0, 1.0);
  list[size_t(i)][size_t(column - 1)] = float(value);
  // A changed parameter can move the key to another index.
  store_keys(keys, list);
  return true;
}

}  // namespace motion
