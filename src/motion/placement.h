// Placement of the model along a motion: the reference vector and path frame
// of a curve, the depth factor, the arc-length tables that give an even
// on-screen pace, the orientation key interpolation, the per-frame rotation and
// translation of the model, and the travel-direction alignment.
//
// Orientation key list (entry 9 of a motion record): word 0 = C = 2 + 3K (-1:
// no keys), word 1 = axis type 1..3, word 2 reserved, then K triples
// (parameter 0..1, angle in radians, scale factor) in ascending parameter order.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "motion/curve.h"

namespace motion {

// Row-major 3x3 matrix.
using Mat = std::array<double, 9>;

// Axis types of the orientation keys: about the travel direction, the top, the side.
inline constexpr int kAxisTravel = 1, kAxisTop = 2, kAxisSide = 3;
// Smallest depth factor (points far behind the drawing plane).
inline constexpr double kMinDepthFactor = 0.01;
// Curve parameter steps of an arc-length table.
inline constexpr int kArcSteps = 100;

// The view a placement is computed against; base_scale is the model scale when
// the playback (or editing operation) began.
struct PlacementView {
  ViewFrame frame;
  float base_scale = 1.0f;
  // The world list of the depth polygons (count word, then x, y, z per vertex,
  // per polygon; -1 after the last): a plane-projected path keeps the model on
  // the plane of one of them.
  std::span<const float> polygons;
};

// Path frame at a parameter: point, travel axis T, side axis S and top axis U.
struct PathFrame {
  Vec p{}, t{}, s{}, u{};
};

// An arc-length table: normalised cumulative visual length s_k and derivative
// length v_k at t = k / 100. flat: the curve has no visual length (t = x).
struct ArcTable {
  std::array<double, kArcSteps + 1> s{};
  std::array<double, kArcSteps + 1> v{};
  bool flat = true;
};

// Angle and scale of the orientation keys at a parameter.
struct KeyValue {
  double angle = 0;
  double scale = 1;
};

// The angle and axis a motion without keys uses (the key being edited).
struct Orientation {
  double angle = 0;
  int axis = kAxisTravel;
};

// One frame's placement: the rotation M applied to the model's triangles, the
// depth factor f, the model scale and pan divisor for the frame, the replay
// translation (view x, y) and the saved translation z, the curve parameter used.
struct Placement {
  Mat m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double factor = 1;
  float model_scale = 1;
  float pan_divisor = 1;
  std::array<float, 2> replay{};
  float saved_z = 0;
  double t = 0;
};

// Depth factor of a point: (1 + 0.0099 (z_view(pan) + z_view(p)))^2, never below kMinDepthFactor.
double depth_factor(const ViewFrame& v, const Vec& p);

// Reference vector of a curve (a line or two-point spline: from its chord;
// otherwise the normal of a plane through 11 samples; the chord, then the
// view's depth axis, when those give no direction), tilted 5 degrees.
Vec reference_vector(std::span<const float> curve, const PlacementView& v);

// Path frame at t with reference vector r.
PathFrame path_frame(std::span<const float> curve, double t, const Vec& r, const PlacementView& v);

// Builds the arc-length table of a curve.
void build_arc_table(std::span<const float> curve, const ViewFrame& v, ArcTable& table);

// The curve parameter at which a share x (0..1) of the visual length lies.
double arc_lookup(const ArcTable& table, std::span<const float> curve, double x);

// Interpolates the keys at t (no keys: angle 0, scale 1).
KeyValue interpolate_keys(std::span<const float> keys, double t);

// Keys in a list (0 when word 0 is below 5 or the list is shorter than it says).
int key_count(std::span<const float> keys);

// The placement at x: t by arc length when a table is given, else t = x.
// keys may be empty; then `current` gives the angle and axis.
Placement place(std::span<const float> curve, std::span<float> keys, const Vec& r, const PlacementView& v,
                double x, const ArcTable* table, bool depth_scaling, Orientation current = {});

// The world vertices (3 floats each) of polygon `index` (0 = the first) of a
// depth polygon list; empty when the list has no such polygon.
std::span<const float> polygon_vertices(std::span<const float> list, int index);

// A plane-projected path: moves the translation g (view orientation, scaled by
// the model scale, as the frame's translation) along the plane normal of the
// polygon's first three vertices (carried into the same space: pan offset added,
// turned into view orientation, times the base scale; normal with y >= 0) onto
// the plane, then `offset` x model_scale off it. False (g unchanged) when the
// polygon is missing or its first three vertices span no plane.
bool plane_correction(const PlacementView& v, int polygon, double offset, double model_scale, Vec& g);

// Multiplies every triangle's corners and normals by m (triangle records of 24
// floats after the 4-float header; `triangles` records).
void rotate_triangles(std::span<float> model, size_t triangles, const Mat& m);

// The curve parameter of the point nearest to a view ray (a point on it and its
// direction): the best of 39 samples, refined by Newton steps (at most 50,
// each within 0.2, ending below 0.0001 or where the derivative vanishes).
double nearest_parameter(std::span<const float> curve, const Vec& ray_point, const Vec& ray_dir);

// The rotation that takes the model's travel direction dm onto the path's start
// tangent t0 with the view's up axis y as the common secondary reference;
// applied to the view as rotation := p^T x rotation. False when a direction is missing.
bool alignment_rotation(const Vec& t0, const Vec& dm, const Vec& y, Mat& p);

}  // namespace motion
