// The OpenGL side of the model window: fixed scene state and lights, the
// orthographic projection, the model-view matrix built from the view state,
// the display lists of the untextured model with its automatic scale, and the
// perspective distortion. Every GL call needs the model window's context current.
#pragma once

#include <array>
#include <span>

#include "render/view_state.h"

namespace render {

// Triangles per display list chunk.
inline constexpr int kChunkTriangles = 100;
// Depth range of the untextured projection (eye z, view units).
inline constexpr double kNearPlane = -40000.0;
inline constexpr double kFarPlane = 20000.0;
// Half the horizontal extent of the view for ordinary windows, view units.
inline constexpr double kHalfExtent = 1000.0;
// Vertices outside this box (any coordinate) do not widen the bounding box.
inline constexpr float kBoundsLimit = 1000.0f;
// The model scale fits the largest extent into this many view units.
inline constexpr float kFitUnits = 900.0f;

// Ways to rebuild the model lists.
inline constexpr int kRebuildFirst = 1;  // scene state, projection, lists, stored scale
inline constexpr int kRebuildLight = 2;  // delete, scene state, lists
inline constexpr int kRebuildColour = 3;  // delete, lists

// Triangle count of the open model (0 without one), never more than its array holds.
int model_triangles(const ViewState& v);

// The orthographic box: left, right, bottom, top.
struct OrthoBox {
  double left, right, bottom, top;
};

// The orthographic box of a W x H window: 2000 units across, or 1000 high for
// windows more than ten times as wide as high.
OrthoBox ortho_box(int width, int height);

// Re-orthonormalises R (row by row): z from its third column, x = second column
// cross z, y = z cross x, stored back as columns. False (R untouched) when degenerate.
bool orthonormalise(std::span<float, 9> r);

// The model-view matrix (column-major) Translate(t) Scale(s) R-transpose with
// t = R-transpose (s p / d); consumes the one-shot replay and updates the saved translation.
std::array<float, 16> model_view_matrix(ViewState& v);

// The rotation-only matrix (column-major) R-transpose of the re-orthonormalised rotation.
std::array<float, 16> rotation_matrix(const ViewState& v);

// Fixed GL state, light 0, the armed spot light, clear colour; resets the bounding box.
void set_up_scene_state(ViewState& v);

// Depth range of the textured frames' projection (eye z, view units).
inline constexpr double kTexturedNearPlane = -20000.0;
inline constexpr double kTexturedFarPlane = 20000.0;

// The textured frames' GL state: texture environment GL_MODULATE, depth test
// GL_LEQUAL, light 0 at the light position (the model record's when it has one)
// turned by R, white diffuse, ambient 0.6 grey with the ambient light flag.
void set_up_textured_state(ViewState& v);

// Light 0 of the untextured frames placed as a model open leaves it: the light
// position (0, 0, 1000 when unset) times the model scale `scale` in eye space,
// that is on the viewer's side, with the colours of the scene set-up. The
// model-view matrix is left at scale x identity, so a first-frame scene set-up
// that follows (it gives the light under the matrix in force) puts it there too;
// every drawing pass loads its own matrix.
void set_up_viewer_light(ViewState& v, float scale);

// Stores W and H, sets the viewport and the projection, loads the rotation-only model-view.
void set_projection(ViewState& v, int width, int height);

// Loads the model-view matrix of the view state.
void load_model_view_matrix(ViewState& v);

// Gives the spot light's position and arms it for the next scene set-up.
void set_spot_light(ViewState& v, const std::array<float, 3>& position);

// Extent E of the bounding box (largest |max| + |min|, 1 below 0.0001) and the fit scale 900 / E.
float fit_scale(const std::array<float, 6>& bounds);

// Builds the chunk lists and the master list from the open model; computes the
// model scale when it is not set. Returns the number of chunk lists.
int compile_model_lists(ViewState& v);

// Deletes the chunk lists and the master list.
void delete_model_lists(ViewState& v);

// Forgets the list names without deleting them (their context was replaced).
void forget_model_lists(ViewState& v);

// Rebuilds the model lists in the given way (kRebuildFirst, kRebuildLight, kRebuildColour).
void rebuild_model_lists(ViewState& v, int mode);

// Eye distance factor f of a perspective strength: 0.8^(k-1000) above 1000,
// 1.25^(1000-k) below, 1 at 1000.
double perspective_factor(int strength);

// Distorts the open model's vertices for the current strength, always starting
// from the undistorted copy (taken the first time).
void apply_perspective(ViewState& v);

// Puts the undistorted model back; release also frees the copy.
void restore_perspective(ViewState& v, bool release);

}  // namespace render
