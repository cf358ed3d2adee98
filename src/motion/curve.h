// Paths and curves: the curve arrays motions follow (kind 1 line, 2 circle or
// arc, 4 interpolating cubic B-spline, 5 Bezier segment), their evaluation, the
// chord-length spline fit, the conversion between screen points and world
// points, and the plane fit of a polygon.
//
// Curve array of kind 4 through n points (4n+10 words, 4n+12 with the two
// offset words of a plane-projected path): 4, 4n+7, 0 or 9999, n, the n point
// parameters, then the n+2 control points x, y, z each. Kind 2 (24 words): 2,
// 21, span flag, reserved, radius at 9, start and end angle at 10 and 11, the
// 3x3 row-major orientation at 12..20 (third row = plane normal), centre at 21.
// Word 0 = -1: no curve.
//
// Point arrays: 3 floats per point. Screen points are x, y in view-plane model
// units (pixel offset from the drawing-area centre times the pixel unit, y up)
// and the depth along the view direction; world points are model coordinates.
#pragma once

#include <array>
#include <span>

namespace motion {

// Curve kinds.
inline constexpr int kCurveLine = 1, kCurveCircle = 2, kCurveSpline = 4, kCurveBezier = 5;
inline constexpr float kNoCurve = -1.0f;
// Points a path holds (3 floats each) and the floats of a point array.
inline constexpr int kMaxPoints = 83;
inline constexpr int kPointArrayFloats = 250;
// Floats of every curve buffer: a spline through kMaxPoints with its two offset words.
inline constexpr int kCurveFloats = 4 * kMaxPoints + 12;
// Words of a circle curve; word 2 of a plane-projected spline.
inline constexpr int kCircleWords = 24;
inline constexpr float kProjectedMark = 9999.0f;

using Vec = std::array<double, 3>;

// A curve point with its first and second derivative.
struct CurvePoint {
  Vec p{}, d{}, dd{};
};

// The view values the conversions read: rotation row by row with the eye
// vector (9..11), pan offset, pixel unit and drawing-area size in pixels.
struct ViewFrame {
  std::array<float, 12> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::array<float, 3> pan{};
  float pixel_unit = 1.0f;
  int width = 0;
  int height = 0;
};

// Words a stored curve occupies by its kind (0 when there is no valid curve in
// the `size` words given): kind 2 = 24, kind 1 = 9, kind 4 = 4n+10 or 4n+12.
int curve_words(std::span<const float> curve);

// Points of a kind-4 curve (word 3), 0 for other kinds or a damaged array.
int spline_points(std::span<const float> curve);

// Evaluates the curve at t (0..1). A negative kind runs the curve backwards.
// For kind 5 a derivative count of 10 or more reads the control points from word 0.
// False when the array is not a curve it can evaluate.
bool evaluate(std::span<const float> curve, double t, CurvePoint& out, int derivatives = 1);

// Fits an interpolating cubic B-spline through n points (3 floats each) with
// chord-length parameters into curve; kind 4, or -1 (curve emptied) with fewer
// than 2 points, more than kMaxPoints, or too small a curve buffer.
int fit_spline(std::span<const float> points, int n, std::span<float> curve);

// The view direction: the third column of the rotation.
Vec view_direction(const ViewFrame& v);

// Screen point (x, y, depth) to world point.
Vec screen_to_world(const ViewFrame& v, const float screen[3]);

// World point to view coordinates (rotation transposed, plus the eye vector); no pan.
Vec to_view(const ViewFrame& v, const Vec& p);

// Recomputes every world point from its screen point (floats in use: 3 per point).
void screen_points_to_world(const ViewFrame& v, std::span<const float> screen, int floats, std::span<float> world);

// Fits the path through the screen points in screen space and carries the
// control points into world coordinates when convert is set; keeps the plane
// projection mark and its two offset words. Kind 4, or -1 (curve emptied).
int fit_path(const ViewFrame& v, std::span<const float> screen, int floats, std::span<float> curve,
             bool convert = true);

// The view-plane point of a drawing-area pixel.
std::array<float, 2> pixel_to_screen(const ViewFrame& v, int px, int py);
// The drawing-area pixel of a view-plane point (rounded).
std::array<int, 2> screen_to_pixel(const ViewFrame& v, float x, float y);

// Centroid and unit normal of m vertices (3 floats each); false when the
// vertices span no plane (fewer than 3, collinear or coincident).
bool plane_fit(std::span<const float> vertices, int m, Vec& centroid, Vec& normal);

// Gives every screen point the depth at which its view ray (through x, y along
// the view direction) meets the plane through c with normal n; x and y stay.
// out_of_range: some depth lies outside -100 .. 100 (the depths are kept).
// False (nothing changed) when the plane is seen edge-on.
bool project_onto_plane(const ViewFrame& v, std::span<float> screen, int floats, const Vec& c, const Vec& n,
                        bool& out_of_range);

// Circle curves (kind 2). The smallest radius a circle keeps.
inline constexpr float kMinRadius = 0.00009f;
// Points of a circular motion's path.
inline constexpr int kCirclePathPoints = 50;

// The orientation of a circle about axis n (rows R0, R1, R2; R2 = n / |n|, R0
// horizontal when n is not nearly vertical); false when n is shorter than 0.00001.
bool circle_orientation(const Vec& n, std::array<float, 9>& rows);

// Writes a 24-word circle curve: 2, 21, 0, zeros, word 8 = circle_flag, the
// radius (at least kMinRadius), the start and end angle (radians), the
// orientation rows and the centre.
void make_circle(std::span<float> curve, double radius, double start, double end, const std::array<float, 9>& rows,
                 const Vec& centre, float circle_flag);

// The kCirclePathPoints points of a circle curve at t = k / 49, as screen points
// (x, y, and z as depth) into screen; the floats written (150), or 0.
int circle_path_points(std::span<const float> circle, std::span<float> screen);

// Small vector helpers.
Vec add(const Vec& a, const Vec& b);
Vec sub(const Vec& a, const Vec& b);
Vec scale(const Vec& a, double s);
double dot(const Vec& a, const Vec& b);
Vec cross(const Vec& a, const Vec& b);
double length(const Vec& a);
// Normalises a in place; false (a untouched) when it is too short to have a direction.
bool normalise(Vec& a);

}  // namespace motion
