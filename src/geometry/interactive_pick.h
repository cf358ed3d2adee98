// The interactive picks: a click turned into a surface point, a point on a
// line or a plane, and triangles highlighted over the view.
#pragma once

#include <span>
#include <string_view>

#include "geometry/pick.h"

namespace geometry {

// Results of the interactive picks.
inline constexpr int kPicked = 1;        // the pick succeeded
inline constexpr int kNotOnModel = 0;    // the click missed the model (or too few plane points)
inline constexpr int kCancelled = -1;    // a right click cancelled the pick
inline constexpr int kPickRedraw = -2;   // the running operation must redraw the view first
inline constexpr int kPickAborted = -3;  // an abort request ended the wait

// Message shown when a single-point pick misses the model.
inline constexpr int kMsgNotOnModel = 38;
// "Select a point on the object as the rotating center." and the hint that the
// mouse now turns the model about the viewing direction.
inline constexpr int kMsgRotatingCentre = 145;
inline constexpr int kMsgRotateToNormal = 146;

// Plane construction kinds of the Construct Plane menu.
inline constexpr int kThreePointPlane = 1, kTwoPointPlane = 2;

// Highlight colour flags.
inline constexpr int kHighlightRed = 1;

// The view parameters of the current view and open model window.
ViewParams current_view_params();

// A pick result: the code above and, on a hit, the point and triangle number.
struct SurfacePick {
  int code = kNotOnModel;
  Hit hit;
};

// Prompts "Select a pt. on the surface" and picks the front-most triangle under
// the click; a miss shows message 38 and returns the view-plane point, triangle 0.
SurfacePick pick_surface_point();

// As pick_surface_point, without the prompt.
SurfacePick pick_surface_point_quiet();

// Prompts "Select a pt. on the line" and returns the point of the line (l, unit
// direction d) nearest to the pick ray; kNotOnModel when the ray is parallel to it.
SurfacePick pick_line_point(Vec3 l, Vec3 d);

// A constructed plane: the code above, a point and a unit normal.
struct PlanePick {
  int code = kNotOnModel;
  Vec3 point, normal;
};

// Collects three surface points (right click takes back the last one) and
// returns the plane through them; points that give no normal are asked again.
PlanePick pick_three_point_plane();

// Collects two surface points and returns the plane through the first one with
// the normal towards the second; a point that gives no normal is asked again.
PlanePick pick_two_point_plane();

// A plane through a clicked surface point whose normal is the viewing direction
// after the user turns the model about that point; the view is restored after.
// With `has_point` the prompt line is left as the caller drew it.
PlanePick pick_eye_plane(bool has_point = false);

// A plane with the centre and radius of the model's section with it.
struct ConstructedPlane {
  int code = kNotOnModel;
  Vec3 point, normal;
  SectionCentre section;
};

// Asks for the plane kind in the Construct Plane menu until one is chosen,
// constructs it and cuts the model with it.
ConstructedPlane construct_plane();

// Cuts the model with a given plane (pp, unit normal n) and returns its section centre.
ConstructedPlane construct_plane(Vec3 pp, Vec3 n);

// Fills the listed triangles over the view (red when colour_flag is
// kHighlightRed) and shows the view.
void highlight_triangles(std::span<const int> triangles, int colour_flag);

}  // namespace geometry
