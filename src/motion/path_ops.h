// Edits of a path's screen points (x, y, depth per point): moving a point with
// the straight-segment snap, inserting a point into the segment a click lies
// on, deleting a point, and extending the path's ends off the screen.
#pragma once

#include <span>

#include "motion/curve.h"

namespace motion {

// The segment (index of its first point) whose two ends a click at (x, y) sees
// at the most obtuse angle, when cos^2 of that angle (negative for obtuse) is
// below -0.8; -1 when no segment qualifies.
int insertion_segment(std::span<const float> screen, int points, float x, float y);

// Inserts a point at (x, y) after point `after`, with the mean depth of that
// segment's ends; false when the arrays already hold kMaxPoints points.
bool insert_point(std::span<float> screen, int& point_floats, int after, float x, float y);

// Removes point i; false when i is not a point.
bool delete_point(std::span<float> screen, int& point_floats, int i);

// The moved point of a two-point path snapped to a horizontal or vertical
// segment when it is nearly one (|dy/dx| or |dx/dy| below 0.14, compared by
// magnitude): (x, y) is the new position, (ox, oy) the other point.
void snap_two_point(float ox, float oy, float& x, float& y);

// Moves each end of the path that lies within 8 pixel units of the drawing
// area's border outward along the path's tangent by `distance`; true when an
// end moved. Works on screen points, fitted in screen space.
bool extend_ends(const ViewFrame& v, std::span<float> screen, int point_floats, double distance);

// Whether the picture is shown stretched: the drawing area's height / width
// differs from the picture's by more than 5 %. False when a size is unknown (0 or less).
bool picture_stretched(int area_width, int area_height, int picture_width, int picture_height);

// Connect Paths: of the four pairs (this first, other first), (this first,
// other last), (this last, other first), (this last, other last), the one at the
// smallest squared distance (x, y and depth; ties in that order) moves this
// path's end onto the other path's end. A two-point path whose points lay less
// than 0.0002 apart gets its other end at the same place, depth + 0.001.
// Returns the pair taken (0..3), or -1 when the path has fewer than 2 points.
int connect_ends(std::span<float> screen, int point_floats, const float other_first[3], const float other_last[3]);

}  // namespace motion
