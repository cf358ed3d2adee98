#include "render/passes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "image/picture.h"
#include "model/model_state.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"

namespace render {

namespace {

// Opacity of the pictures over the material layer of the surface finish.
constexpr float kSurfaceFinishOpacity = 0.85f;
// Material shininess of the untextured model.
constexpr float kShininess = 5.0f;
// Half length of the origin cross's strokes, pixels.
constexpr int kCrossHalf = 8;
// Pixel unit from the model scale s and drawing-area width W when nobody
// supplies one: 0.01229 / (s x 0.0036231885) / (W x 0.0016891892), close to 2008 / (s W).
constexpr double kPixelUnitNumerator = 0.01229 / (0.0036231885 * 0.0016891892);

constexpr platform::Rgb kGridGreen{0, 255, 0};
constexpr platform::Rgb kGridBlack{0, 0, 0};
constexpr platform::Rgb kCrossRed{255, 0, 0};
constexpr platform::Rgb kWhite{255, 255, 255};

void show_frame_if_asked(const ViewState& v) {
  if (v.draw_mode >= 2) platform::swap_model_window();
}

bool usable(const BackgroundPicture& pic) {
  return pic.width > 0 && pic.height > 0 &&
         pic.pixels.size() >= size_t(pic.height) * image::row_stride(pic.width);
}

// Places the raster position on the window's lower-left pixel at the nearest
// depth, whatever matrices and viewport are in force: pixel copies of the
// picture always start there.
void raster_to_lower_left() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos3f(0, 0, -0.999f);
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  glBitmap(0, 0, 0, 0, -(float(vp[0]) + float(vp[2]) / 2), -(float(vp[1]) + float(vp[3]) / 2), nullptr);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void draw_pixels(const BackgroundPicture& pic) {
  raster_to_lower_left();
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glDrawPixels(pic.width, pic.height, pic.bgr ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, pic.pixels.data());
  glPopClientAttrib();
}

// The untextured material: model colour lit, a grey specular highlight.
void set_model_material(const ViewState& v) {
  const GLfloat colour[] = {v.model_colour[0], v.model_colour[1], v.model_colour[2], 1};
  const GLfloat specular[] = {v.specular, v.specular, v.specular, 1};
  const GLfloat no_emission[] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, kShininess);
  glMaterialfv(GL_FRONT, GL_EMISSION, no_emission);
}

float pixel_unit(const ViewState& v) {
  if (hooks().pixel_unit.wired()) return hooks().pixel_unit();
  const double s = v.model_scale, w = v.window_width;
  return s > 0 && w > 0 ? float(kPixelUnitNumerator / (s * w)) : 0.0f;
}

// A horizontal or vertical segment from (x1, y1) to (x2, y2), end pixel left
// out as a pen leaves it, in model window pixels; clipped to the model window.
// Written straight into the surface's rows: a copy pen on axis-aligned lines
// needs no rasteriser, and the grid has over a hundred of them per frame.
void window_segment(const platform::Rect& r, int x1, int y1, int x2, int y2, platform::Rgb c) {
  const int w = r.width(), h = r.height();
  platform::Surface& s = platform::view_surface();
  const uint32_t pixel = 0xff000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  if (y1 == y2) {
    if (y1 < 0 || y1 >= h) return;
    uint32_t* row = s.scanline(r.top + y1);
    if (!row) return;
    const int from = std::max({x1, 0, -r.left}), to = std::min({x2, w, s.width() - r.left});
    for (int x = from; x < to; ++x) row[r.left + x] = pixel;
  } else {
    if (x1 < 0 || x1 >= w || r.left + x1 < 0 || r.left + x1 >= s.width()) return;
    const int from = std::max(y1, 0), to = std::min(y2, h);
    for (int y = from; y < to; ++y) {
      if (uint32_t* row = s.scanline(r.top + y)) row[r.left + x1] = pixel;
    }
  }
}

void clear_model_window_white() {
  const platform::Rect r = platform::model_window_rect();
  platform::view_surface().fill_rect(r.left, r.top, r.width(), r.height(), kWhite);
  platform::update_view();
}

// State 0 (or a publish display): the model, else the background, else white.
void draw_idle_scene(ViewState& v) {
  if (v.model) {
    const int n = texture_count(v);
    if (n > 0) draw_textured_frame(v, -n);
    else scene_redraw(v, kRedrawColour);
  } else if (v.background) {
    draw_background_only(v);
  } else {
    clear_model_window_white();
  }
}

// State 1 or more: what the running operation asked for with the repaint kind.
void repaint_operation(ViewState& v) {
  int kind = v.repaint_kind;
  if (kind == kRepaintFromMode) {
    const bool navigating = core::state().ui.navigation_state != 0;
    if (v.shaded_mode) kind = navigating ? kRepaintScene : kRepaintFrame;
    else kind = navigating ? kRepaintOutlinesNoMenu : kRepaintOutlines;
  }
  switch (kind) {
    case kRepaintOutlines:
      hooks().draw_outlines();
      hooks().redraw_menu();
      break;
    case kRepaintScene:
      scene_redraw(v, kRedrawColour);
      break;
    case kRepaintFrame:
      if (v.background_only_operation) draw_background_only(v);
      else if (texture_count(v) > 0) draw_textured_frame(v, -texture_count(v));
      else scene_redraw(v, kRedrawColour);
      hooks().redraw_menu();
      break;
    case kRepaintOutlinesNoMenu:
      hooks().draw_outlines();
      break;
    default:
      break;
  }
  v.repaint_kind = kRepaintFromMode;
}

// Light 0 (and the spot light) of a textured redraw after a light change: the
// light position or the sliders' light, turned by R.
void set_textured_lights(const ViewState& v) {
  std::array<float, 3> l = v.light;
  if (v.slider[0] >= 0 && v.model) {
    for (size_t k = 0; k < 3; ++k) l[k] = slider_to_light(v.slider[k], v.model->size);
  }
  const auto& r = v.rotation;
  const GLfloat position[] = {r[0] * l[0] + r[1] * l[1] + r[2] * l[2], r[3] * l[0] + r[4] * l[1] + r[5] * l[2],
                              r[6] * l[0] + r[7] * l[1] + r[8] * l[2], 1};
  const float a = v.ambient_light == 1 ? 0.6f : 0.01f;
  const GLfloat ambient[] = {a, a, a, 1}, diffuse[] = {1, 1, 1, 1}, none[] = {0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(rotation_matrix(v).data());
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLoadIdentity();
  if (v.spot[0] != kUnset) {
    const GLfloat spot[] = {v.spot[0], v.spot[1], v.spot[2], 1};
    glLightfv(GL_LIGHT1, GL_POSITION, spot);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHT1);
  }
  glPopMatrix();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

}  // namespace

int texture_count(const ViewState&) { return hooks().texture_count(); }

bool depth_polygons_exist(const ViewState&) { return hooks().depth_polygons_exist(); }

float slider_to_light(int value, float model_size) {
  int k = value - 127;
  if (k >= -2 && k <= 2) k = 0;
  return std::trunc(float(k) * 0.1f * model_size);
}

void scene_redraw(ViewState& v, int kind) {
  if (!v.model) return;
  if (model_triangles(v) == 0 && v.background) {
    draw_background_only(v);
    if (v.grid_on) draw_grid(v, kGridSpacing);
    return;
  }
  const int textures = texture_count(v);
  if (kind == kRedrawColour && textures > 0) {
    draw_textured_frame(v, -textures);
    return;
  }
  if (kind == kRedrawLight && textures > 0) {
    textured_redraw(v, kRedrawLight);
    return;
  }
  if (v.perspective > 0) apply_perspective(v);

  const bool first = v.frame_counter == 1;
  if (kind == kRedrawColour) {
    // While the light or background sliders borrow the triple, the colour is in its copy.
    const std::array<int, 3>& c = v.slider_mode >= 2 ? v.slider_saved : v.slider;
    for (size_t k = 0; k < 3; ++k) v.model_colour[k] = float(c[k]) * (1.0f / 255);
    rebuild_model_lists(v, first ? kRebuildFirst : kRebuildColour);
  }
  const std::array<float, 3> kept_light = v.light;
  if (kind == kRedrawLight) {
    std::array<float, 3> l = v.light;
    // Only the light panel puts light values into the triple; at other times it
    // holds the model colour, which is no light position.
    if (v.slider_mode == 2 && v.slider[0] >= 0) {
      for (size_t k = 0; k < 3; ++k) l[k] = slider_to_light(v.slider[k], v.model->size);
    }
    const auto& r = v.rotation;
    v.light = {r[0] * l[0] + r[1] * l[1] + r[2] * l[2], r[3] * l[0] + r[4] * l[1] + r[5] * l[2],
               r[6] * l[0] + r[7] * l[1] + r[8] * l[2]};
    rebuild_model_lists(v, first ? kRebuildFirst : kRebuildLight);
    v.light = kept_light;
  }
  load_model_view_matrix(v);
  draw_untextured_frame(v);
  ++v.frame_counter;
  if (v.grid_on) draw_grid(v, kGridSpacing);
}

void redraw_in_display_mode(ViewState& v, int kind) {
  if (v.model && v.picture_shown >= 1 && !v.shaded_mode) {
    hooks().draw_outlines();
    return;
  }
  scene_redraw(v, kind);
}

void redraw_twice_for_light(ViewState& v) {
  const int kept = v.slider[0];
  v.slider[0] = -1;
  scene_redraw(v, kRedrawLight);
  scene_redraw(v, kRedrawLight);
  v.slider[0] = kept;
}

void textured_redraw(ViewState& v, int kind) {
  const int n = texture_count(v);
  if (n == 0) {
    scene_redraw(v, kind);
    return;
  }
  if (kind == kRedrawColour) {
    if (v.slider[0] >= 0) {
      for (size_t k = 0; k < 3; ++k) v.model_colour[k] = float(v.slider[k]) * (1.0f / 255);
    }
    hooks().default_texture_colour();
    const auto& bg = v.background_colour;
    glClearColor(bg[0], bg[1], bg[2], 1);
  } else if (kind == kRedrawLight) {
    set_textured_lights(v);
  }
  draw_textured_frame(v, -n);
}

void draw_untextured_frame(ViewState& v) {
  const auto& bg = v.background_colour;
  glClearColor(bg[0], bg[1], bg[2], 1);
  if (v.draw_mode % 2 != 0) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  set_model_material(v);
  if (v.background && (v.draw_mode == 1 || v.background_visible == 1) && v.effects_code % 10 == 0) {
    draw_background_picture(v);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (depth_polygons_exist(v)) hooks().draw_depth_polygons();
  if (v.master_list != 0) glCallList(v.master_list);
  glPopMatrix();
  show_frame_if_asked(v);
}

int draw_textured_frame(ViewState& v, int n) {
  const int count = n < 0 ? -n : n;
  if (count == 0 || !v.model || model_triangles(v) == 0) return -1;
  // The scale is fitted by the untextured lists; a model drawn textured first gets it from them too.
  if (v.model_scale <= 0) rebuild_model_lists(v, kRebuildFirst);
  if (v.perspective > 0) apply_perspective(v);
  bool clear = v.draw_mode % 2 != 0;
  if (v.draw_mode == 0 && v.effects_code % 100 >= 2) {
    v.draw_mode = 1;
    clear = false;
  }
  const GLfloat white[] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  const auto& bg = v.background_colour;
  glClearColor(bg[0], bg[1], bg[2], 1);
  if (clear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const OrthoBox b = ortho_box(v.window_width, v.window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(b.left, b.right, b.bottom, b.top, kTexturedNearPlane, kTexturedFarPlane);
  // The model-view matrix of the re-orthonormalised rotation; the view keeps its own.
  const std::array<float, 12> kept = v.rotation;
  orthonormalise(std::span<float, 9>(v.rotation.data(), 9));
  load_model_view_matrix(v);
  v.rotation = kept;

  if (v.background && v.draw_mode % 2 != 0) {
    draw_background_picture(v);
    if (v.background_rotation == kUnset) glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (depth_polygons_exist(v)) hooks().draw_depth_polygons();
  glEnable(GL_TEXTURE_2D);
  hooks().draw_texture_slots(count);
  if (v.draw_mode >= 2) platform::swap_model_window();
  glDisable(GL_TEXTURE_2D);
  if (v.grid_on) draw_grid(v, kGridSpacing);
  return 0;
}

namespace {

// The projection and model-view matrix of a textured frame (the rotation
// re-orthonormalised; the view keeps its own). Both surface-finish layers use
// them, so the textured layer lands on the material layer's depths exactly.
void load_textured_matrices(ViewState& v) {
  const OrthoBox b = ortho_box(v.window_width, v.window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(b.left, b.right, b.bottom, b.top, kTexturedNearPlane, kTexturedFarPlane);
  const std::array<float, 12> kept = v.rotation;
  orthonormalise(std::span<float, 9>(v.rotation.data(), 9));
  load_model_view_matrix(v);
  v.rotation = kept;
}

// The surface finish's lower layer: the plain picture, depth polygons, then every
// slot in its material colours, untextured; shown when swap is set.
void material_pass(ViewState& v, int n, bool swap) {
  if (model_triangles(v) == 0) return;
  if (v.background && usable(*v.background) && (v.draw_mode == 1 || v.background_visible == 1) &&
      v.effects_code % 10 == 0) {
    draw_pixels(*v.background);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (depth_polygons_exist(v)) hooks().draw_depth_polygons();
  glDisable(GL_TEXTURE_2D);
  hooks().draw_material_slots(n);
  if (swap) platform::swap_model_window();
}

}  // namespace

// Two layers: the imported materials lit and untextured, then the textured frame
// blended over them at 85 %. Models whose extra slots are all colour textures
// have no pictures to blend: the material layer alone is drawn.
void surface_finish_pass(ViewState& v, int clear) {
  const int n = texture_count(v);
  if (n <= 0 || !v.model || !hooks().materials_loaded()) return;
  if (v.model_scale <= 0) rebuild_model_lists(v, kRebuildFirst);
  const auto& bg = v.background_colour;
  glClearColor(bg[0], bg[1], bg[2], 1);
  if (clear == 1) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (v.perspective > 0) apply_perspective(v);
  load_textured_matrices(v);
  if (hooks().colour_textures_only(n)) {
    material_pass(v, n, clear == 1);
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  material_pass(v, n, false);
  glEnable(GL_COLOR_MATERIAL);
  glColor4f(1, 1, 1, kSurfaceFinishOpacity);
  // The slots set their own colour while drawing, so the 85 % is given to the
  // blend as its constant: the same mix, 0.85 picture over 0.15 material.
  glBlendColor(0, 0, 0, kSurfaceFinishOpacity);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  glEnable(GL_BLEND);
  // The pictures lie exactly on the material layer: equal depths must pass.
  glDepthFunc(GL_LEQUAL);
  const int kept_mode = v.draw_mode;
  v.draw_mode = clear == 1 ? 2 : 0;
  draw_textured_frame(v, -n);
  v.draw_mode = kept_mode;
  glDisable(GL_BLEND);
  glPopAttrib();
}

bool draw_background_picture(const ViewState& v) {
  if (!v.background || !usable(*v.background)) return false;
  if (v.background_rotation != kUnset) draw_pixels(rotate_picture(*v.background, v.background_rotation));
  else draw_pixels(*v.background);
  return true;
}

BackgroundPicture rotate_picture(const BackgroundPicture& pic, float angle) {
  BackgroundPicture out;
  out.width = pic.width;
  out.height = pic.height;
  out.bgr = pic.bgr;
  out.pixels.assign(pic.pixels.size(), 0);
  if (!usable(pic)) return out;
  const int w = pic.width, h = pic.height;
  const size_t stride = image::row_stride(w);
  // Shrink so the turned picture still covers the window: k = 0.99 min(W, H) / diagonal.
  const double k = 0.99 * std::min(w, h) / std::sqrt(double(w) * w + double(h) * h);
  const double cx = w / 2.0, cy = h / 2.0, c = std::cos(angle), s = std::sin(angle);
  uint8_t last[3] = {0, 0, 0};
  for (int i = 0; i < h; ++i) {
    uint8_t* row = out.pixels.data() + size_t(i) * stride;
    for (int j = 0; j < w; ++j) {
      const double u = k * (j - cx), vv = k * (h - i - cy);
      const int col = int(cx + c * u + s * vv);
      const int src_row = h - int(cy + c * vv - s * u);
      // A sample outside the picture keeps the previous sample's colour.
      if (src_row >= 0 && src_row < h && col >= 0 && col < w) {
        std::copy_n(pic.pixels.data() + size_t(src_row) * stride + size_t(col) * 3, 3, last);
      }
      std::copy_n(last, 3, row + size_t(j) * 3);
    }
  }
  return out;
}

void draw_background_only(ViewState& v) {
  if (!v.background) return;
  draw_background_picture(v);
  platform::swap_model_window();
}

void clear_and_draw_background(ViewState& v) {
  if (v.draw_mode % 2 != 0) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_background_picture(v);
  show_frame_if_asked(v);
}

void repaint_model_window(ViewState& v) {
  if (v.picture_shown == kShownSkipOnce) {
    v.picture_shown = v.remembered_picture_shown;
    return;
  }
  if (v.picture_shown < kShownSkipOnce) {
    ++v.picture_shown;
    return;
  }
  if (v.draw_mode < 0) return;
  const int shown = v.picture_shown;
  const bool publish = core::state().ui.operation_code == ui::kOperationPublish;
  if (shown == kShownWelcome && hooks().paint_welcome.wired() && !depth_polygons_exist(v)) hooks().paint_welcome();
  if (shown <= kShownIdle || publish) {
    hooks().redraw_menu();
    if (shown == kShownIdle || publish) draw_idle_scene(v);
  } else {
    repaint_operation(v);
  }
  hooks().after_repaint();
}

void draw_grid(const ViewState& v, int spacing) {
  if (spacing <= 0 || !platform::model_window_exists()) return;
  const platform::Rect r = platform::model_window_rect();
  const int w = v.window_width, h = v.window_height;
  for (int i = 1; i <= h / spacing; ++i) {
    window_segment(r, 0, i * spacing, w, i * spacing, i % 5 == 0 ? kGridBlack : kGridGreen);
  }
  for (int i = 1; i <= w / spacing; ++i) {
    window_segment(r, i * spacing, 0, i * spacing, h, i % 5 == 0 ? kGridBlack : kGridGreen);
  }
  const float unit = pixel_unit(v);
  if (unit > 0) {
    // The model origin: R-transpose of the origin is 0, so only the eye vector moves it.
    const float ox = v.rotation[9] / unit, oy = v.rotation[10] / unit;
    if (std::fabs(ox) < 1e6f && std::fabs(oy) < 1e6f) {
      const int x = w / 2 + int(ox), y = h / 2 - int(oy);
      window_segment(r, x - kCrossHalf, y, x + kCrossHalf + 1, y, kCrossRed);
      window_segment(r, x, y - kCrossHalf, x, y + kCrossHalf + 1, kCrossRed);
    }
  }
  platform::update_view();
}

}  // namespace render
