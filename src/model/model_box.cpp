/*
 * Derives a centroid, a squared radius and the overall box from the global model in one pass. The
 * box spans centroids, not corners, so corners may lie outside it.
 */
#include "model/model_box.h"

#include <algorithm>

#include "model/vec3.h"

namespace model {

void compute_centres_and_box(ModelState& state) {
  const size_t nt = record_count(state.model);
  state.centres.assign(nt * 4, 0.0f);
  bool first = true;
  std::array<float, 7> box{};
  for (size_t t = 0; t < nt; ++t) {
    const float* rec = &state.model[kHeaderFloats + kTriangleFloats * t];
    const Vec3 p0 = load(rec), p1 = load(rec + 3), p2 = load(rec + 6);
    const Vec3 c = (p0 + p1 + p2) * (1.0f / 3.0f);
    float r2 = 0.0f;
    for (const Vec3& p : {p0, p1, p2}) r2 = std::max(r2, dot(p - c, p - c));
    float* out = &state.centres[4 * t];
    store(out, c);
    out[3] = r2;
    // Tested only after the centre is written, so centres keeps one entry per record and stays
    // indexable by triangle number.
    if (rec[0] == kUnset) continue;
    const float v[3] = {c.x, c.y, c.z};
    for (int axis = 0; axis < 3; ++axis) {
      float& lo = box[2 * axis];
      float& hi = box[2 * axis + 1];
      if (first) {
        lo = hi = v[axis];
      } else if (v[axis] < lo) {
        lo = v[axis];
      } else if (v[axis] > hi) {
        hi = v[axis];
      }
    }
    first = false;
  }
  float size = std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
  // first is still true when no triangle counted. Either way the box becomes -2.5 to 2.5 on each
  // axis, so size is not zero.
  if (first || size < 1e-6f) {
    for (int axis = 0; axis < 3; ++axis) {
      box[2 * axis] = -kDegenerateSize / 2;
      box[2 * axis + 1] = kDegenerateSize / 2;
    }
    size = kDegenerateSize;
  }
  box[6] = size;
  state.box = box;
  state.size = size;
}

}  // namespace model
