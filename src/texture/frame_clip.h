// Textured models in motion: Show Motion (and the movie player) turn the model's
// triangles in place for each frame and put them back afterwards. The textured
// slots follow: every slot's clip data turns with the same rotation, and the
// compiled triangle lists of the slots are built again from the turned model.
#pragma once

#include <array>

namespace texture {

// Copies every slot's clip data aside and turns it by m (row-major 3x3, about the
// model origin); marks the slot lists stale. Copies still aside from an earlier
// frame are put back first, so clip data never turns twice.
void turn_clip_data(const std::array<double, 9>& m);

// Puts the copies back byte for byte and marks the slot lists stale (the model's
// triangles are back as well); nothing when no copies are aside.
void restore_clip_data();

}  // namespace texture
