// The open model's entry points for other subsystems: every change of the global
// model array that another subsystem needs is one named function here, so the
// array is written only by models.
#pragma once

#include <span>

namespace models {

// Sets the texture coordinates of every triangle from uv (u, v of corners 0, 1, 2:
// six floats per triangle, triangles from 1); extra values are ignored, missing
// triangles keep theirs. Returns the number of triangles changed.
int set_texture_coordinates(std::span<const float> uv);

}  // namespace models
