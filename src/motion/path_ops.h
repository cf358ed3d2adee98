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

}  // namespace motion
