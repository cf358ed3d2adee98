// Triangle centres and the model box derived from the global model.
#pragma once

#include "model/model_state.h"

namespace model {

// Side of the box given to a model without extent (no triangles, or all in one point).
inline constexpr float kDegenerateSize = 5.0f;

// Fills state.centres (centroid and squared radius per triangle), state.box and state.size
// from state.model. Deleted triangles get centres but do not widen the box.
void compute_centres_and_box(ModelState& state);

}  // namespace model
