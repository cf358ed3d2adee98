// The screen effects of a still view and the display values the Display
// Options menu changes: the shadow and the mirror image of the model on a
// plane, the display-quality image accumulated from jittered frames (and the
// accumulation helper the movie player's motion blur uses), the slider
// conversions of the light panel, and the named changes of colours, lights,
// sliders, perspective and the effects code.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "model/vec3.h"
#include "render/view_state.h"

namespace render {

// Flags summed into the effects code while the Save Screen menu is open.
inline constexpr int kEffectShadow = 1;
inline constexpr int kEffectFinish = 10;
inline constexpr int kEffectMirror = 1000;

// Initial strengths: the shadow's darkness and the mirror image's opacity, 0..1.
inline constexpr float kShadowStrength = 0.4f;
inline constexpr float kMirrorStrength = 0.8f;

// Perspective strengths: switched on at 1000, adjusted within 960..1013.
inline constexpr int kPerspectiveOn = 1000;
inline constexpr int kPerspectiveMin = 960;
inline constexpr int kPerspectiveMax = 1013;

// Passes of the display-quality image (eight around a circle, then the centre).
inline constexpr int kQualityPasses = 9;

// The plane of a shadow or a mirror (model units). point.x == kUnset: no plane yet.
struct EffectPlane {
  model::Vec3 point{kUnset, 0, 0};
  model::Vec3 normal{0, 0, 1};  // unit
  float offset = 0.0f;          // the plane is moved this far along its normal
  float strength = kShadowStrength;
  bool defined() const { return point.x != kUnset; }
};

// Slider value 0..255 of a light coordinate x: integer part of (x / size x 10) + 127,
// clamped to 0..255 before it becomes an integer (huge or non-finite ratios included).
int light_to_slider(float x, float model_size);

// The light position of three slider values (slider_to_light per axis).
std::array<float, 3> sliders_to_light(const std::array<int, 3>& sliders, float model_size);

// Slider values of a light position (light_to_slider per axis).
std::array<int, 3> light_to_sliders(const std::array<float, 3>& light, float model_size);

// Knob top y of a slider value in the panel: 213 - integer part of (value x 0.5529412).
int slider_knob_y(int value);

// The light position turned into model axes: R times the light (R row by row).
model::Vec3 light_in_model(const ViewState& v);

// A plane normal tilted off the viewing plane: when |n . w| < 1e-6 (w the
// viewing direction, third column of R), n + 0.05 w normalised; else n.
model::Vec3 tilt_off_view_plane(model::Vec3 n, const std::array<float, 12>& rotation);

// Where the line from the light through p meets the plane (point pp, unit normal
// n); false when the line is parallel to the plane or the meeting point lies
// behind the light (p beyond the light, seen from the plane).
bool shadow_point(model::Vec3 light, model::Vec3 p, model::Vec3 pp, model::Vec3 n, model::Vec3& out);

// p reflected through the plane (pp, unit normal n): 2 x foot - p.
model::Vec3 reflect_point(model::Vec3 p, model::Vec3 pp, model::Vec3 n);

// Corner positions and normals (9 floats each per triangle) of a model drawn
// by an effect pass; the model array itself is never changed.
struct EffectMesh {
  std::vector<float> positions;
  std::vector<float> normals;
  int triangles() const { return int(positions.size() / 9); }
};

// The model flattened onto the plane (moved by its offset) from the light;
// every normal is minus the plane normal. A triangle with a corner that cannot
// be projected (see shadow_point) is left out instead of drawn as a sliver.
EffectMesh shadow_mesh(const model::ModelState& m, model::Vec3 light, const EffectPlane& plane);

// The model reflected through the plane (moved by its offset); normals as stored.
EffectMesh mirror_mesh(const model::ModelState& m, const EffectPlane& plane);

// Pan offsets (model units, before R) of the quality passes: radius r at 45-degree
// steps for the first eight, the centre for the last.
std::array<std::array<float, 2>, kQualityPasses> quality_offsets(float radius);

// The frame the effects draw on: the surface-finish pass while surface finish is
// on, the textured frame while textures are in use, else the untextured scene
// (its lists rebuilt only when they do not exist yet).
void draw_effects_frame(ViewState& v);

// Composites the shadow over the current frame (drawn first when redraw_first),
// shows it, and leaves the draw mode as it was.
void draw_shadow(ViewState& v, const EffectPlane& plane, bool redraw_first);

// The same for the mirror image, drawn in white at the plane's strength.
void draw_mirror(ViewState& v, const EffectPlane& plane, bool redraw_first);

// Accumulates n frames: before each pass `draw(i)` draws frame i (draw mode 1)
// and returns false to stop early; frame 0 is loaded with weight(0), the others
// added with weight(i). Returns the result into the frame and shows it. The
// number of passes drawn. (Motion blur frames are built with it.)
int accumulate_frames(ViewState& v, int n, const std::function<float(int)>& weight,
                      const std::function<bool(int)>& draw);

// The display-quality image: nine passes jittered by half a pixel around the pan
// offset, averaged; then the shadow and the mirror when their flags are on.
// progress(i) runs after each pass (the "processing i" prompt).
void display_quality_image(ViewState& v, const EffectPlane& shadow, const EffectPlane& mirror,
                           const std::function<void(int)>& progress);

// --- The same on the program's view, and the changes the display menus make ---
void draw_effects_frame();
void draw_shadow(const EffectPlane& plane, bool redraw_first);
void draw_mirror(const EffectPlane& plane, bool redraw_first);
void display_quality_image(const EffectPlane& shadow, const EffectPlane& mirror,
                           const std::function<void(int)>& progress);
int accumulate_frames(int n, const std::function<float(int)>& weight, const std::function<bool(int)>& draw);
// The model colour (0..1) and the slider triple that shadows it (x 255, truncated).
void set_model_colour(const std::array<float, 3>& colour);
void set_background_colour(const std::array<float, 3>& colour);
void set_sliders(const std::array<int, 3>& sliders);
void set_saved_sliders(const std::array<int, 3>& sliders);
// 0 no panel, 1 model colour, 2 light direction.
void set_slider_mode(int mode);
// Gives the spot light's position and arms it for the next scene set-up.
void set_spot_light(const std::array<float, 3>& position);
// Stores the spot light's position without switching the light on (as a model open does).
void set_spot_position(const std::array<float, 3>& position);
void set_ambient_light(int on);
// The perspective strength (0 off); switching off puts the undistorted model back.
void set_perspective(int strength);
void set_effects_code(int code);
// Puts the undistorted model back and frees its copy.
void release_perspective_copy();

}  // namespace render
