// Vector and matrix helpers used across the program. Rotations are 3x3
// matrices stored row by row; their columns are the model-space directions of
// screen right (u), screen up (v) and towards the viewer (w).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/vec3.h"

namespace geometry {

using model::Vec3;
using model::cross;
using model::dot;

// A 3x3 matrix, row by row.
struct Mat3 {
  std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  float operator()(int row, int col) const { return m[size_t(row * 3 + col)]; }
  Vec3 row(int r) const { return {m[size_t(r * 3)], m[size_t(r * 3 + 1)], m[size_t(r * 3 + 2)]}; }
  Vec3 column(int c) const { return {m[size_t(c)], m[size_t(3 + c)], m[size_t(6 + c)]}; }
};

// Builds a matrix from three column vectors.
Mat3 from_columns(Vec3 u, Vec3 v, Vec3 w);

// Unit vector along a; false (a unchanged) when its length is not above 1e-20.
bool normalise_in_place(Vec3& a);

// Determinant of the matrix with rows a, b, c.
float determinant(Vec3 a, Vec3 b, Vec3 c);

// Distance modes: 0 squared 3D, 1 3D, 2 squared 2D (x, y), 3 2D.
float distance(Vec3 a, Vec3 b, int mode);

// Signed squared distance of p to the plane through pp with unit normal n: s*|s|, s = (p - pp).n.
float signed_sq_plane_distance(Vec3 p, Vec3 pp, Vec3 n);

// Transform modes: 1 R.p; 2 R.(p - t); 3 R^T.p; 4 R^T.p + t.
Vec3 transform(const Mat3& r, Vec3 t, Vec3 p, int mode);

// Transpose of r.
Mat3 transpose(const Mat3& r);

// Nearest point of the line (point, unit direction) to p, and its squared distance.
struct LinePoint {
  Vec3 point;
  float sq_distance = 0;
};
LinePoint point_to_line(Vec3 line_point, Vec3 unit_dir, Vec3 p);

// Closest points of the lines l1 + s.d1 and l2 + t.d2; ok is false (s = t = 0)
// for parallel lines.
struct ClosestPoints {
  bool ok = false;
  Vec3 p1, p2;
  float s = 0, t = 0;
};
ClosestPoints closest_points(Vec3 l1, Vec3 d1, Vec3 l2, Vec3 d2);

// Where the line (point l, direction d) meets the plane (pp, unit normal n).
// A line parallel to the plane fails (nothing) when `fail_parallel`, else the
// result lies 1e20 along the direction.
struct Intersection {
  bool ok = false;
  Vec3 point;
};
Intersection line_plane(Vec3 pp, Vec3 n, Vec3 l, Vec3 d, bool fail_parallel);

// Rotation with w = direction, u = up x w, v = w x u as columns; false for a
// zero direction or an up parallel to it.
bool basis_from_direction(Vec3 direction, Vec3 up, Mat3& out);

// Rotation whose third column is the unit normal n, with u horizontal where
// possible and a right-handed frame; optionally transposed. False for |n| < 1e-5.
bool basis_from_normal(Vec3 n, bool transposed, Mat3& out);

// n random unit vectors (components are random integers of either sign).
std::vector<Vec3> random_unit_vectors(int n, uint32_t seed);

}  // namespace geometry
