// Texture coordinates and triangle selections of the texture editor that need
// no screen: the spherical wrap, the triangles connected to one triangle, and
// the loop of cut triangles around a model section.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/connectivity.h"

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
