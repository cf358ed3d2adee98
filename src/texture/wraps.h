// Texture coordinates and triangle selections of the texture editor that need
// no screen: the spherical wrap, the triangles connected to one triangle, and
// the loop of cut triangles around a model section.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/connectivity.h"
#include "model/model_state.h"

namespace texture {

// Two s values this far apart put a triangle across the spherical wrap's seam.
inline constexpr float kSeamGap = 0.51f;

// Sphere coordinates of one corner about centre: s (turn about the z axis, 0..1)
// and t (from the +z pole, 0..1); pole is set for a corner on the axis, whose s
// is then meaningless. A corner at the centre is a pole with t = 0.5.
struct SpherePoint {
  float s = 0, t = 0;
  bool pole = false;
};
SpherePoint sphere_point(const float corner[3], const std::array<float, 3>& centre);

// The spherical wrap of the model array about centre: six floats per triangle
// (u, v of corners 0, 1, 2) = (1 - s, t), with poles taking the s of the next
// corner and the seam rule applied per triangle. Never NaN or infinite.
std::vector<float> spherical_wrap(std::span<const float> model, const std::array<float, 3>& centre);

// Triangles connected to triangle start through shared edges, breadth first, start
// first; neighbour and edge numbers outside the model's ranges are skipped.
std::vector<int> connected_triangles(const model::Connectivity& conn, int nt, int start);

// A triangle cut by a section plane and its two cut edges (1: corners 0-1, 2: 1-2, 3: 2-0).
struct CutTriangle {
  int triangle = 0;
  int edge_a = 0, edge_b = 0;
};

// The cut triangles in loop order: from the one whose centroid (centres: x, y, z,
// squared radius per triangle) is nearest point, stepping across shared cut edges
// until no unvisited neighbour is left.
std::vector<int> section_loop(std::span<const CutTriangle> cuts, const model::Connectivity& conn,
                              std::span<const float> centres, const std::array<float, 3>& point);

}  // namespace texture

namespace texture {

// The model-file vertex of corner k (0..2) of triangle t (from 1), or -1 when the
// index array does not name one below NV (such corners get their own pair).
int corner_vertex(const model::ModelState& m, int t, int k);

// The cylinder of the cylindrical wrap (surface kind 4), as its 27-word record:
// word 0 = 25 (where the angle range is), 3..5 axis start A, 6..8 unit axis,
// 9, 10 radii, 11 length L, 12 axial start 0, 13..21 local frame R (third axis
// along the axis, row by row), 22..24 T = R^T (-A), 25, 26 the angle range 0..2 pi.
inline constexpr int kSurfaceCylinder = 4;
inline constexpr int kCylinderWords = 27;
// Empty when A and B (nearly) coincide: no axis.
std::vector<float> cylinder_record(const std::array<float, 3>& a, const std::array<float, 3>& b, float radius);

// The surface point of the cylinder at (u, v) (clamped to 0..1): point, derivative
// by u, derivative by v, normal (by u x by v), 12 floats.
std::array<float, 12> evaluate_cylinder(std::span<const float> record, float u, float v);

// The parameters (u around the axis from the frame's first axis, v along it from
// A, both 0..1) of the cylinder point nearest p, in closed form.
std::array<float, 2> cylinder_parameters(std::span<const float> record, const float p[3]);

// Texture coordinates (u around, v along) of the cylindrical wrap for the triangles
// of selection (entries t or -t), written into uv (six per triangle); each model
// vertex is computed once, then the seam repair runs on u per triangle.
void cylinder_wrap_coordinates(const model::ModelState& m, std::span<const float> record,
                               std::span<const int32_t> selection, std::vector<float>& uv);

// Seam repair of one triangle's three values of the coordinate that runs around
// a closed wrap surface: when two differ by 0.5 or more, the corner nearest the
// middle decides which side the others are pulled to (0 or 1).
void repair_wrap_seam(std::array<float, 3>& x);

// The tube of the general wrap (surface kind 15): a circle of the given radius in
// the plane across the spine at its start, swept along the spine (a kind-4 curve).
// Words: 0 = 12 (where the angle range is), 3 = 2 and 4 = 21 (the circle's kind and
// size), 5..10 spine point and derivative at the start, 11 radius, 12, 13 angle
// range 0..6.28318, 14..22 the circle's plane row by row (third row the unit start
// tangent), 23..25 circle centre, 26 = 4, 27 = the spine's words n, 28.. the spine.
// Empty when the spine cannot be evaluated or the radius is not positive.
inline constexpr int kSurfaceTube = 15;
std::vector<float> tube_record(std::span<const float> spine, float radius);

// The 12-float surface point of a wrap surface (kind 4 cylinder or 15 tube) at
// (u, v), clamped to 0..1: point, derivative by u, by v, normal. False for other kinds.
bool evaluate_surface(int kind, std::span<const float> record, float u, float v, std::array<float, 12>& out);

// The parameters of the surface point nearest p, starting from uv (in and out),
// and the surface evaluated there: closed form for the cylinder, projected Newton
// steps (at most 100) for the tube. 0, or -1 when the steps do not settle.
int nearest_parameters(int kind, std::span<const float> record, const float p[3], std::array<float, 2>& uv,
                       std::array<float, 12>& result, bool coarse = false);

// Texture coordinates of the general wrap's tube for the triangles of selection:
// (around, along) = (v, u) of each corner's nearest tube point, one pair per model
// vertex, the seam repaired on the first; written into uv (six per triangle).
void tube_wrap_coordinates(const model::ModelState& m, std::span<const float> record,
                           std::span<const int32_t> selection, std::vector<float>& uv);

// The selection and clip data of the wrap range menu's plane choices: 2 after the
// plane through a (normal axis), 3 before the plane through b (normal -axis),
// 4 between both. Triangles wholly on the covered side are t, partly there -t.
struct RangeSelection {
  std::vector<int32_t> triangles;
  std::vector<float> clip{0.0f};
};
RangeSelection range_selection(std::span<const float> model, int choice, const std::array<float, 3>& a,
                               const std::array<float, 3>& b, const std::array<float, 3>& axis);

// The flat mapping frame: 12 floats, a rotation row by row whose columns are the
// frame's right, up and normal directions, then the centre; word 0 = -9999: none.
using FlatFrame = std::array<float, 12>;
inline constexpr float kNoFrame = -9999.0f;

// The frame for mapping the triangles of selection flat along their mean unit face
// normal about centre: up is +y, or +-z when the normal is within about 18 degrees
// of the y axis. Word 0 is kNoFrame when the triangles give no normal.
FlatFrame flat_frame(std::span<const float> model, std::span<const int32_t> selection,
                     const std::array<float, 3>& centre);

// The same frame turned about its normal so that its up direction points along
// up (projected into the frame's plane); unchanged when up lies along the normal.
FlatFrame turned_frame(const FlatFrame& frame, const std::array<float, 3>& up);

// Maps the triangles of selection flat: every vertex's (right, up) coordinates in
// frame, scaled by their bounding rectangle to 0..1 (0 along an axis of no extent),
// written into uv (six per triangle). Shared vertices share their pair.
void flat_mapping(const model::ModelState& m, std::span<const int32_t> selection, const FlatFrame& frame,
                  std::vector<float>& uv);


// Add Texture Polygon. The loop holds at most kMaxLoopPoints clicked points; its
// buffer has room for the closing copy of the first point as well.
inline constexpr int kMaxLoopPoints = 100;
inline constexpr int kMaxLoopStored = kMaxLoopPoints + 1;

// Whether (x, y) lies inside the closed polygon (x, y pairs, the last point equal
// to the first): crossings along the horizontal line through the point, with y
// differences below 0.0001 taken as zero; within about 0.0007 of the loop counts as inside.
bool point_in_loop(std::span<const float> polygon, float x, float y);

// The kind-3 clip data of a loop: word 0 = index of the last word (8 + 3n), 1 = 3,
// 2..4 centre, 5..7 the viewing direction towards the viewer, 8 = n, then the n
// points (the closing copy included).
std::vector<float> loop_clip_data(std::span<const float> loop, const std::array<float, 3>& centre,
                                  const std::array<float, 3>& towards_viewer);

// The frame of a loop: the basis from the viewing direction w and the up vector
// (first point - centre), translated to the first point. Word 0 kNoFrame when
// they give no basis.
FlatFrame loop_frame(std::span<const float> loop, const std::array<float, 3>& centre,
                     const std::array<float, 3>& towards_viewer);

// The area grown inside a loop from its centre triangle across shared edges: the
// triangles accepted (centroid or a corner inside the loop seen in the frame),
// each once, and per model-file vertex its mark (0 unseen, 1 inside, 255 outside)
// and its frame coordinates (x, y).
struct LoopArea {
  std::vector<int32_t> triangles;
  std::vector<uint8_t> marks;
  std::vector<float> xy;
};
LoopArea grow_loop_area(const model::ModelState& m, const model::Connectivity& conn, int centre_triangle,
                        std::span<const float> loop, const FlatFrame& frame);

// Classifies the not yet classified corners of the listed triangles (triangles
// the user added after the area grew) against the loop, as the growth does.
void classify_loop_corners(const model::ModelState& m, LoopArea& area, std::span<const float> loop,
                           const FlatFrame& frame);

// "Trim the Area?" Yes: the classified vertices normalised to 0..1 by their
// bounding rectangle in the frame give every corner of the listed triangles its
// pair (written into uv, six per triangle); a listed triangle with fewer than
// three inside corners becomes -t in triangles (clipped when drawn).
void trim_loop_area(const model::ModelState& m, LoopArea& area, std::vector<float>& uv);

}  // namespace texture
