/*
 * Draws shadow, mirror and averaged quality images over the model's frame, and converts between
 * light positions and sliders. A shadow or mirror call builds a mesh in model coordinates from the
 * model's triangles, then effect_pass optionally redraws the frame, mixes the mesh into the pixels
 * and swaps the window. The quality image averages slightly shifted frames through the
 * accumulation buffer first and adds the effects afterwards. The functions work on a ViewState,
 * and the overloads without one use own_state(). Draw mode and pan are changed temporarily and put
 * back before returning.
 */
#include "render/effects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/gl/accum.h"
#include "platform/gl/model_window.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/scene_setup.h"

namespace render {

namespace {

using model::Vec3;

// Slider range and the value of a light coordinate 0.
constexpr int kSliderMax = 255;
constexpr int kSliderMiddle = 127;
// Knob travel: 213 at value 0, 72 at 255 (0.5529412 pixels per step).
constexpr int kKnobBottom = 213;
constexpr float kKnobStep = 0.5529412f;
// Below this |n . w| a plane is seen edge-on and is tilted by 0.05 w.
constexpr float kEdgeOn = 1e-6f;
constexpr float kTilt = 0.05f;
// The shadow's colour (its alpha is the strength) and the mirror's.
constexpr float kShadowGrey = 0.1f;
// The jitter radius of the quality image, in pixel units.
constexpr float kJitterPixels = 0.5f;
// Pixel unit from the model scale s and drawing-area width W when the
// interaction layer has none yet: about 2008 / (s W).
constexpr double kPixelUnitNumerator = 0.01229 / (0.0036231885 * 0.0016891892);

// A positive unit from the interaction layer wins. Without one it is estimated from scale and
// width, and 0 comes back when either is not positive, which reduces the quality image's jitter to
// nothing.
float pixel_unit_of(const ViewState& v) {
  const float u = core::state().ui.pixel_unit;
  if (u > 0) return u;
  const double s = v.model_scale, w = v.window_width;
  return s > 0 && w > 0 ? float(kPixelUnitNumerator / (s * w)) : 0.0f;
}

// The offset moves the plane along its normal, so it is a true distance when the normal has length
// 1.
Vec3 shifted_point(const EffectPlane& p) { return p.point + p.normal * p.offset; }

// The colour buffer as RGBA bytes, rows bottom-up.
void read_rgba(std::vector<uint8_t>& out, int w, int h) {
  out.resize(size_t(w) * size_t(h) * 4);
  // The pack settings are forced to tightly packed rows because the buffer holds exactly w * h * 4
  // bytes; a leftover row length or skip would make glReadPixels write past it. The pop gives the
  // caller's settings back.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glPopClientAttrib();
}

// Writes RGBA bytes over the whole colour buffer as a plain pixel copy.
void write_rgba(const std::vector<uint8_t>& px, int w, int h) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT | GL_VIEWPORT_BIT |
               GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Pixels from glDrawPixels pass through the fragment stages like any others, so texture, fog,
  // blending or a test left on would alter or drop them. With the depth test off the depth buffer
  // is not written either.
  for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_FOG, GL_DITHER, GL_LIGHTING}) glDisable(cap);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelZoom(1, 1);
  glViewport(0, 0, w, h);
  // glPushAttrib saves the matrix mode but not the matrices, so both are kept on their own stacks.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // With identity matrices (-1, -1) is the lower left corner of the viewport, where the bottom-up
  // rows have to start.
  glRasterPos2f(-1, -1);
  glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopClientAttrib();
  glPopAttrib();
}

// Draws an effect mesh lit, untextured, in one flat colour with the scene's
// depth test, and lays it over the frame at the given opacity. The mesh is
// drawn opaque first and then mixed with the frame pixel by pixel, so where
// flattened or mirrored triangles overlap the frame is darkened (or lightened)
// once, not once per layer, and the mirror image hides its own back faces.
void draw_mesh(ViewState& v, const EffectMesh& mesh, float grey, float alpha) {
  if (mesh.triangles() == 0) return;
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  const int w = platform::gl_width() > 0 ? platform::gl_width() : vp[2];
  const int h = platform::gl_height() > 0 ? platform::gl_height() : vp[3];
  std::vector<uint8_t> frame, drawn;
  // The frame must be read before the mesh is drawn, since it is the other half of the mix below.
  read_rgba(frame, w, h);
  load_model_view_matrix(v);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // Colour material makes the lit surface take its material from glColor; without it lighting
  // would ignore the grey.
  glEnable(GL_COLOR_MATERIAL);
  glColor4f(grey, grey, grey, 1.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  glDrawArrays(GL_TRIANGLES, 0, mesh.triangles() * 3);
  glPopClientAttrib();
  glPopAttrib();
  read_rgba(drawn, w, h);
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  for (size_t i = 0; i < frame.size(); ++i) {
    // Equal bytes need no mixing, so areas the mesh did not touch pass through unchanged.
    // Elsewhere a frame byte of 200 under a drawn byte of 26 at opacity 0.5 becomes 113.
    if (drawn[i] == frame[i]) continue;
    drawn[i] = uint8_t(std::lround((1.0f - a) * float(frame[i]) + a * float(drawn[i])));
  }
  write_rgba(drawn, w, h);
}

// An effect pass: the frame first when asked, the mesh over it, shown.
void effect_pass(ViewState& v, const EffectMesh& mesh, float grey, float alpha, bool redraw_first) {
  if (!v.model) return;
  const int kept_mode = v.draw_mode;
  if (redraw_first) {
    // The redraw runs in normal mode whatever the view is set to; the caller's mode returns at the
    // end.
    v.draw_mode = kDrawModeNormal;
    draw_effects_frame(v);
  }
  draw_mesh(v, mesh, grey, alpha);
  platform::swap_model_window();
  v.draw_mode = kept_mode;
}

}  // namespace

// One model size equals ten slider steps around 127: a coordinate of half the model size gives
// 132. The limits are applied before the cast because converting an out-of-range double to int is
// undefined. The fraction is cut off, so going to a slider and back loses precision.
int light_to_slider(float x, float model_size) {
  const double ratio = double(x) / double(model_size) * 10.0 + kSliderMiddle;
  if (!(ratio > 0)) return 0;  // NaN and everything at or below 0
  if (ratio >= kSliderMax) return kSliderMax;
  return int(ratio);
}

std::array<float, 3> sliders_to_light(const std::array<int, 3>& s, float model_size) {
  return {slider_to_light(s[0], model_size), slider_to_light(s[1], model_size), slider_to_light(s[2], model_size)};
}

std::array<int, 3> light_to_sliders(const std::array<float, 3>& l, float model_size) {
  return {light_to_slider(l[0], model_size), light_to_slider(l[1], model_size), light_to_slider(l[2], model_size)};
}

// The y coordinate shrinks as the value grows: 127 moves the knob up by 70 pixels, to 143.
int slider_knob_y(int value) { return kKnobBottom - int(float(value) * kKnobStep); }

// Multiplies the row-ordered rotation by the light, which turns view axes into model axes. A light
// of (0, 0, 1) gives (r[2], r[5], r[8]), the viewing direction that tilt_off_view_plane uses.
Vec3 light_in_model(const ViewState& v) {
  const auto& r = v.rotation;
  const auto& l = v.light;
  return {r[0] * l[0] + r[1] * l[1] + r[2] * l[2], r[3] * l[0] + r[4] * l[1] + r[5] * l[2],
          r[6] * l[0] + r[7] * l[1] + r[8] * l[2]};
}

// For a unit normal at right angles to w the result has a dot product of about 0.05 with w, enough
// to give the plane some visible area. Other normals come back untouched.
Vec3 tilt_off_view_plane(Vec3 n, const std::array<float, 12>& r) {
  const Vec3 w{r[2], r[5], r[8]};
  if (std::fabs(model::dot(n, w)) >= kEdgeOn) return n;
  return model::normalise(n + w * kTilt);
}

// Follows the line from the light through corner p to the plane through pp with normal n. With the
// light at (0, 0, 10), a corner at (1, 0, 4) and the plane z = 0, s is -10, c is -6 and t is 1.67,
// so the shadow falls at (1.67, 0, 0). On false, out is not written.
bool shadow_point(Vec3 light, Vec3 p, Vec3 pp, Vec3 n, Vec3& out) {
  // The line-plane intersection in its failing mode: a line parallel to the
  // plane has no meeting point.
  const Vec3 d = p - light;
  const float dd = model::dot(d, d);
  if (dd < 1e-8f) return false;  // the corner is the light itself
  const float s = model::dot(pp - light, n);
  if (std::fabs(s) < 1e-8f) {
    out = light;  // the light lies in the plane: every corner falls on it
    return true;
  }
  const float c = model::dot(n, d);
  // Dividing by the squared length makes the test depend on the angle and not on the distance. The
  // negated comparison also rejects NaN.
  if (!(c * c / dd >= 1e-8f)) return false;
  const float t = s / c;
  // t < 0: the plane lies behind the light as seen from the corner.
  if (!(t > 0) || !std::isfinite(t)) return false;
  out = light + d * t;
  return true;
}

// Drops p onto the plane and goes the same distance beyond, which needs a unit normal. For the
// plane z = 1 the point (1, 2, 5) has its foot at (1, 2, 1) and lands at (1, 2, -3).
Vec3 reflect_point(Vec3 p, Vec3 pp, Vec3 n) {
  const Vec3 foot = p - n * model::dot(p - pp, n);
  return foot * 2.0f - p;
}

EffectMesh shadow_mesh(const model::ModelState& m, Vec3 light, const EffectPlane& plane) {
  EffectMesh out;
  const size_t nt = model::record_count(m.model);
  const float stated = m.model.size() > size_t(model::kNtIndex) ? m.model[model::kNtIndex] : 0.0f;
  // The header's count is capped by the records really present, so a count that is too large
  // cannot read past the array. A zero, negative or NaN count gives an empty mesh.
  const size_t n = stated > 0 ? std::min(nt, size_t(stated)) : 0;
  out.positions.reserve(n * 9);
  const Vec3 pp = shifted_point(plane), normal = plane.normal, down = plane.normal * -1.0f;
  for (size_t t = 0; t < n; ++t) {
    const float* rec = m.model.data() + model::kHeaderFloats + t * model::kTriangleFloats;
    Vec3 corner[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) ok = shadow_point(light, model::load(rec + 3 * k), pp, normal, corner[k]);
    // One corner without a shadow point drops the whole triangle; nothing has been appended yet,
    // so positions and normals stay in step.
    if (!ok) continue;
    for (const Vec3& c : corner) {
      out.positions.insert(out.positions.end(), {c.x, c.y, c.z});
      out.normals.insert(out.normals.end(), {down.x, down.y, down.z});
    }
  }
  return out;
}

// Uses the same triangle count rule as shadow_mesh, but no triangle is dropped, since a reflection
// exists for any corner.
EffectMesh mirror_mesh(const model::ModelState& m, const EffectPlane& plane) {
  EffectMesh out;
  const size_t nt = model::record_count(m.model);
  const float stated = m.model.size() > size_t(model::kNtIndex) ? m.model[model::kNtIndex] : 0.0f;
  const size_t n = stated > 0 ? std::min(nt, size_t(stated)) : 0;
  out.positions.reserve(n * 9);
  out.normals.reserve(n * 9);
  const Vec3 pp = shifted_point(plane);
  for (size_t t = 0; t < n; ++t) {
    const float* rec = m.model.data() + model::kHeaderFloats + t * model::kTriangleFloats;
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = reflect_point(model::load(rec + 3 * k), pp, plane.normal);
      out.positions.insert(out.positions.end(), {c.x, c.y, c.z});
      const float* nr = rec + model::kNormalOffset + 3 * k;
      out.normals.insert(out.normals.end(), {nr[0], nr[1], nr[2]});
    }
  }
  return out;
}

// Spreads all passes but the last evenly on a circle, starting at (radius, 0). The last entry
// keeps its zero initial value and samples the centre.
std::array<std::array<float, 2>, kQualityPasses> quality_offsets(float radius) {
  std::array<std::array<float, 2>, kQualityPasses> out{};
  const double step = 2 * std::numbers::pi / (kQualityPasses - 1);
  for (int i = 0; i < kQualityPasses - 1; ++i) {
    out[size_t(i)] = {float(std::cos(i * step) * radius), float(std::sin(i * step) * radius)};
  }
  return out;
}

void draw_effects_frame(ViewState& v) {
  // The last two digits of the code decide: 103 takes the surface finish pass, while 101 goes on
  // to the textured or plain frame.
  if (v.effects_code % 100 >= 2) {
    surface_finish_pass(v, 1);
    return;
  }
  const int textures = texture_count(v);
  // A negative result from the textured frame falls through to the plain scene redraw.
  if (textures > 0 && draw_textured_frame(v, -textures) >= 0) return;
  scene_redraw(v, v.master_list == 0 || v.frame_counter == 1 ? kRedrawColour : kRedrawPlain);
}

void draw_shadow(ViewState& v, const EffectPlane& plane, bool redraw_first) {
  if (!v.model || !plane.defined()) return;
  // The light is first brought into model coordinates because the triangles and the plane are
  // given there.
  effect_pass(v, shadow_mesh(*v.model, light_in_model(v), plane), kShadowGrey, plane.strength, redraw_first);
}

void draw_mirror(ViewState& v, const EffectPlane& plane, bool redraw_first) {
  if (!v.model || !plane.defined()) return;
  effect_pass(v, mirror_mesh(*v.model, plane), 1.0f, plane.strength, redraw_first);
}

// Returns how many frames were accumulated; draw can end the run early by returning false. The
// weights should add up to 1, as the sum is returned unscaled: four frames at 0.25 stopped after
// two show half the brightness.
int accumulate_frames(ViewState& v, int n, const std::function<float(int)>& weight,
                      const std::function<bool(int)>& draw) {
  const int kept_mode = v.draw_mode;
  v.draw_mode = 1;
  int drawn = 0;
  for (int i = 0; i < n; ++i) {
    if (!draw(i)) break;
    // The first frame is loaded, not added, so an earlier image left in the accumulation buffer
    // cannot leak in.
    platform::accum(i == 0 ? platform::kLoad : platform::kAccum, weight(i));
    ++drawn;
  }
  // Without a drawn frame the buffer holds nothing of this run, so the window is neither
  // overwritten nor swapped.
  if (drawn > 0) {
    platform::accum(platform::kReturn, 1.0f);
    platform::swap_model_window();
  }
  v.draw_mode = kept_mode;
  return drawn;
}

void display_quality_image(ViewState& v, const EffectPlane& shadow, const EffectPlane& mirror,
                           const std::function<void(int)>& progress) {
  if (!v.model) return;
  const std::array<float, 3> p0 = v.pan;
  const auto offsets = quality_offsets(kJitterPixels * pixel_unit_of(v));
  const auto& r = v.rotation;
  const auto bg = v.background_colour;
  glClearColor(bg[0], bg[1], bg[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  accumulate_frames(
      v, kQualityPasses, [](int) { return 1.0f / kQualityPasses; },
      [&](int i) {
        const auto& o = offsets[size_t(i)];
        // The shift is along the first two columns of the rotation, the screen's axes in model
        // coordinates. It starts from p0 in each pass, so the offsets do not add up.
        for (size_t row = 0; row < 3; ++row) v.pan[row] = p0[row] + r[3 * row] * o[0] + r[3 * row + 1] * o[1];
        draw_effects_frame(v);
        if (progress) progress(i);
        return true;
      });
  // The pan goes back before the effects, so that shadow and mirror line up with the unshifted
  // model.
  v.pan = p0;
  // The effects are laid over the averaged image; asking for a redraw here would replace it with a
  // single frame.
  if (v.effects_code % 10 == kEffectShadow) draw_shadow(v, shadow, false);
  if (v.effects_code / kEffectMirror % 10 == 1) draw_mirror(v, mirror, false);
}

void draw_effects_frame() { draw_effects_frame(own_state()); }
void draw_shadow(const EffectPlane& plane, bool redraw_first) { draw_shadow(own_state(), plane, redraw_first); }
void draw_mirror(const EffectPlane& plane, bool redraw_first) { draw_mirror(own_state(), plane, redraw_first); }
void display_quality_image(const EffectPlane& shadow, const EffectPlane& mirror,
                           const std::function<void(int)>& progress) {
  display_quality_image(own_state(), shadow, mirror, progress);
}

int accumulate_frames(int n, const std::function<float(int)>& weight, const std::function<bool(int)>& draw) {
  return accumulate_frames(own_state(), n, weight, draw);
}

void set_model_colour(const std::array<float, 3>& colour) {
  ViewState& v = own_state();
  v.model_colour = colour;
  // The sliders follow the colour, cut to whole steps: 0.5 gives 127. They are limited to 0..255,
  // while the colour itself is stored as given.
  for (size_t k = 0; k < 3; ++k) v.slider[k] = std::clamp(int(colour[k] * 255.0f), 0, kSliderMax);
}

void set_background_colour(const std::array<float, 3>& colour) { own_state().background_colour = colour; }
// Leaves the model colour alone, unlike set_model_colour, which writes both.
void set_sliders(const std::array<int, 3>& sliders) { own_state().slider = sliders; }
void set_saved_sliders(const std::array<int, 3>& sliders) { own_state().slider_saved = sliders; }
void set_slider_mode(int mode) { own_state().slider_mode = mode; }
void set_spot_light(const std::array<float, 3>& position) { set_spot_light(own_state(), position); }
void set_spot_position(const std::array<float, 3>& position) { own_state().spot = position; }
void set_ambient_light(int on) { own_state().ambient_light = on ? 1 : 0; }

void set_perspective(int strength) {
  ViewState& v = own_state();
  // Restoring happens when perspective goes from on to off, and before the old strength is
  // overwritten. A change between two positive strengths does not restore. Negative strengths are
  // stored as 0.
  if (strength <= 0 && v.perspective > 0) restore_perspective(v, true);
  v.perspective = std::max(strength, 0);
}

void set_effects_code(int code) { own_state().effects_code = code; }
void release_perspective_copy() { restore_perspective(own_state(), true); }

}  // namespace render
