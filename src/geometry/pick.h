// Turning clicks into model points and back, finding the triangles under a
// click, and cutting the model with a plane.
#pragma once

#include <array>
#include <vector>

#include "geometry/vecmath.h"
#include "model/model_state.h"

namespace geometry {

// What the conversions need of the view: the 12-float view rotation (R row by
// row, then the eye vector T), the pan offset, the model length of one pixel,
// the drawing area's size, and whether the shaded mode's click offset applies.
struct ViewParams {
  std::array<float, 12> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Vec3 pan;
  float pixel_unit = 1.0f;
  int width = 0, height = 0;
  bool shaded = false;
  int click_dx = -1, click_dy = -2;  // subtracted from clicks in the shaded mode
};

// The rotation part of a view.
Mat3 view_rotation(const ViewParams& v);
// The eye vector of a view.
Vec3 view_eye(const ViewParams& v);

struct ScreenPoint {
  int x = 0, y = 0;
};

// The model point on the view plane through the model origin under pixel (px, py).
Vec3 screen_to_model(const ViewParams& v, int px, int py);

// Triangles of the model: its header's count, limited to the records it holds.
int triangle_count(const model::ModelState& m);

// The pixel where model point p is shown.
ScreenPoint model_to_screen(const ViewParams& v, Vec3 p);

struct Ray {
  Vec3 origin, direction;
};

// The ray through pixel (px, py) along the viewing direction w.
Ray pick_ray(const ViewParams& v, int px, int py);

struct Hit {
  Vec3 point;
  int triangle = 0;  // triangle numbers count from 1
};

// At most this many hits are collected by the listing modes.
inline constexpr size_t kMaxHits = 300;

// Triangles hit by the ray. Mode 1: sorted front to back; mode 2: only the
// front-most (all triangles are scanned); mode 3: triangles whose corner-0
// normal faces the viewer, in triangle order; mode 4: all hits in triangle order.
std::vector<Hit> pick_triangles(const model::ModelState& m, const Ray& ray, int mode);

// Whether p (in the plane of the triangle a, b, c) lies inside it or within
// 0.001 of its boundary.
bool point_in_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 p);

// A cut triangle and the two edges the plane crosses (1: corners 0-1, 2: 1-2, 3: 2-0).
struct CutTriangle {
  int triangle = 0;
  int edge_a = 0, edge_b = 0;
};

struct Section {
  std::vector<int> positive;     // triangles wholly on the normal's side
  std::vector<CutTriangle> cut;  // triangles the plane crosses
};

// Cuts the model with the plane (pp, unit normal n).
Section model_section(const model::ModelState& m, Vec3 pp, Vec3 n, bool keep_positive = true);

// Section centre (average of the cut segments' end points) and radius (largest
// distance from it); ok is false when the plane misses the model.
struct SectionCentre {
  bool ok = false;
  Vec3 centre;
  float radius = 0;
};
SectionCentre section_centre(const model::ModelState& m, Vec3 pp, Vec3 n);

// The 16-float saved view: rotation and eye vector (12), pan offset (3), model scale (1).
using SavedView = std::array<float, 16>;

// Copies the view into a saved view.
SavedView save_view(const ViewParams& v, float model_scale);

// Restores from a saved view: mode 2 everything, mode 3 the rotation and eye vector only.
void restore_view(const SavedView& s, int mode, ViewParams& v, float& model_scale);

}  // namespace geometry
