#include "render/scene_setup.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "model/model_state.h"

namespace render {

namespace {

// The nearest a vertex may come to the eye under perspective, as a share of
// the eye distance: caps the magnification D / (D - z) at 20 and keeps
// vertices at or behind the eye from flipping through it.
constexpr double kMinEyeDepthShare = 0.05;

// Rotation columns shorter than this cannot be normalised.
constexpr double kDegenerateLength = 1e-12;

struct Vec {
  double x, y, z;
};

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool normalise(Vec& a) {
  const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  if (!(len > kDegenerateLength)) return false;
  a = {a.x / len, a.y / len, a.z / len};
  return true;
}

// Widens the bounding box by one vertex lying strictly inside +-1000 on every axis.
void widen(std::array<float, 6>& b, const float* p) {
  for (int k = 0; k < 3; ++k) {
    if (!(p[k] > -kBoundsLimit && p[k] < kBoundsLimit)) return;
  }
  for (int k = 0; k < 3; ++k) {
    b[size_t(k)] = std::min(b[size_t(k)], p[k]);
    b[size_t(k) + 3] = std::max(b[size_t(k) + 3], p[k]);
  }
}

void light_colours(GLenum light, const ViewState& v) {
  const float a = v.ambient_light == 1 ? 0.6f : 0.0f;
  const GLfloat ambient[] = {a, a, a, 1};
  const GLfloat diffuse[] = {1, 1, 1, 1};
  glLightfv(light, GL_AMBIENT, ambient);
  glLightfv(light, GL_DIFFUSE, diffuse);
}

// No global ambient, a distant viewer, lighting and light 0 on.
void light_model_on() {
  const GLfloat no_ambient[] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

}  // namespace

int model_triangles(const ViewState& v) {
  if (!v.model) return 0;
  const std::vector<float>& m = v.model->model;
  if (m.size() < size_t(model::kHeaderFloats)) return 0;
  const float nt = m[model::kNtIndex];
  const size_t room = (m.size() - size_t(model::kHeaderFloats)) / size_t(model::kTriangleFloats);
  if (!(nt > 0)) return 0;
  return int(std::min<double>(std::floor(nt), double(room)));
}

OrthoBox ortho_box(int width, int height) {
  const double w = std::max(width, 1), h = std::max(height, 1);
  if (w <= 10 * h) return {-kHalfExtent, kHalfExtent, -kHalfExtent * h / w, kHalfExtent * h / w};
  const double half = kHalfExtent / 2;
  return {-half * w / h, half * w / h, -half, half};
}

bool orthonormalise(std::span<float, 9> r) {
  Vec z{r[2], r[5], r[8]};
  const Vec up{r[1], r[4], r[7]};
  if (!normalise(z)) return false;
  Vec x = cross(up, z);
  if (!normalise(x)) return false;
  const Vec y = cross(z, x);
  const Vec cols[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    r[size_t(c)] = float(cols[c].x);
    r[size_t(3 + c)] = float(cols[c].y);
    r[size_t(6 + c)] = float(cols[c].z);
  }
  return true;
}

std::array<float, 16> model_view_matrix(ViewState& v) {
  const auto& r = v.rotation;
  const float s = v.model_scale;
  const float u = s * v.pan[0] / v.pan_divisor, w1 = s * v.pan[1] / v.pan_divisor,
              w2 = s * v.pan[2] / v.pan_divisor;
  float tx = r[0] * u + r[3] * w1 + r[6] * w2;
  float ty = r[1] * u + r[4] * w1 + r[7] * w2;
  const float tz = r[2] * u + r[5] * w1 + r[8] * w2;
  if (v.replay_flag == 1.0f) {
    tx = v.replay[0];
    ty = v.replay[1];
    v.replay_flag = kUnset;
  } else {
    v.saved_translation[2] = tz;
  }
  v.saved_translation[0] = tx;
  v.saved_translation[1] = ty;
  // Column-major: the 3 x 3 block is s R-transpose, whose column c is row c of R.
  return {s * r[0], s * r[1], s * r[2], 0,
          s * r[3], s * r[4], s * r[5], 0,
          s * r[6], s * r[7], s * r[8], 0,
          tx, ty, v.saved_translation[2], 1};
}

std::array<float, 16> rotation_matrix(const ViewState& v) {
  std::array<float, 9> r;
  std::copy_n(v.rotation.begin(), 9, r.begin());
  orthonormalise(r);
  return {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
}

void set_up_scene_state(ViewState& v) {
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

  // Positions go through the model-view matrix in force at this moment.
  light_colours(GL_LIGHT0, v);
  const GLfloat position[] = {v.light[0], v.light[1], v.light[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const bool spot = v.spot_pending && v.spot[0] != kUnset;
  if (spot) {
    light_colours(GL_LIGHT1, v);
    const GLfloat spot_position[] = {v.spot[0], v.spot[1], v.spot[2], 1};
    glLightfv(GL_LIGHT1, GL_POSITION, spot_position);
  }

  light_model_on();
  // The spot light is switched on by one set-up after its position was given
  // and stays on until the GL state is rebuilt; the position itself is kept.
  if (spot) glEnable(GL_LIGHT1);
  v.spot_pending = false;

  const auto& bg = v.background_colour;
  glClearColor(bg[0], bg[1], bg[2], 1);
  v.bounds = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void set_up_textured_state(ViewState& v) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_NORMALIZE);
  std::array<float, 3> l = v.light;
  if (v.model && v.model->settings.light[0] != kUnset && v.light[0] == kUnset) l = v.model->settings.light;
  if (l[0] == kUnset) l = {0, 0, 1000};
  const auto& r = v.rotation;
  const GLfloat position[] = {r[0] * l[0] + r[1] * l[1] + r[2] * l[2], r[3] * l[0] + r[4] * l[1] + r[5] * l[2],
                              r[6] * l[0] + r[7] * l[1] + r[8] * l[2], 1};
  // Given under the rotation-only matrix (R-transpose), R l lands at l in eye
  // space: the light stays where the untextured frames have it, on the viewer's side.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(rotation_matrix(v).data());
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  light_colours(GL_LIGHT0, v);
  light_model_on();
}

void set_up_viewer_light(ViewState& v, float scale) {
  std::array<float, 3> l = v.light;
  if (l[0] == kUnset) l = {0, 0, 1000};
  const float s = scale > 0 && std::isfinite(scale) ? scale : 1.0f;
  glMatrixMode(GL_MODELVIEW);
  const GLfloat m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
  glLoadMatrixf(m);
  const GLfloat position[] = {l[0], l[1], l[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  light_colours(GL_LIGHT0, v);
  light_model_on();
}

void set_projection(ViewState& v, int width, int height) {
  v.viewport = {width, height};
  glViewport(0, 0, width, height);
  const OrthoBox b = ortho_box(width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(b.left, b.right, b.bottom, b.top, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(rotation_matrix(v).data());
}

void load_model_view_matrix(ViewState& v) {
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(model_view_matrix(v).data());
}

void set_spot_light(ViewState& v, const std::array<float, 3>& position) {
  v.spot = position;
  v.spot_pending = true;
}

float fit_scale(const std::array<float, 6>& bounds) {
  // In double: an empty box (minimum FLT_MAX, maximum -FLT_MAX) gives a huge
  // extent and a scale near 0 instead of an infinite extent.
  double e = 0;
  for (size_t k = 0; k < 3; ++k) {
    e = std::max(e, std::fabs(double(bounds[k + 3])) + std::fabs(double(bounds[k])));
  }
  if (e < 0.0001) e = 1;
  return float(double(kFitUnits) / e);
}

int compile_model_lists(ViewState& v) {
  const int n = model_triangles(v);
  const float* tri = n > 0 ? v.model->model.data() + model::kHeaderFloats : nullptr;
  v.chunk_lists.clear();
  for (int first = 0; first < n; first += kChunkTriangles) {
    const int count = std::min(kChunkTriangles, n - first);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < count; ++t, tri += model::kTriangleFloats) {
      for (int k = 0; k < 3; ++k) widen(v.bounds, tri + 3 * k);
      for (int k = 0; k < 3; ++k) {
        glNormal3fv(tri + model::kNormalOffset + 3 * k);
        glVertex3fv(tri + 3 * k);
      }
    }
    glEnd();
    glEndList();
    v.chunk_lists.push_back(list);
  }
  if (v.model_scale <= 0) v.model_scale = fit_scale(v.bounds);
  v.master_list = glGenLists(1);
  glNewList(v.master_list, GL_COMPILE);
  for (const GLuint list : v.chunk_lists) glCallList(list);
  glEndList();
  return int(v.chunk_lists.size());
}

void delete_model_lists(ViewState& v) {
  for (const GLuint list : v.chunk_lists) glDeleteLists(list, 1);
  if (v.master_list != 0) glDeleteLists(v.master_list, 1);
  forget_model_lists(v);
}

void forget_model_lists(ViewState& v) {
  v.chunk_lists.clear();
  v.master_list = 0;
}

void rebuild_model_lists(ViewState& v, int mode) {
  // Lists left from an earlier build in this context are deleted in every
  // mode, so rebuilding after a model open does not leak the old model's lists.
  delete_model_lists(v);
  if (mode == kRebuildFirst || mode == kRebuildLight) set_up_scene_state(v);
  if (mode == kRebuildFirst) set_projection(v, v.window_width, v.window_height);
  compile_model_lists(v);
  if (mode == kRebuildFirst && v.model && v.model->settings.display_scale != -1.0f) {
    v.model_scale = v.model->settings.display_scale;
  }
}

double perspective_factor(int strength) {
  if (strength > 1000) return std::pow(0.8, strength - 1000);
  if (strength < 1000) return std::pow(1.25, 1000 - strength);
  return 1.0;
}

void apply_perspective(ViewState& v) {
  if (!v.model || v.perspective <= 0) return;
  std::vector<float>& m = v.model->model;
  if (v.perspective_copy.size() == m.size()) {
    std::copy(v.perspective_copy.begin(), v.perspective_copy.end(), m.begin());
  } else {
    v.perspective_copy = m;
  }
  const double d = 8.0 * double(v.model->size) * perspective_factor(v.perspective);
  if (!(d > 0) || !std::isfinite(d)) return;
  const double min_depth = kMinEyeDepthShare * d;
  const auto& r = v.rotation;
  const int n = model_triangles(v);
  float* tri = m.data() + model::kHeaderFloats;
  for (int t = 0; t < n; ++t, tri += model::kTriangleFloats) {
    if (tri[0] == model::kUnset) continue;  // keep the deleted-triangle mark intact
    for (int k = 0; k < 3; ++k) {
      float* p = tri + 3 * k;
      // Into view orientation (R-transpose), scale x and y by D / (D - z), back with R.
      double qx = r[0] * p[0] + r[3] * p[1] + r[6] * p[2];
      double qy = r[1] * p[0] + r[4] * p[1] + r[7] * p[2];
      const double qz = r[2] * p[0] + r[5] * p[1] + r[8] * p[2];
      const double f = d / std::max(d - qz, min_depth);
      qx *= f;
      qy *= f;
      p[0] = float(r[0] * qx + r[1] * qy + r[2] * qz);
      p[1] = float(r[3] * qx + r[4] * qy + r[5] * qz);
      p[2] = float(r[6] * qx + r[7] * qy + r[8] * qz);
    }
  }
}

void restore_perspective(ViewState& v, bool release) {
  if (v.model && v.perspective_copy.size() == v.model->model.size()) {
    std::copy(v.perspective_copy.begin(), v.perspective_copy.end(), v.model->model.begin());
  }
  if (release) {
    v.perspective_copy.clear();
    v.perspective_copy.shrink_to_fit();
  }
}

}  // namespace render
